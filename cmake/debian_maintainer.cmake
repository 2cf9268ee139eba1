# The .deb's maintainer, "Name <address>", from DEBFULLNAME and DEBEMAIL as
# Debian's own tools take them: DEBEMAIL may hold "Name <address>" itself,
# and its name counts where DEBFULLNAME is empty. Empty unless both a name
# and an address are given.
function(debian_maintainer out fullname email)
  if(email MATCHES "^(.*[^ ]) *<(.+)>$")
    if(fullname STREQUAL "")
      set(fullname "${CMAKE_MATCH_1}")
    endif()
    set(email "${CMAKE_MATCH_2}")
  endif()
  if(fullname STREQUAL "" OR email STREQUAL "")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "${fullname} <${email}>" PARENT_SCOPE)
  endif()
endfunction()

# Sets out to whoever builds the packages: the .deb's maintainer, the
# .rpm's packager and the .msi's publisher, named by DEBFULLNAME and
# DEBEMAIL at configure time and remembered for the builds that follow,
# which may configure again without them; "" where nobody is named.
function(package_maintainer out)
  debian_maintainer(given "$ENV{DEBFULLNAME}" "$ENV{DEBEMAIL}")
  set(help "Whoever builds the packages, \"Name <address>\": the .deb's maintainer, the .rpm's packager and the .msi's publisher (from DEBFULLNAME and DEBEMAIL)")
  if(given)
    set(LIST_TRANSFORM_DEBIAN_MAINTAINER "${given}" CACHE STRING "${help}" FORCE)
  endif()
  set(LIST_TRANSFORM_DEBIAN_MAINTAINER "" CACHE STRING "${help}")
  set(${out} "${LIST_TRANSFORM_DEBIAN_MAINTAINER}" PARENT_SCOPE)
endfunction()
