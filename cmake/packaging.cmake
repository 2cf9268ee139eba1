# What a user installs, and the packages that hold it (CPack): a ZIP for
# Windows; a .deb and a .tar.gz for Linux. Each comes with a SHA-256
# checksum file beside it, and is the same bit for bit however often it is
# built from the same commit (see source_date.cmake).

if(WIN32)
  # Unpacked from the ZIP, the program, its read-me and its licence lie side
  # by side, with the manifest that gives it Russian code pages on Windows
  # 11 once a user copies it to list_transform.exe.manifest. Under its own
  # name it is not in effect.
  configure_file(doc/README-windows.txt.in README.txt NEWLINE_STYLE CRLF @ONLY)
  configure_file(doc/russian-code-pages.manifest.in russian-code-pages.manifest
                 NEWLINE_STYLE CRLF @ONLY)
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
                ${PROJECT_BINARY_DIR}/russian-code-pages.manifest
          DESTINATION .)
else()
  # The manual page, gzipped as Debian policy asks where gzip is at hand.
  configure_file(doc/list_transform.1.in list_transform.1 @ONLY)
  set(man_page ${PROJECT_BINARY_DIR}/list_transform.1)
  find_program(GZIP gzip)
  if(GZIP)
    add_custom_command(OUTPUT list_transform.1.gz
                       COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP} ${man_page}
                               list_transform.1.gz
                       DEPENDS ${man_page} VERBATIM)
    add_custom_target(man_page ALL DEPENDS list_transform.1.gz)
    set(man_page ${PROJECT_BINARY_DIR}/list_transform.1.gz)
  endif()
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The licence as it is, for an install and the .tar.gz; the .deb carries
  # it as Debian's copyright file instead, with a changelog (below).
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
endif()

set(CPACK_PACKAGE_NAME list_transform)
set(CPACK_PACKAGE_VENDOR "${PROJECT_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console demonstration of std::transform on a std::list")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian package names take no underscore; the program keeps its name.
set(CPACK_DEBIAN_PACKAGE_NAME list-transform)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lintian says hardening-no-fortify-functions (info) of the program although
# it is built with _FORTIFY_SOURCE (see hardening.cmake): its calls that
# have checked variants (read, memset) are all proved safe when compiled,
# so none is left to check at run time. The hardening test shows the flag
# at work on a probe that needs the checks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small console program that shows the C++ standard library's
std::transform at work on a std::list. It fills a list with the integers 0
to 9, prints it under a Russian heading, replaces every element by its
square, prints the list again under a second heading and waits for one key.
.
The headings are written in code page 866, as a Russian Windows console
expects; on a UTF-8 terminal run it under luit to read them.")

# The .deb's maintainer is whoever builds it, named as Debian's own tools
# take it: DEBFULLNAME, and DEBEMAIL, which may hold "Name <address>" too.
set(maintainer_name "$ENV{DEBFULLNAME}")
set(maintainer_address "$ENV{DEBEMAIL}")
if(maintainer_address MATCHES "^(.*[^ ]) *<(.+)>$")
  if(NOT maintainer_name)
    set(maintainer_name "${CMAKE_MATCH_1}")
  endif()
  set(maintainer_address "${CMAKE_MATCH_2}")
endif()
if(maintainer_name AND maintainer_address)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer_name} <${maintainer_address}>")
endif()

# Debian's copyright file and changelog for the .deb, in their own
# component, which a plain install leaves out. The changelog's one entry is
# dated with the last commit.
if(NOT WIN32)
  set(deb_doc ${PROJECT_BINARY_DIR}/deb-doc)
  file(READ LICENSE licence)
  string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence_text " ${licence}")
  configure_file(doc/copyright.in ${deb_doc}/copyright @ONLY)
  string(TIMESTAMP release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(doc/changelog.in ${deb_doc}/changelog @ONLY)
  if(GZIP)
    add_custom_command(OUTPUT ${deb_doc}/changelog.gz
                       COMMAND ${GZIP} -9nkf ${deb_doc}/changelog
                       DEPENDS ${deb_doc}/changelog VERBATIM)
    add_custom_target(deb_changelog ALL DEPENDS ${deb_doc}/changelog.gz)
  endif()
  install(FILES ${deb_doc}/copyright ${deb_doc}/changelog.gz
          DESTINATION share/doc/${CPACK_DEBIAN_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# Read by cpack for each package it makes: which components go in, the
# time stamps, and what a .deb still lacks.
set(elf_strip)
if(NOT WIN32)
  set(elf_strip ${CMAKE_STRIP})
endif()
configure_file(cmake/cpack_options.cmake.in cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_staged.cmake)
include(CPack)

# The packages proved as a user would use them, once cpack has made them in
# the build folder. The .deb's test installs it and purges it again, so it
# runs as root only and leaves an installed copy alone.
option(LIST_TRANSFORM_PACKAGE_TESTS "Test the packages that cpack made in the build folder" OFF)
if(LIST_TRANSFORM_PACKAGE_TESTS)
  enable_testing()
  set(package_test sh ${PROJECT_SOURCE_DIR}/tests/package_test.sh)
  if(NOT WIN32)
    add_test(NAME package_tgz COMMAND ${package_test} tgz ${PROJECT_BINARY_DIR})
    add_test(NAME package_deb COMMAND ${package_test} deb ${PROJECT_BINARY_DIR})
    set_tests_properties(package_deb PROPERTIES SKIP_RETURN_CODE 77)
    # Debian's own checks of the .deb: nothing above info may be found.
    find_program(LINTIAN lintian)
    if(LINTIAN)
      add_test(NAME package_lintian
               COMMAND sh -c [["$0" --fail-on error,warning --info --display-level '>=info' "$1"/*.deb]]
                       ${LINTIAN} ${PROJECT_BINARY_DIR})
    endif()
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME package_zip
             COMMAND ${package_test} zip ${PROJECT_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
endif()
