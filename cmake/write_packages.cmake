# Writes the build's packages, each with its SHA-256 checksum file, into the
# build folder: run by the "packages" target. Nothing in them depends on
# who builds them or where: every file is staged by cmake --install, given
# the modes u=rwX,go=rX and the time epoch, and archived by tools told the
# owners (root), the order (by name) and the time zone (UTC).
# Usage: cmake -D settings=BUILD/release_settings.cmake -P write_packages.cmake
cmake_minimum_required(VERSION 3.25)

include(${settings}) # binary_dir, kinds, epoch, the tools, ... (release.cmake)

set(work ${binary_dir}/packages)
file(REMOVE_RECURSE ${work})
# For the tools that write a time of their own: strip into a Windows
# program's header, dpkg-deb into the .deb's members.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

include(${CMAKE_CURRENT_LIST_DIR}/archives.cmake)

# Installs the components into destdir under prefix, as cmake --install
# does, stripped; the Linux program also loses the sections that stripping
# leaves and nobody running it needs, as Debian's dh_strip has it (.comment
# names the compilers; .note is empty).
function(stage destdir prefix)
  foreach(component IN LISTS ARGN)
    execute_or_fail(${CMAKE_COMMAND} -E env DESTDIR=${destdir} ${CMAKE_COMMAND} --install
                    ${binary_dir} --prefix ${prefix} --component ${component} --strip OUTPUT_QUIET)
  endforeach()
  set(program ${destdir}${prefix}/bin/list_transform)
  if(EXISTS ${program})
    execute_or_fail(${strip} --remove-section=.comment --remove-section=.note ${program})
  endif()
endfunction()

# The entries of tree, relative to it, in byte order.
function(entries tree out)
  file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(checksum package)
  write_checksum(${package})
  message(STATUS "Package: ${package}")
endfunction()

if("zip" IN_LIST kinds)
  set(tree ${work}/zip)
  stage("" ${tree}/${zip_folder} Unspecified)
  settle(${tree})
  entries(${tree} names)
  string(REPLACE ";" "\n" names "${names}")
  file(WRITE ${work}/zip.list "${names}\n")
  set(package ${binary_dir}/${zip_folder}.zip)
  file(REMOVE ${package})
  # -X leaves out the owners and the extra time stamps; the DOS times it
  # keeps are local time, hence UTC.
  execute_or_fail(${CMAKE_COMMAND} -E env TZ=UTC ${zip} -X -9 -q ${package} -@
                  INPUT_FILE ${work}/zip.list WORKING_DIRECTORY ${tree})
  checksum(${package})
endif()

if("tgz" IN_LIST kinds)
  set(tree ${work}/tgz)
  stage("" ${tree}/${tgz_folder} Unspecified licence)
  settle(${tree})
  set(package ${binary_dir}/${tgz_folder}.tar.gz)
  write_tarball(${tree} ${tgz_folder} ${package})
  checksum(${package})
endif()

if("deb" IN_LIST kinds)
  if(debian_maintainer STREQUAL "")
    message(FATAL_ERROR
      "The .deb needs a maintainer, as whoever builds it: set DEBFULLNAME to your name "
      "and DEBEMAIL to your e-mail address, as Debian's own tools take them, and "
      "configure again (or set LIST_TRANSFORM_DEBIAN_MAINTAINER to \"Name <address>\").")
  endif()
  # Staged where Debian's tools look for a package's files: its DEBIAN
  # folder in debian/<package>, beside the debian/control that names it.
  set(tree ${work}/deb/debian/${debian_package})
  stage(${tree} /usr Unspecified debian)
  file(MAKE_DIRECTORY ${tree}/DEBIAN)
  file(WRITE ${work}/deb/debian/control
       "Source: ${debian_package}\n\nPackage: ${debian_package}\nArchitecture: any\n")

  # The libraries the program needs, as dpkg-shlibdeps names them.
  execute_process(COMMAND ${dpkg_shlibdeps} -O debian/${debian_package}/usr/bin/list_transform
                  WORKING_DIRECTORY ${work}/deb OUTPUT_VARIABLE substvars
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" found "${substvars}")
  set(depends "${CMAKE_MATCH_1}")

  # Installed-Size as dpkg-gencontrol counts it: each file in KiB, rounded
  # up, and 1 for each folder, whatever the file system says folders take.
  entries(${tree} names)
  set(size 1)
  set(md5sums "")
  foreach(name IN LISTS names)
    if(IS_DIRECTORY ${tree}/${name})
      math(EXPR size "${size} + 1")
    else()
      file(SIZE ${tree}/${name} bytes)
      math(EXPR size "${size} + (${bytes} + 1023) / 1024")
      file(MD5 ${tree}/${name} md5)
      string(APPEND md5sums "${md5}  ${name}\n")
    endif()
  endforeach()

  # The description's lines come as the field's (debian_lines()).
  file(WRITE ${tree}/DEBIAN/control
       "Package: ${debian_package}\n"
       "Version: ${version}\n"
       "Architecture: ${debian_architecture}\n"
       "Maintainer: ${debian_maintainer}\n"
       "Installed-Size: ${size}\n"
       "Depends: ${depends}\n"
       "Section: education\n"
       "Priority: optional\n"
       "Description: ${summary}\n"
       "${debian_description}\n")
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
  settle(${tree})
  set(package ${binary_dir}/${deb_file})
  execute_or_fail(${dpkg_deb} --root-owner-group --build ${tree} ${package} OUTPUT_QUIET)
  checksum(${package})
endif()
