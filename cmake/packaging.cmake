# What a user installs, and the packages that hold it (CPack): a ZIP for
# Windows; a .deb and a .tar.gz for Linux.

if(WIN32)
  # Unpacked from the ZIP, the program and its read-me lie side by side,
  # with the manifest that gives it Russian code pages on Windows 11 once a
  # user copies it to list_transform.exe.manifest. Under its own name it is
  # not in effect.
  configure_file(doc/README-windows.txt.in README.txt NEWLINE_STYLE CRLF @ONLY)
  configure_file(doc/russian-code-pages.manifest.in russian-code-pages.manifest
                 NEWLINE_STYLE CRLF @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/russian-code-pages.manifest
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
endif()

set(CPACK_PACKAGE_NAME list_transform)
set(CPACK_PACKAGE_VENDOR "The list_transform project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console demonstration of std::transform on a std::list")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian package names take no underscore; the program keeps its name.
set(CPACK_DEBIAN_PACKAGE_NAME list-transform)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The list_transform project")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small console program that shows the C++ standard library's
std::transform at work on a std::list. It fills a list with the integers 0
to 9, prints it under a Russian heading, replaces every element by its
square, prints the list again under a second heading and waits for one key.
.
The headings are written in code page 866, as a Russian Windows console
expects; on a UTF-8 terminal run it under luit to read them.")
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
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME package_zip
             COMMAND ${package_test} zip ${PROJECT_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
endif()
