# What `cmake --install` puts where (GNU install directories under CMAKE_INSTALL_PREFIX):
#   bin/brakewater                      the launcher players start (cmake/install/brakewater.in)
#   libexec/brakewater/                 the program, sc and smallrun, and a link "include" to
#                                       the include folder, which they look for beside themselves
#   share/brakewater/                   "Brakewater!.dat", include/ and examples/
#   share/applications/brakewater.desktop
#   share/icons/hicolor/<n>x<n>/apps/brakewater.png
# The launcher finds the other folders relative to its own place, so an install with
# --prefix or DESTDIR works as well. The desktop entry names the launcher by its full
# path, which is known only while installing (cmake/install/InstallTime.cmake).
# The target "uninstall" removes what install_manifest.txt lists.
include(GNUInstallDirs)

set(BW_INSTALL_PROGRAMS ${CMAKE_INSTALL_LIBEXECDIR}/brakewater)
set(BW_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/brakewater)

# A path below the prefix, made absolute the way GNUInstallDirs does it.
function(bw_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
bw_full_path(bw_full_bin ${CMAKE_INSTALL_BINDIR})
bw_full_path(bw_full_programs ${BW_INSTALL_PROGRAMS})
bw_full_path(bw_full_data ${BW_INSTALL_DATA})
# Relative paths between the folders stay right when the prefix changes at install time.
file(RELATIVE_PATH BW_LAUNCHER_TO_PROGRAMS ${bw_full_bin} ${bw_full_programs})
file(RELATIVE_PATH BW_LAUNCHER_TO_DATA ${bw_full_bin} ${bw_full_data})
file(RELATIVE_PATH bw_programs_to_include ${bw_full_programs} ${bw_full_data}/include)

configure_file(${PROJECT_SOURCE_DIR}/cmake/install/brakewater.in ${CMAKE_BINARY_DIR}/install/brakewater @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/brakewater DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS brakewater sc smallrun RUNTIME DESTINATION ${BW_INSTALL_PROGRAMS})
install(FILES "${BW_RUN_DIR}/Brakewater!.dat" DESTINATION ${BW_INSTALL_DATA})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/script/include/ DESTINATION ${BW_INSTALL_DATA}/include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/script/examples/ DESTINATION ${BW_INSTALL_DATA}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/include/ DESTINATION ${BW_INSTALL_DATA}/include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/examples/ DESTINATION ${BW_INSTALL_DATA}/examples)
foreach(size ${BW_DESKTOP_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/generated/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME brakewater.png)
endforeach()

install(CODE "
set(BW_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(BW_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
set(BW_INSTALL_PROGRAMS \"${BW_INSTALL_PROGRAMS}\")
set(BW_PROGRAMS_TO_INCLUDE \"${bw_programs_to_include}\")
set(BW_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/install/brakewater.desktop.in\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install/InstallTime.cmake\")
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/install/Uninstall.cmake
  COMMENT "Removing the installed files"
  VERBATIM)
