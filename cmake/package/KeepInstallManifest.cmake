# Run by cpack twice: before it installs into its staging folder (CPACK_INSTALL_SCRIPTS)
# and after, before it packs (CPACK_PRE_BUILD_SCRIPTS). Its install overwrites the build
# folder's install_manifest.txt with the packaged paths under /usr, which the
# "uninstall" target would then remove, the installed package's files included. The
# list of the last real `cmake --install` is put back.
if(NOT DEFINED bw_manifest_existed)
  if(EXISTS "${CPACK_BW_MANIFEST}")
    set(bw_manifest_existed TRUE)
    file(READ "${CPACK_BW_MANIFEST}" bw_manifest_before)
  else()
    set(bw_manifest_existed FALSE)
  endif()
elseif(bw_manifest_existed)
  file(WRITE "${CPACK_BW_MANIFEST}" "${bw_manifest_before}")
else()
  file(REMOVE "${CPACK_BW_MANIFEST}")
endif()
