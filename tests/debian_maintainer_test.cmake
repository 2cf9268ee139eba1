# The .deb's maintainer as Debian's own tools name them, for each way a
# builder may give DEBFULLNAME and DEBEMAIL.
# Usage: cmake -P debian_maintainer_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/debian_maintainer.cmake)

set(failed FALSE)
# DEBFULLNAME | DEBEMAIL | the maintainer
foreach(row IN ITEMS "Jane Doe|jane@example.org|Jane Doe <jane@example.org>"
                     "|Jane Doe <jane@example.org>|Jane Doe <jane@example.org>"
                     "|Jane Doe<jane@example.org>|Jane Doe <jane@example.org>"
                     "Jane Doe|J. Doe <jane@example.org>|Jane Doe <jane@example.org>"
                     "Jane Doe||"
                     "|jane@example.org|"
                     "||")
  string(REPLACE "|" ";" row "${row};")
  list(GET row 0 fullname)
  list(GET row 1 email)
  list(GET row 2 expected)
  debian_maintainer(got "${fullname}" "${email}")
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "DEBFULLNAME \"${fullname}\", DEBEMAIL \"${email}\": "
                       "\"${got}\", not \"${expected}\"")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  message(STATUS "every way of naming the maintainer as expected")
endif()
