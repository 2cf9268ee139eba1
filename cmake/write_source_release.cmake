# Writes binary_dir/name.tar.gz and its checksum file: the tracked files of
# the commit checked out in source_dir, under one folder name, and the file
# SOURCE_DATE_EPOCH holding epoch. As the packages are (write_packages.cmake),
# it is the same bit for bit whoever makes it, wherever.
# Usage: cmake -D git=... -D tar=... -D gzip=... -D source_dir=... -D binary_dir=...
#              -D name=... -D epoch=... -P write_source_release.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/archives.cmake)

set(work ${binary_dir}/source-release)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
run(${git} -c safe.directory=${source_dir} -C ${source_dir} archive --format=tar HEAD
    COMMAND ${tar} --extract --directory=${work} --one-top-level=${name})
file(WRITE ${work}/${name}/SOURCE_DATE_EPOCH "${epoch}\n")
settle(${work}/${name})

set(release ${binary_dir}/${name}.tar.gz)
write_tarball(${work} ${name} ${release})
write_checksum(${release})
message(STATUS "Source release: ${release}")
