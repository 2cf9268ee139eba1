# The documents the build fills in from doc/ for what it installs: on POSIX
# systems the manual page, gzipped; beside a Windows program its read-me,
# its licence and the opt-in manifest, with CR LF line ends, as Notepad
# shows them.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)

if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/doc/README-windows.txt.in README.txt NEWLINE_STYLE CRLF
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/doc/russian-code-pages.manifest.in
                 russian-code-pages.manifest NEWLINE_STYLE CRLF @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt NEWLINE_STYLE CRLF @ONLY)
else()
  configure_file(${PROJECT_SOURCE_DIR}/doc/list_transform.1.in list_transform.1 @ONLY)
  gzip_file(man_page ${PROJECT_BINARY_DIR}/list_transform.1 man_page)
endif()
