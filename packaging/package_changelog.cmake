# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the packages' files are staged, each component in a folder of its own: puts the
# Debian changelog, signed by the maintainer that package_maintainer.cmake found, into each package's
# documents as changelog.gz.
set(changelog ${CPACK_TEMPORARY_DIRECTORY}/changelog)
configure_file(${CPACK_VITRELLO_CHANGELOG_IN} ${changelog} @ONLY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} name)
  set(documents
    ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VITRELLO_DOC_DIR}/${CPACK_DEBIAN_${name}_PACKAGE_NAME})
  # -n: no name or time stamp in the file, so that the same text gives the same bytes.
  execute_process(COMMAND ${CPACK_VITRELLO_GZIP} -9 -n -c ${changelog} OUTPUT_FILE ${documents}/changelog.gz
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot write ${documents}/changelog.gz")
  endif()
  file(CHMOD ${documents}/changelog.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
