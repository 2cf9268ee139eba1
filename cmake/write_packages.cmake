# Writes the build's packages, each with its SHA-256 checksum file, into the
# build folder, and lists them in packages.txt there, one file name a line,
# for whoever compares or ships them: run by the "packages" target. Each
# format of the table in release.cmake is written by its write_<name>,
# given the file its row names (package_writers.cmake).
# Usage: cmake -D settings=BUILD/release_settings.cmake -P write_packages.cmake
cmake_minimum_required(VERSION 3.25)

include(${settings}) # release_binary_dir, release_kinds, ... (release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/archives.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package_writers.cmake)
check_handed_on()
# What the writers of the formats made read, and what they share: a format
# not made here is handed nothing of its row's.
set(writers_file ${CMAKE_CURRENT_LIST_DIR}/package_writers.cmake)
file(READ ${writers_file} writers)
string(REGEX MATCHALL "\nfunction\\(write_[a-z0-9]+ " defined "${writers}")
foreach(definition IN LISTS defined)
  string(REGEX REPLACE ".*write_([a-z0-9]+) $" "\\1" kind "${definition}")
  if(NOT kind IN_LIST release_kinds)
    string(FIND "${writers}" "${definition}" begin)
    string(SUBSTRING "${writers}" ${begin} -1 from)
    string(FIND "${from}" "\nendfunction()" length)
    string(SUBSTRING "${from}" 0 ${length} writer)
    string(REPLACE "${writer}" "" writers "${writers}")
  endif()
endforeach()
check_text_handed_on(${writers_file} "${writers}")

set(work ${release_binary_dir}/packages)
file(REMOVE_RECURSE ${work})
# For the tools that write a time of their own: strip into a Windows
# program's header, dpkg-deb into the .deb's members.
set(ENV{SOURCE_DATE_EPOCH} ${release_epoch})

foreach(kind package IN ZIP_LISTS release_kinds release_files)
  cmake_language(CALL write_${kind} ${package})
endforeach()
get_property(made GLOBAL PROPERTY packages_made)
list(JOIN made "\n" made)
file(WRITE ${release_binary_dir}/packages.txt "${made}\n")
