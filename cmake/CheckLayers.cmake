# cmake -DROOT=dir -DLAYERS="a;b;c" -DREADME=file -P CheckLayers.cmake
# Fails when a source file of a layer folder includes ("folder/...") from a folder of
# the tree that is not below its own in LAYERS, or when README's layer table (the
# table after the line "... layers, lowest first ...") does not list LAYERS in order.
# Every library adds the project root to its include path, so the compiler would
# let such an include through.
cmake_minimum_required(VERSION 3.25)

set(broken 0)
set(level 0)
foreach(layer ${LAYERS})
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp
       ${ROOT}/${layer}/*.c ${ROOT}/${layer}/*.inc)
  list(SORT sources)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} all)
    set(number 0)
    foreach(line IN LISTS all)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(([^/\"]+)/[^\"]*)\"")
        continue()
      endif()
      set(path ${CMAKE_MATCH_1})
      set(folder ${CMAKE_MATCH_2})
      if(folder STREQUAL layer OR NOT IS_DIRECTORY ${ROOT}/${folder})
        continue()
      endif()
      list(FIND LAYERS ${folder} at)
      if(at EQUAL -1 OR at GREATER level)
        message("${source}:${number}: \"${path}\" reaches ${folder}/, which is not below ${layer}/")
        math(EXPR broken "${broken} + 1")
      endif()
    endforeach()
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

# The README's table, in its order.
file(STRINGS ${README} readme)
set(listed "")
set(inside FALSE)
foreach(line IN LISTS readme)
  if(line MATCHES "layers, lowest first")
    set(inside TRUE)
  elseif(inside AND line MATCHES "^\\| `([^`/]+)/` \\|")
    list(APPEND listed ${CMAKE_MATCH_1})
  elseif(inside AND listed AND NOT line MATCHES "^\\|")
    break()
  endif()
endforeach()
if(NOT listed STREQUAL LAYERS)
  message("${README} lists the layers as ${listed}, not ${LAYERS}")
  math(EXPR broken "${broken} + 1")
endif()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) break the layer order or the README's table")
endif()
