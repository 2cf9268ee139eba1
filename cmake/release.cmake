# What is released, each with a SHA-256 checksum file beside it:
# - the packages, made by the "packages" target from what cmake --install
#   puts in place (install.cmake): a ZIP for Windows; a .tar.gz, and a .deb
#   where dpkg's tools are at hand, for Linux (write_packages.cmake);
# - the source release, made by the "source_release" target from a git
#   checkout: the commit checked out as list_transform-<version>.tar.gz,
#   carrying the commit's time in its file SOURCE_DATE_EPOCH, so that what
#   is built from it is what is built from the checkout
#   (write_source_release.cmake).
# Both are written by tools that take owners, order, times and modes as
# options, so that one commit gives the same bytes whoever builds it,
# wherever, under any umask, time zone, locale or file system. The two
# scripts read what this configure found from one settings file.
# package_files lists the packages by their exact paths.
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
expects; on a UTF-8 terminal run it under luit to read them.")

set(package_kinds)
set(package_files)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(package_system win64)
  else()
    set(package_system win32)
  endif()
  set(zip_folder ${package_name}-${PROJECT_VERSION}-${package_system})
  list(APPEND package_kinds zip)
  list(APPEND package_files ${PROJECT_BINARY_DIR}/${zip_folder}.zip)
else()
  set(tgz_folder ${package_name}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
  list(APPEND package_kinds tgz)
  list(APPEND package_files ${PROJECT_BINARY_DIR}/${tgz_folder}.tar.gz)
  # The .deb where dpkg's tools are at hand: its architecture, and the
  # libraries the program needs as dependencies.
  if(DPKG AND DPKG_DEB AND DPKG_SHLIBDEPS)
    include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
    execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE debian_architecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(deb_file ${debian_package}_${PROJECT_VERSION}_${debian_architecture}.deb)
    debian_lines(debian_description "${package_description}")
    list(APPEND package_kinds deb)
    list(APPEND package_files ${PROJECT_BINARY_DIR}/${deb_file})
  else()
    string(CONCAT deb_left_out "The packages leave out the .deb: it needs dpkg, dpkg-deb and "
                  "dpkg-shlibdeps (Debian package dpkg-dev).")
    # Said where the packages are asked for: by their tests, and as they
    # are written.
    if(LIST_TRANSFORM_PACKAGE_TESTS)
      message(STATUS "${deb_left_out}")
    endif()
  endif()
endif()

# What write_packages.cmake and write_source_release.cmake are to write.
set(release_settings ${PROJECT_BINARY_DIR}/release_settings.cmake)
string(REPLACE ";" " " package_kinds_text "${package_kinds}")
file(CONFIGURE OUTPUT ${release_settings} @ONLY CONTENT [[
# Made by release.cmake: what this build releases, and the tools it takes.
set(source_dir [=[@PROJECT_SOURCE_DIR@]=])
set(binary_dir [=[@PROJECT_BINARY_DIR@]=])
set(name [=[@PROJECT_NAME@]=])
set(version [=[@PROJECT_VERSION@]=])
set(epoch [=[@source_date_epoch@]=])
set(git [=[@GIT_EXECUTABLE@]=])
set(tar [=[@TAR@]=])
set(gzip [=[@GZIP@]=])
set(zip [=[@ZIP@]=])
set(strip [=[@CMAKE_STRIP@]=])
set(kinds @package_kinds_text@)
set(zip_folder [=[@zip_folder@]=])
set(tgz_folder [=[@tgz_folder@]=])
set(deb_file [=[@deb_file@]=])
set(dpkg_deb [=[@DPKG_DEB@]=])
set(dpkg_shlibdeps [=[@DPKG_SHLIBDEPS@]=])
set(debian_package [=[@debian_package@]=])
set(debian_architecture [=[@debian_architecture@]=])
set(debian_maintainer [=[@debian_maintainer@]=])
set(summary [=[@package_summary@]=])
set(debian_description [=[@debian_description@]=])
]])

set(left_out_note)
if(deb_left_out)
  set(left_out_note COMMAND ${CMAKE_COMMAND} -E echo "${deb_left_out}")
endif()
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
