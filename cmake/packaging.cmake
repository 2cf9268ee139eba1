# The packages, made by cpack from what cmake --install puts in place
# (install.cmake): a ZIP for Windows; a .deb and a .tar.gz for Linux. Each
# comes with a SHA-256 checksum file beside it, and is the same bit for bit
# however often it is built from the same commit (see source_date.cmake).
# package_files lists the packages cpack makes, by their exact paths.

set(CPACK_PACKAGE_NAME list_transform)
set(CPACK_PACKAGE_VENDOR "${PROJECT_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console demonstration of std::transform on a std::list")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(package_files ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  set(CPACK_GENERATOR TGZ)
  set(package_files ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.tar.gz)
  # A .deb where dpkg is at hand, for its architecture.
  find_program(DPKG dpkg)
  if(DPKG)
    execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE debian_architecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME ${debian_package}_${PROJECT_VERSION}_${debian_architecture}.deb)
    list(APPEND package_files ${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME})
  endif()
endif()

set(CPACK_DEBIAN_PACKAGE_NAME ${debian_package})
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
