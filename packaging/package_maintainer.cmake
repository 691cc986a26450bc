# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack each time it makes the packages: their maintainer is whoever makes them, as DEBFULLNAME and
# DEBEMAIL (which may also be "Name <address>") say, or else git's user.name and user.email. Without a
# name and an address it stops with one line that says how to give them.
set(maintainer_name "$ENV{DEBFULLNAME}")
set(maintainer_mail "$ENV{DEBEMAIL}")
if(maintainer_mail MATCHES "^(.*[^ ]) *<([^<>]*)>$")
  if(NOT maintainer_name)
    set(maintainer_name "${CMAKE_MATCH_1}")
  endif()
  set(maintainer_mail "${CMAKE_MATCH_2}")
endif()
find_program(git git)
set(fields name mail)
set(git_keys user.name user.email)
foreach(field key IN ZIP_LISTS fields git_keys)
  if(NOT maintainer_${field} AND git)
    execute_process(COMMAND ${git} config ${key} WORKING_DIRECTORY ${CPACK_VITRELLO_SOURCE_DIR}
      OUTPUT_VARIABLE maintainer_${field} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endforeach()
if(NOT maintainer_name OR NOT maintainer_mail MATCHES "^[^ <>@]+@[^ <>@]+\\.[^ <>@]+$")
  # A message that begins with a space is printed as it stands, on one line.
  message(FATAL_ERROR " The packages need a maintainer: set DEBFULLNAME and DEBEMAIL, or git config "
    "user.name and user.email, to your name and e-mail address.")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer_name} <${maintainer_mail}>")
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
# Each package's description begins with its own summary.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
