# Writes the source release, NAME-VERSION.tar.gz, and its checksum file
# into the build folder: the tracked files of the commit checked out in the
# source folder, under one folder of that name, and the file
# SOURCE_DATE_EPOCH holding the commit's time. As the packages are
# (write_packages.cmake), it is the same bit for bit whoever makes it,
# wherever. Run by the "source_release" target.
# Usage: cmake -D settings=BUILD/release_settings.cmake -P write_source_release.cmake
cmake_minimum_required(VERSION 3.25)

include(${settings}) # release_source_dir, release_epoch, ... (release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/archives.cmake)
check_handed_on()

set(folder ${release_name}-${release_version})
set(work ${release_binary_dir}/source-release)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_or_fail(${release_git} -c safe.directory=${release_source_dir} -C ${release_source_dir} archive --format=tar HEAD
                COMMAND ${release_tar} --extract --directory=${work} --one-top-level=${folder})
file(WRITE ${work}/${folder}/SOURCE_DATE_EPOCH "${release_epoch}\n")
settle(${work}/${folder})

set(tarball ${release_binary_dir}/${folder}.tar.gz)
write_tarball(${work} ${folder} ${tarball})
write_checksum(${tarball})
message(STATUS "Source release: ${tarball}")
