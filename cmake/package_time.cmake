# Read by cpack as it makes the package. The Maintainer field names whoever packages, as
# Debian's own tools take it: DEBFULLNAME and DEBEMAIL, or DEBEMAIL alone as
# "Name <address>". Without them it keeps the project's default.
set(name "$ENV{DEBFULLNAME}")
set(email "$ENV{DEBEMAIL}")
if(email MATCHES "<")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${email}")
elseif(NOT email STREQUAL "")
  if(name STREQUAL "")
    message(FATAL_ERROR "DEBEMAIL is set without DEBFULLNAME: no name for the Maintainer field")
  endif()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${name} <${email}>")
endif()
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "^[^<>,@]*[^<>,@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "Maintainer \"${CPACK_DEBIAN_PACKAGE_MAINTAINER}\" is not \"Name <address>\"")
endif()
