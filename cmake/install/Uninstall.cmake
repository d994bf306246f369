# cmake -DMANIFEST=<build>/install_manifest.txt -P Uninstall.cmake
# Removes every file (and link) the last install listed, then the folders of our own
# ("brakewater") that are left empty. Shared folders such as share/applications stay.
# The manifest is read byte for byte (its paths are UTF-8), and each of its lines is
# one path taken literally: it is only ever handled as one quoted string, never as a
# CMake list, so a ";" or a bracket in it stays part of the path. What could not be
# removed is named at the end, and the script then fails.
cmake_policy(VERSION 3.20) # a quoted path is never taken for a variable's name
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (run cmake --install first)")
endif()
file(READ "${MANIFEST}" manifest)
string(APPEND manifest "\n")

set(failed "")
set(rest "${manifest}")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" end)
  string(SUBSTRING "${rest}" 0 ${end} file)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" ${end} -1 rest)
  if(NOT file STREQUAL "" AND (IS_SYMLINK "${file}" OR EXISTS "${file}"))
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      string(APPEND failed "\n  ${file}")
    endif()
  endif()
endwhile()

# Every file's own folders below a "brakewater" folder, deepest first: a folder is
# tried again after each file below it, so it goes once the last of them has emptied
# it. rmdir removes a folder only when it is empty.
set(tried "\n")
set(rest "${manifest}")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" end)
  string(SUBSTRING "${rest}" 0 ${end} file)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" ${end} -1 rest)
  get_filename_component(folder "${file}" DIRECTORY)
  while(folder MATCHES "/brakewater(/|$)")
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept OUTPUT_QUIET ERROR_QUIET)
      if(NOT kept)
        message(STATUS "Removing: ${folder}")
      endif()
    endif()
    string(FIND "${tried}" "\n${folder}\n" seen)
    if(seen EQUAL -1)
      string(APPEND tried "${folder}\n")
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endwhile()

# Folders that hold something else (the player's own files, say) stay.
set(rest "${tried}")
string(SUBSTRING "${rest}" 1 -1 rest)
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" end)
  string(SUBSTRING "${rest}" 0 ${end} folder)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" ${end} -1 rest)
  if(IS_DIRECTORY "${folder}")
    message(STATUS "Keeping (not empty): ${folder}")
  endif()
endwhile()

if(NOT failed STREQUAL "")
  message(FATAL_ERROR "Could not remove:${failed}")
endif()
