# What `cmake --install` puts where (GNU install directories under CMAKE_INSTALL_PREFIX):
#   games/brakewater                    the launcher players start (cmake/install/brakewater.in),
#                                       where Debian keeps games (/usr/games, /usr/local/games)
#   libexec/brakewater/                 the program, sc and smallrun, and a link "include" to
#                                       the include folder, which they look for beside themselves
#   share/brakewater/                   "Brakewater!.dat", include/ and examples/
#   share/applications/<id>.desktop     the menu entry, <id> being BW_APP_ID
#   share/metainfo/<id>.metainfo.xml    what software centres show (AppStream)
#   share/icons/hicolor/<n>x<n>/apps/brakewater.png
#   share/man/man6/brakewater.6.gz      the manual pages, and sc's and smallrun's in man1
#   share/doc/brakewater/               copyright and changelog, as a Debian package has them
# The launcher finds the other folders relative to its own place, so an install with
# --prefix or DESTDIR works as well. The desktop entry names the launcher by its full
# path, which is known only while installing (cmake/install/InstallTime.cmake).
# The target "uninstall" removes what install_manifest.txt lists. cmake/Package.cmake
# makes the same files into a Debian package.
include(GNUInstallDirs)

set(BW_INSTALL_LAUNCHER games)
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
bw_full_path(bw_full_launcher ${BW_INSTALL_LAUNCHER})
bw_full_path(bw_full_programs ${BW_INSTALL_PROGRAMS})
bw_full_path(bw_full_data ${BW_INSTALL_DATA})
# Relative paths between the folders stay right when the prefix changes at install time.
file(RELATIVE_PATH BW_LAUNCHER_TO_PROGRAMS ${bw_full_launcher} ${bw_full_programs})
file(RELATIVE_PATH BW_LAUNCHER_TO_DATA ${bw_full_launcher} ${bw_full_data})
file(RELATIVE_PATH bw_programs_to_include ${bw_full_programs} ${bw_full_data}/include)

configure_file(${PROJECT_SOURCE_DIR}/cmake/install/brakewater.in ${CMAKE_BINARY_DIR}/install/brakewater @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/brakewater DESTINATION ${BW_INSTALL_LAUNCHER})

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
set(BW_BINDIR \"${BW_INSTALL_LAUNCHER}\")
set(BW_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
set(BW_INSTALL_PROGRAMS \"${BW_INSTALL_PROGRAMS}\")
set(BW_PROGRAMS_TO_INCLUDE \"${bw_programs_to_include}\")
set(BW_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/install/brakewater.desktop.in\")
set(BW_DESKTOP_FILE \"${BW_APP_ID}.desktop\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install/InstallTime.cmake\")
")

# The software centre's entry, named like the menu entry it describes.
set(BW_SCREENSHOTS ${BW_HOMEPAGE}/raw/HEAD/docs/screenshots)
configure_file(${PROJECT_SOURCE_DIR}/cmake/install/brakewater.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${BW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${BW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages name the installed folders, so they are written while installing
# (cmake/install/ManualPages.cmake). sc and smallrun are not on the search path and share
# their names with other programs (Debian's spreadsheet "sc"), so their pages take a
# section of their own: `man 1brakewater sc`, or `man sc` where no other sc page is.
install(CODE "
set(BW_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
set(BW_INSTALL_PROGRAMS \"${BW_INSTALL_PROGRAMS}\")
set(BW_INSTALL_DATA \"${BW_INSTALL_DATA}\")
set(BW_MAN_SOURCES \"${PROJECT_SOURCE_DIR}/docs/man\")
set(BW_MAN_BUILD \"${CMAKE_BINARY_DIR}/install/man\")
set(BW_TOOLS_SECTION 1brakewater)
set(PROJECT_VERSION \"${PROJECT_VERSION}\")
set(BW_RELEASE_DATE \"${BW_RELEASE_DATE}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install/ManualPages.cmake\")
")

# Copyright and changelog where a Debian package keeps them; compressed with gzip -n (no
# name or time stamp inside, so the same source gives the same bytes).
set(BW_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/brakewater)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/copyright.in ${CMAKE_BINARY_DIR}/install/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/copyright DESTINATION ${BW_INSTALL_DOC})
execute_process(COMMAND date -u -R -d "${BW_RELEASE_DATE} 12:00" OUTPUT_VARIABLE BW_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${CMAKE_BINARY_DIR}/install/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/install/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/install/changelog.gz DESTINATION ${BW_INSTALL_DOC})

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/install/Uninstall.cmake
  COMMENT "Removing the installed files"
  VERBATIM)
