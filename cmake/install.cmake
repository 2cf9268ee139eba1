# What cmake --install puts in place, and every package holds: the program,
# its manual page or read-me, and its licence.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/docs.cmake)

if(WIN32)
  # Side by side, as unpacked from the ZIP: the program, its read-me, its
  # licence, and the manifest that gives it Russian code pages on Windows 11
  # once a user copies it to list_transform.exe.manifest. Under its own
  # name it is not in effect.
  install(TARGETS list_transform RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
                ${PROJECT_BINARY_DIR}/russian-code-pages.manifest
          DESTINATION .)
  return()
endif()

install(TARGETS list_transform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence as it is, for an install and the .tar.gz. The .deb carries it
# as Debian's copyright file instead, with a changelog (debian.cmake), in a
# component of its own that a plain install leaves out.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
install(FILES ${debian_doc}/copyright ${debian_changelog}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${debian_package} COMPONENT debian
        EXCLUDE_FROM_ALL)
