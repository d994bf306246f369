# Run by `cmake --install` once the final prefix is known: the manual pages, which name
# the installed folders, written from their templates and compressed as Debian wants
# them (gzip -n: no name or time stamp inside, so the same source gives the same
# bytes). They go into the install manifest. Expects BW_MANDIR, BW_INSTALL_PROGRAMS,
# BW_INSTALL_DATA, BW_MAN_SOURCES, BW_MAN_BUILD, BW_TOOLS_SECTION, PROJECT_VERSION and
# BW_RELEASE_DATE.

# A relative --prefix is taken from the folder cmake --install runs in, as the files are.
function(bw_page_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
bw_page_path(BW_FULL_PROGRAMS "${BW_INSTALL_PROGRAMS}")
bw_page_path(BW_FULL_DATA "${BW_INSTALL_DATA}")
bw_page_path(mandir "${BW_MANDIR}")

# A macro, so that the manifest list it extends is the caller's.
macro(bw_install_page template name number)
  configure_file("${BW_MAN_SOURCES}/${template}.in" "${BW_MAN_BUILD}/${name}" @ONLY)
  execute_process(COMMAND gzip -9nf "${BW_MAN_BUILD}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${mandir}/man${number}")
  set(page "$ENV{DESTDIR}${mandir}/man${number}/${name}.gz")
  message(STATUS "Installing: ${page}")
  file(COPY_FILE "${BW_MAN_BUILD}/${name}.gz" "${page}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${page}")
endmacro()
bw_install_page(brakewater.6 brakewater.6 6)
bw_install_page(sc.1 sc.${BW_TOOLS_SECTION} 1)
bw_install_page(smallrun.1 smallrun.${BW_TOOLS_SECTION} 1)
