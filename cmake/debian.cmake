# What Debian asks of a .deb beyond the program: a maintainer, and in
# /usr/share/doc/<package> the licence as a machine-readable copyright file
# and a changelog, dated with the release (see source_date.cmake). They are
# made in their own folder of the build, named as the package's doc folder
# is, so that an in-source build leaves a packager's debian/ alone.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian_maintainer.cmake)

set(debian_package list-transform) # Debian's package names take no underscore
package_maintainer(debian_maintainer)

# Sets out to text as the lines that carry on a field of a Debian control or
# copyright file: each indented by a space, an empty one as " .".
function(debian_lines out text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(debian_doc ${PROJECT_BINARY_DIR}/${debian_package}-doc)
# The licence's text after its copyright line, as the copyright file's
# License paragraph.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
debian_lines(licence_text "${licence}")
configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${debian_doc}/copyright @ONLY)

string(TIMESTAMP release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${debian_doc}/changelog @ONLY)
gzip_file(debian_changelog ${debian_doc}/changelog debian_changelog)
