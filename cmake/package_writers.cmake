# What makes each package format of the table in release.cmake:
# write_<name>(package) writes the package's file, the path its row gives,
# and its checksum file beside it, from
# what cmake --install puts in place. Nothing in them depends on who builds
# them or where: every file is staged by cmake --install, given the modes
# u=rwX,go=rX and the time epoch, and archived by tools told the owners
# (root), the order (by name) and the time zone (UTC). They read the
# settings release.cmake hands on (release_<name>), and are run by
# write_packages.cmake; release.cmake includes this file only to see that
# each format has its writer.
include_guard(GLOBAL)

# Installs the components into destdir under prefix, as cmake --install
# does, stripped; the Linux program also loses the sections that stripping
# leaves and nobody running it needs, as Debian's dh_strip has it (.comment
# names the compilers; .note is empty).
function(stage destdir prefix)
  foreach(component IN LISTS ARGN)
    execute_or_fail(${CMAKE_COMMAND} -E env DESTDIR=${destdir} ${CMAKE_COMMAND} --install
                    ${release_binary_dir} --prefix ${prefix} --component ${component} --strip OUTPUT_QUIET)
  endforeach()
  set(program ${destdir}${prefix}/bin/list_transform)
  if(EXISTS ${program})
    execute_or_fail(${release_strip} --remove-section=.comment --remove-section=.note ${program})
  endif()
endfunction()

# The entries of tree, relative to it, in byte order.
function(entries tree out)
  file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes the package's checksum file, and notes the package as made.
function(checksum package)
  write_checksum(${package})
  get_filename_component(file ${package} NAME)
  set_property(GLOBAL APPEND PROPERTY packages_made ${file})
  message(STATUS "Package: ${package}")
endfunction()

# The zip: the Windows program, its read-me and the licence, under one
# folder named as the zip is.
function(write_zip package)
  get_filename_component(folder ${package} NAME)
  string(REGEX REPLACE "\\.zip$" "" folder ${folder})
  set(tree ${work}/zip)
  stage("" ${tree}/${folder} Unspecified)
  settle(${tree})
  entries(${tree} names)
  string(REPLACE ";" "\n" names "${names}")
  file(WRITE ${work}/zip.list "${names}\n")
  file(REMOVE ${package})
  # -X leaves out the owners and the extra time stamps; the DOS times it
  # keeps are local time, hence UTC.
  execute_or_fail(${CMAKE_COMMAND} -E env TZ=UTC ${release_zip} -X -9 -q ${package} -@
                  INPUT_FILE ${work}/zip.list WORKING_DIRECTORY ${tree})
  checksum(${package})
endfunction()

# The .tar.gz: the Linux program, its manual page and the licence, under
# one folder named as the archive is.
function(write_tgz package)
  get_filename_component(folder ${package} NAME)
  string(REGEX REPLACE "\\.tar\\.gz$" "" folder ${folder})
  set(tree ${work}/tgz)
  stage("" ${tree}/${folder} Unspecified licence)
  settle(${tree})
  write_tarball(${tree} ${folder} ${package})
  checksum(${package})
endfunction()

# The .deb, as Debian's own tools would make it.
function(write_deb package)
  # Staged where Debian's tools look for a package's files: its DEBIAN
  # folder in debian/<package>, beside the debian/control that names it.
  set(tree ${work}/deb/debian/${release_debian_package})
  stage(${tree} /usr Unspecified debian)
  file(MAKE_DIRECTORY ${tree}/DEBIAN)
  file(WRITE ${work}/deb/debian/control
       "Source: ${release_debian_package}\n\nPackage: ${release_debian_package}\nArchitecture: any\n")

  # The libraries the program needs, as dpkg-shlibdeps names them.
  execute_process(COMMAND ${release_dpkg_shlibdeps} -O debian/${release_debian_package}/usr/bin/list_transform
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
       "Package: ${release_debian_package}\n"
       "Version: ${release_version}\n"
       "Architecture: ${release_debian_architecture}\n"
       "Maintainer: ${release_maintainer}\n"
       "Installed-Size: ${size}\n"
       "Depends: ${depends}\n"
       "Section: education\n"
       "Priority: optional\n"
       "Description: ${release_summary}\n"
       "${release_debian_description}\n")
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")
  settle(${tree})
  execute_or_fail(${release_dpkg_deb} --root-owner-group --build ${tree} ${package} OUTPUT_QUIET)
  checksum(${package})
endfunction()

# The .rpm, as rpmbuild makes it from the staged files, for the
# distributions that install RPM packages: the program, the manual page and
# the licence where they put them, its dependencies found by rpm itself
# from the program. rpmbuild is told everything that would vary: no build
# host or time of its own (SOURCE_DATE_EPOCH is both the build time and the
# latest time of a file), root as every file's owner, one compression, no
# build-id links, none of its own post-install steps (the files are
# stripped and compressed already), and no macros from the builder's home.
# Its own scripts take its folders unquoted, so that a folder with a space
# in its path comes apart there: it builds in one of its own under rpm's
# temporary folder, which goes once the package is copied out, and finds
# the staged files by the environment.
function(write_rpm package)
  set(spec ${work}/rpm)
  set(tree ${spec}/staged)
  stage(${tree} /usr Unspecified)
  file(MAKE_DIRECTORY ${tree}/usr/share/licenses/${release_name})
  file(COPY_FILE ${release_source_dir}/LICENSE ${tree}/usr/share/licenses/${release_name}/LICENSE)
  settle(${tree})
  # The summary as a sentence starts, as RPM's tools expect it.
  string(SUBSTRING "${release_summary}" 0 1 first)
  string(SUBSTRING "${release_summary}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(TIMESTAMP date "%a %b %d %Y" UTC) # SOURCE_DATE_EPOCH's day
  # What rpmbuild is to make: the package's header, where its files come
  # from, which they are, and its changelog.
  file(WRITE ${spec}/${release_name}.rpmbuild
       "Name: ${release_name}\n"
       "Version: ${release_version}\n"
       "Release: ${release_rpm_release}\n"
       "Summary: ${first}${rest}\n"
       "License: MIT\n"
       "Group: Development/Languages\n"
       "Packager: ${release_maintainer}\n"
       "\n"
       "%description\n"
       "${release_description}\n"
       "\n"
       "%install\n"
       "cp -pR \"$STAGED/.\" \"$RPM_BUILD_ROOT/\"\n"
       "\n"
       "%files\n"
       "%defattr(-,root,root,-)\n"
       "%{_bindir}/list_transform\n"
       "%{_mandir}/man1/list_transform.1.gz\n"
       "%dir %{_defaultlicensedir}/${release_name}\n"
       "%license %{_defaultlicensedir}/${release_name}/LICENSE\n"
       "\n"
       "%changelog\n"
       "* ${date} ${release_maintainer} - ${release_version}-${release_rpm_release}\n"
       "- Release ${release_version}.\n")
  execute_process(COMMAND ${release_rpmbuild} --eval %{_tmppath} OUTPUT_VARIABLE temporary
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND mktemp -d ${temporary}/${release_name}-rpmbuild.XXXXXX
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${spec} TZ=UTC LC_ALL=C STAGED=${tree}
                          ${release_rpmbuild} -bb --quiet --define "_topdir ${top}"
                          --define "_buildhost reproducible"
                          --define "use_source_date_epoch_as_buildtime 1"
                          --define "clamp_mtime_to_source_date_epoch 1"
                          --define "_binary_payload w9.gzdio" --define "_build_id_links none"
                          --define "debug_package %{nil}" --define "__os_install_post %{nil}"
                          ${spec}/${release_name}.rpmbuild
                  RESULT_VARIABLE failed OUTPUT_QUIET)
  get_filename_component(file ${package} NAME)
  file(GLOB made ${top}/RPMS/*/${file})
  if(NOT failed AND made)
    file(COPY_FILE ${made} ${package})
  endif()
  file(REMOVE_RECURSE ${top})
  if(failed OR NOT made)
    message(FATAL_ERROR "rpmbuild made no ${file}: ${failed}")
  endif()
  checksum(${package})
endfunction()
