# Writes the build's packages, each with its SHA-256 checksum file, into the
# build folder, and lists them in packages.txt there, one file name a line,
# for whoever compares or ships them: run by the "packages" target. Each
# format of the table in release.cmake is written by its write_<name>
# (package_writers.cmake).
# Usage: cmake -D settings=BUILD/release_settings.cmake -P write_packages.cmake
cmake_minimum_required(VERSION 3.25)

include(${settings}) # release_binary_dir, release_kinds, ... (release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/archives.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package_writers.cmake)
check_handed_on(${CMAKE_CURRENT_LIST_DIR}/package_writers.cmake)

set(work ${release_binary_dir}/packages)
file(REMOVE_RECURSE ${work})
# For the tools that write a time of their own: strip into a Windows
# program's header, dpkg-deb into the .deb's members.
set(ENV{SOURCE_DATE_EPOCH} ${release_epoch})

foreach(kind IN ITEMS ${release_kinds})
  cmake_language(CALL write_${kind})
endforeach()
get_property(made GLOBAL PROPERTY packages_made)
list(JOIN made "\n" made)
file(WRITE ${release_binary_dir}/packages.txt "${made}\n")
