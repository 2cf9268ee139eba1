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
