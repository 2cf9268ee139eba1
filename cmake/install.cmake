# What cmake --install puts in place, and every package holds: the program,
# its manual page or read-me, and its licence.
include(GNUInstallDirs)

if(WIN32)
  # Side by side, as unpacked from the ZIP: the program, its read-me, its
  # licence, and the manifest that gives it Russian code pages on Windows 11
  # once a user copies it to list_transform.exe.manifest. Under its own
  # name it is not in effect.
  configure_file(doc/README-windows.txt.in README.txt NEWLINE_STYLE CRLF @ONLY)
  configure_file(doc/russian-code-pages.manifest.in russian-code-pages.manifest
                 NEWLINE_STYLE CRLF @ONLY)
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF @ONLY)
  install(TARGETS list_transform RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
                ${PROJECT_BINARY_DIR}/russian-code-pages.manifest
          DESTINATION .)
  return()
endif()

install(TARGETS list_transform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

# The licence as it is, for an install and the .tar.gz. The .deb carries it
# as Debian's copyright file instead, with a changelog (debian.cmake), in a
# component of its own that a plain install leaves out.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
install(FILES ${debian_doc}/copyright ${debian_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${debian_package} COMPONENT debian
        EXCLUDE_FROM_ALL)
