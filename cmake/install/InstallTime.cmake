# Run by `cmake --install` after the files are in place, when the final prefix is known:
# the program folder's link to the include folder, and the desktop entry, which starts
# the launcher by its full path. Both go into the install manifest. Expects BW_BINDIR,
# BW_DATADIR, BW_INSTALL_PROGRAMS, BW_PROGRAMS_TO_INCLUDE, BW_DESKTOP_TEMPLATE and
# BW_DESKTOP_FILE.

# A relative --prefix counts from the folder cmake --install runs in, as the files do;
# the desktop entry must name the launcher by a path that holds from anywhere.
function(bw_final_path out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# include beside the programs: sc and the console's compiler look for it there.
bw_final_path(programs "${BW_INSTALL_PROGRAMS}")
set(include_link "$ENV{DESTDIR}${programs}/include")
message(STATUS "Installing: ${include_link}")
file(REMOVE "${include_link}")
file(CREATE_LINK "${BW_PROGRAMS_TO_INCLUDE}" "${include_link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${include_link}")

# The desktop entry. Exec quotes a path with characters outside the plain set, escaping
# what the quotes do not protect, then escapes the backslashes of the string as a
# whole; a percent sign is doubled.
bw_final_path(bin "${BW_BINDIR}")
set(exec "${bin}/brakewater")
if(exec MATCHES "[^A-Za-z0-9/._+-]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" BW_DESKTOP_EXEC "${exec}")
bw_final_path(data "${BW_DATADIR}")
set(entry "$ENV{DESTDIR}${data}/applications/${BW_DESKTOP_FILE}")
message(STATUS "Installing: ${entry}")
configure_file("${BW_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
