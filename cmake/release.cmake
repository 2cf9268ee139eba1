# What is released, each with a SHA-256 checksum file beside it:
# - the packages, made by the "packages" target from what cmake --install
#   puts in place (install.cmake): a ZIP and an .msi for Windows; a
#   .tar.gz, a .deb and an .rpm for Linux: the table of formats below;
# - the source release, made by the "source_release" target from a git
#   checkout: the commit checked out as list_transform-<version>.tar.gz,
#   carrying the commit's time in its file SOURCE_DATE_EPOCH, so that what
#   is built from it is what is built from the checkout
#   (write_source_release.cmake).
# Both are written by tools that take owners, order, times and modes as
# options, so that one commit gives the same bytes whoever builds it,
# wherever, under any umask, time zone, locale or file system. The two
# scripts read what this configure found from one settings file.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)

set(package_name list_transform)
set(package_summary "console demonstration of std::transform on a std::list")
set(package_description
    "A small console program that shows the C++ standard library's
std::transform at work on a std::list. It fills a list with the integers 0
to 9, prints it under a Russian heading, replaces every element by its
square, prints the list again under a second heading and waits for one key.

The headings are written in code page 866, as a Russian Windows console
expects; its manual page says how to read them on a UTF-8 terminal.")

# The package formats, one row each where this build makes it: its name,
# its file in the build folder, what its writer needs beyond what every
# writer is handed, and the tests that prove it, each for what it proves,
# as a user would expect of any package:
#   WITH variable...    each a variable of this configure, handed on to
#                       its writer as release_<variable in lower case>;
#   INSTALL check       installed or unpacked as its users do, run, and
#                       removed without a trace;
#   LINT check          checked by its world's own linter, or
#   LINT none "why"     where its world has none: said, never left out in
#                       silence.
# Its reproducibility is proved for every format alike: the packages target
# lists what it made (packages.txt), which tests/reproducible.sh compares.
# Each is written by write_<name>(file) (package_writers.cmake) and proved
# by each of its checks (tests/cmake/packages.cmake): a row without either,
# or without a check for what a package must be proved to do, is a
# configure error that names it. package_kinds lists the formats' names;
# package_file_<name> and package_checks_<name> give the rest. A format
# this build cannot make is a row of package_left_out(), with why and the
# same checks, which it leaves out: package_left_out lists those names,
# package_why_<name> says why, and package_note_<name> tells a builder so.
include(${CMAKE_CURRENT_LIST_DIR}/package_writers.cmake)
set(package_kinds)
set(package_files)
set(package_left_out)
set(package_settings) # the rows' WITH, as hand_on() lines
# Sets checks to the checks that the arguments after a row's name name for
# what they prove, and settings to its WITH as lines of the settings file,
# stopping where one is missing.
function(package_row name checks settings)
  cmake_parse_arguments(PARSE_ARGV 3 row "" INSTALL "LINT;WITH")
  if(NOT row_INSTALL)
    message(FATAL_ERROR "The package format ${name} names no check that installs it, runs it "
                        "and removes it (INSTALL).")
  endif()
  if(NOT row_LINT)
    message(FATAL_ERROR "The package format ${name} names no linter: LINT and the check, or "
                        "LINT none and why its world has none.")
  endif()
  list(GET row_LINT 0 linter)
  list(LENGTH row_LINT lint_words)
  if(linter STREQUAL "none" AND NOT lint_words EQUAL 2)
    message(FATAL_ERROR "The package format ${name} has LINT none, but not why.")
  endif()
  set(found ${row_INSTALL})
  if(NOT linter STREQUAL "none")
    list(APPEND found ${row_LINT})
  endif()
  if(row_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "The package format ${name}: no such part of a row: ${row_UNPARSED_ARGUMENTS}")
  endif()
  set(lines "")
  foreach(variable IN LISTS row_WITH)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "The package format ${name} hands on ${variable} (WITH), which is not set.")
    endif()
    string(TOLOWER ${variable} setting)
    string(APPEND lines "set(release_${setting} [=[${${variable}}]=])\n")
  endforeach()
  set(${checks} ${found} PARENT_SCOPE)
  set(${settings} "${lines}" PARENT_SCOPE)
endfunction()
function(package_format name file)
  package_row(${name} checks settings ${ARGN})
  if(NOT COMMAND write_${name})
    message(FATAL_ERROR "The package format ${name} has no writer: define write_${name}(file) "
                        "in cmake/package_writers.cmake.")
  endif()
  set(package_kinds ${package_kinds} ${name} PARENT_SCOPE)
  set(package_files ${package_files} ${PROJECT_BINARY_DIR}/${file} PARENT_SCOPE)
  set(package_settings "${package_settings}${settings}" PARENT_SCOPE)
  set(package_file_${name} ${PROJECT_BINARY_DIR}/${file} PARENT_SCOPE)
  set(package_checks_${name} ${checks} PARENT_SCOPE)
endfunction()
function(package_left_out name why)
  package_row(${name} checks settings ${ARGN})
  set(package_left_out ${package_left_out} ${name} PARENT_SCOPE)
  set(package_why_${name} "${why}" PARENT_SCOPE)
  set(package_checks_${name} ${checks} PARENT_SCOPE)
  set(note "The packages leave out the .${name}: it ${why}.")
  set(package_note_${name} "${note}" PARENT_SCOPE)
  # Said where the packages are asked for: by their tests, and as they are
  # written.
  if(LIST_TRANSFORM_PACKAGE_TESTS)
    message(STATUS "${note}")
  endif()
endfunction()

# Whoever builds the .deb, its maintainer, the .rpm, its packager, and the
# .msi, its publisher (debian_maintainer.cmake): without one those are left
# out, and the rest made.
include(${CMAKE_CURRENT_LIST_DIR}/debian_maintainer.cmake)
package_maintainer(maintainer)
string(CONCAT unnamed "needs whoever builds it named: set DEBFULLNAME to your name and "
       "DEBEMAIL to your e-mail address, as Debian's own tools take them, and configure "
       "again (or set LIST_TRANSFORM_DEBIAN_MAINTAINER to \"Name <address>\")")

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(package_system win64)
  else()
    set(package_system win32)
  endif()
  package_format(zip ${package_name}-${PROJECT_VERSION}-${package_system}.zip
                 WITH ZIP
                 INSTALL zip LINT none "no linter checks a ZIP of Windows programs")
  # The .msi, the Windows Installer package, where wixl, msibuild and
  # faketime are at hand, beside the ZIP and from the same files.
  set(msi_lint "Debian has no validator of Windows Installer packages (ICE needs the Windows SDK)")
  if(NOT (WIXL AND MSIBUILD AND FAKETIME))
    package_left_out(msi "needs wixl, msibuild and faketime (Debian packages wixl, msitools and faketime)"
                     INSTALL msi LINT none "${msi_lint}")
  elseif(maintainer STREQUAL "")
    package_left_out(msi "${unnamed}" INSTALL msi LINT none "${msi_lint}")
  else()
    package_format(msi ${package_name}-${PROJECT_VERSION}-${package_system}.msi
                   WITH WIXL MSIBUILD FAKETIME package_system
                   INSTALL msi LINT none "${msi_lint}")
  endif()
else()
  package_format(tgz ${package_name}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}.tar.gz
                 INSTALL tgz LINT none "no linter checks a .tar.gz of Linux programs")
  # The .deb where dpkg's tools are at hand: its architecture, and the
  # libraries the program needs as dependencies.
  if(NOT (DPKG AND DPKG_DEB AND DPKG_SHLIBDEPS))
    package_left_out(deb "needs dpkg, dpkg-deb and dpkg-shlibdeps (Debian package dpkg-dev)"
                     INSTALL deb LINT lintian)
  elseif(maintainer STREQUAL "")
    package_left_out(deb "${unnamed}" INSTALL deb LINT lintian)
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
    execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE debian_architecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    debian_lines(debian_description "${package_description}")
    package_format(deb ${debian_package}_${PROJECT_VERSION}_${debian_architecture}.deb
                   WITH DPKG_DEB DPKG_SHLIBDEPS debian_package debian_architecture debian_description
                   INSTALL deb LINT lintian)
  endif()
  # The .rpm where rpm's tools are at hand, for the distributions that
  # install RPM packages: named for the architecture rpm builds for.
  if(NOT (RPM AND RPMBUILD))
    package_left_out(rpm "needs rpm and rpmbuild (Debian package rpm)" INSTALL rpm LINT rpmlint)
  elseif(maintainer STREQUAL "")
    package_left_out(rpm "${unnamed}" INSTALL rpm LINT rpmlint)
  else()
    execute_process(COMMAND ${RPM} --eval %{_arch} OUTPUT_VARIABLE rpm_architecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(rpm_release 1)
    package_format(rpm ${package_name}-${PROJECT_VERSION}-${rpm_release}.${rpm_architecture}.rpm
                   WITH RPMBUILD rpm_release
                   INSTALL rpm LINT rpmlint)
  endif()
endif()

# What write_packages.cmake and write_source_release.cmake are handed, each
# setting once, as release_<name>: what every writer reads, the formats
# made and their files, and the settings each row hands on. A script that reads one not handed on stops with an error that names
# it (check_handed_on()).
set(release_settings ${PROJECT_BINARY_DIR}/release_settings.cmake)
set(handed_on "# Made by release.cmake: what this build releases, and the tools it takes.\n")
function(hand_on name value)
  string(APPEND handed_on "set(release_${name} [=[${value}]=])\n")
  set(handed_on "${handed_on}" PARENT_SCOPE)
endfunction()
hand_on(source_dir "${PROJECT_SOURCE_DIR}")
hand_on(binary_dir "${PROJECT_BINARY_DIR}")
hand_on(name "${PROJECT_NAME}")
hand_on(version "${PROJECT_VERSION}")
hand_on(epoch "${source_date_epoch}")
hand_on(git "${GIT_EXECUTABLE}")
hand_on(tar "${TAR}")
hand_on(gzip "${GZIP}")
hand_on(strip "${CMAKE_STRIP}")
hand_on(summary "${package_summary}")
hand_on(description "${package_description}")
hand_on(maintainer "${maintainer}")
hand_on(kinds "${package_kinds}")
hand_on(files "${package_files}")
file(CONFIGURE OUTPUT ${release_settings} CONTENT "${handed_on}${package_settings}")

set(left_out_note)
foreach(name IN LISTS package_left_out)
  list(APPEND left_out_note COMMAND ${CMAKE_COMMAND} -E echo "${package_note_${name}}")
endforeach()
add_custom_target(packages ${left_out_note}
                  COMMAND ${CMAKE_COMMAND} -D settings=${release_settings}
                          -P ${CMAKE_CURRENT_LIST_DIR}/write_packages.cmake
                  COMMENT "Writing the packages" VERBATIM)
add_dependencies(packages list_transform)
foreach(target IN ITEMS man_page debian_changelog)
  if(TARGET ${target})
    add_dependencies(packages ${target})
  endif()
endforeach()

if(GIT_FOUND AND TAR AND GZIP)
  add_custom_target(source_release
                    COMMAND ${CMAKE_COMMAND} -D settings=${release_settings}
                            -P ${CMAKE_CURRENT_LIST_DIR}/write_source_release.cmake
                    COMMENT "Writing the source release" VERBATIM)
else()
  # Asked for, it says what is missing.
  add_custom_target(source_release
                    COMMAND ${CMAKE_COMMAND} -E echo
                            "The source release needs git, tar and gzip (Debian packages git, tar and gzip)."
                    COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
