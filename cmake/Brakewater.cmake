# bw_library(NAME [PROGRAM executable] [DEPS targets...])
# One static library per source folder. Sources are picked up by glob, so a new
# file needs no CMake edit; a folder without sources yet is an interface target.
# With PROGRAM, the folder's main.cpp is left out of the library and becomes that
# executable, linked with it.
function(bw_library name)
  cmake_parse_arguments(ARG "" "PROGRAM" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_PROGRAM)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_PROGRAM)
    add_executable(${ARG_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${ARG_PROGRAM} PRIVATE ${name})
  endif()
endfunction()

# The sizes of the desktop icon that the generator draws and the install step puts into
# the icon theme; the generator's own list (kDesktopIconSizes) is the same.
set(BW_DESKTOP_ICON_SIZES 16 22 24 32 48 64 128 256)
