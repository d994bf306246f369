# The Debian package: `cpack` in a build folder (or `cmake --build <folder> --target
# package`) makes brakewater_<version>_<arch>.deb, which holds under /usr exactly what
# `cmake --install --prefix /usr` installs there, binaries stripped.
#
# CPack installs into its staging folder with DESTDIR and the prefix /usr, so the steps
# that write the final paths (the desktop entry's Exec=, the manual pages) see /usr, as
# they would when installing for real.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brakewater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${BW_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D flight demo over a sea with wooded islands")
# The long description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You pick the display settings in a dialog, watch an intro cinematic (a story
in extruded 3D letters over a star field, dawn over a sea with three wooded
islands, a carrier and six fighters with alarm, engine and fire sounds) and
fly freely over the islands with the mouse and the arrow keys.
.
A console over any scene compiles and runs scripts in the Small language, a
slice of instructions per frame; the command-line compiler sc and the runner
smallrun come with it. Everything the demo shows and plays is generated when
it is built. It runs on Mesa's software renderer as well as on a graphics
card.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BW_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binaries link, as dpkg-shlibdeps finds them, and what is loaded
# while running without being linked: the General MIDI sound font the music plays on
# (the sound layer looks for TimGM6mb.sf2, then the system's default-GM.sf2, which every
# sf2-soundfont-gm package provides), the GL library that SDL opens for the window's
# context (libgl1), and Mesa's OpenGL drivers, the software renderer included. The fonts
# that the intro's letters and the overlays ask fontconfig for are recommended: without
# them another face is used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | sf2-soundfont-gm, libgl1, libgl1-mesa-dri, libglx-mesa0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-dejavu-core")

# Packing leaves the build folder's install manifest as it was (the uninstall target's).
set(CPACK_BW_MANIFEST ${CMAKE_BINARY_DIR}/install_manifest.txt)
set(CPACK_INSTALL_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/KeepInstallManifest.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/KeepInstallManifest.cmake)

include(CPack)
