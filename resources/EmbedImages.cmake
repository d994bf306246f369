# EmbedImages.cmake — writes OUTPUT, a C++ source that holds DIALOG and ICON (PNG files)
# as byte arrays behind DialogPicture() and WindowIconImage(). A missing file gives an
# empty entry. The output is replaced only when its text changes, so an unchanged
# picture rebuilds nothing.
# Usage: cmake -DOUTPUT=file.cpp -DDIALOG=dialog.png -DICON=icon.png -P EmbedImages.cmake

function(embed_array name path result)
  set(bytes "")
  set(size 0)
  if(path AND EXISTS "${path}")
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  endif()
  set(${result} "const unsigned char ${name}[] = {\n${bytes}0};\nconstexpr std::size_t ${name}Size = ${size};\n" PARENT_SCOPE)
endfunction()

embed_array(kDialogPicture "${DIALOG}" dialog)
embed_array(kWindowIcon "${ICON}" icon)

set(text "// Generated at build time from the dialog picture and the window icon; do not edit.
#include \"resources/ResourceImages.h\"

namespace {
${dialog}
${icon}
} // namespace

EmbeddedFile DialogPicture() { return {kDialogPicture, kDialogPictureSize}; }
EmbeddedFile WindowIconImage() { return {kWindowIcon, kWindowIconSize}; }
")

file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
