# Writes binary_dir/name-version.tar.gz and its checksum file: the tracked
# files of the commit checked out in source_dir, under one folder of that
# name, and the file SOURCE_DATE_EPOCH holding epoch. As the packages are
# (write_packages.cmake), it is the same bit for bit whoever makes it,
# wherever. Run by the "source_release" target.
# Usage: cmake -D settings=BUILD/release_settings.cmake -P write_source_release.cmake
cmake_minimum_required(VERSION 3.25)

include(${settings}) # source_dir, binary_dir, epoch, the tools, ... (release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/archives.cmake)

set(folder ${name}-${version})
set(work ${binary_dir}/source-release)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_or_fail(${git} -c safe.directory=${source_dir} -C ${source_dir} archive --format=tar HEAD
                COMMAND ${tar} --extract --directory=${work} --one-top-level=${folder})
file(WRITE ${work}/${folder}/SOURCE_DATE_EPOCH "${epoch}\n")
settle(${work}/${folder})

set(release ${binary_dir}/${folder}.tar.gz)
write_tarball(${work} ${folder} ${release})
write_checksum(${release})
message(STATUS "Source release: ${release}")
