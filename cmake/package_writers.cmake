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
  set(rpm_folder ${work}/rpm)
  set(tree ${rpm_folder}/staged)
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
  file(WRITE ${rpm_folder}/${release_name}.rpmbuild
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
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${rpm_folder} TZ=UTC LC_ALL=C STAGED=${tree}
                          ${release_rpmbuild} -bb --quiet --define "_topdir ${top}"
                          --define "_buildhost reproducible"
                          --define "use_source_date_epoch_as_buildtime 1"
                          --define "clamp_mtime_to_source_date_epoch 1"
                          --define "_binary_payload w9.gzdio" --define "_build_id_links none"
                          --define "debug_package %{nil}" --define "__os_install_post %{nil}"
                          ${rpm_folder}/${release_name}.rpmbuild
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

# Sets out to text as an XML attribute's value holds it.
function(xml_escaped out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The .msi, the Windows Installer package, from the files the ZIP holds, as
# wixl builds it from msi.wxs.in. Its codes are made from what they name,
# never at random: the upgrade code from the Windows it is for, the
# product code from that and the version, each component's from its file,
# and the package code from everything the package holds. wixl takes no
# SOURCE_DATE_EPOCH and makes a package code of its own: it runs at that
# time, under faketime, in UTC, as the cabinet keeps local times, and
# msibuild then sets the package code.
function(write_msi package)
  set(tree ${work}/msi)
  stage("" ${tree} Unspecified)
  settle(${tree})
  # wixl's name for the processor, and Windows Installer's.
  if(release_package_system STREQUAL "win64")
    set(architecture x64)
    set(platform x64)
    set(program_files ProgramFiles64Folder)
    set(win64 " Win64=\"yes\"")
  else()
    set(architecture x86)
    set(platform Intel)
    set(program_files ProgramFilesFolder)
    set(win64 "")
  endif()
  set(namespace fe2a5ef7-26f6-44dc-b28d-1cc13d8024e1) # this project's, made once
  string(UUID upgrade_code NAMESPACE ${namespace} NAME "upgrade ${release_package_system}"
         TYPE SHA1 UPPER)
  string(UUID product_code NAMESPACE ${namespace}
         NAME "product ${release_version} ${release_package_system}" TYPE SHA1 UPPER)
  # Who publishes it, and how to reach them, from "Name <address>".
  string(REGEX REPLACE " *<.*$" "" publisher_name "${release_maintainer}")
  xml_escaped(publisher "${publisher_name}")
  xml_escaped(contact "${release_maintainer}")
  xml_escaped(summary "${release_summary}")

  # A component for each file, its Id made of the name's letters; the
  # program's with its Start-menu entry.
  entries(${tree} names)
  set(components "")
  set(component_refs "")
  set(contents "")
  foreach(entry IN LISTS names)
    string(MAKE_C_IDENTIFIER "${entry}" id)
    string(UUID guid NAMESPACE ${namespace} NAME "component ${entry} ${release_package_system}"
           TYPE SHA1 UPPER)
    set(shortcut "")
    if(entry STREQUAL "list_transform.exe")
      set(shortcut "\n            <Shortcut Id=\"start_menu\" Directory=\"ProgramMenuFolder\" Name=\"${release_name}\" Description=\"${summary}\" Target=\"[#${id}]\" WorkingDirectory=\"INSTALLDIR\"/>")
    endif()
    string(APPEND components
           "          <Component Id=\"${id}\" Guid=\"${guid}\"${win64}>\n"
           "            <File Id=\"${id}\" Name=\"${entry}\" Source=\"${entry}\" KeyPath=\"yes\"/>${shortcut}\n"
           "          </Component>\n")
    string(APPEND component_refs "      <ComponentRef Id=\"${id}\"/>\n")
    file(SHA256 ${tree}/${entry} hash)
    string(APPEND contents "${hash}  ${entry}\n")
  endforeach()
  set(source ${work}/msi.wxs)
  configure_file(${release_source_dir}/cmake/msi.wxs.in ${source} @ONLY)
  file(READ ${source} text)
  string(SHA256 hash "${text}${contents}")
  string(UUID package_code NAMESPACE ${namespace} NAME "package ${hash}" TYPE SHA1 UPPER)

  string(TIMESTAMP time "%Y-%m-%d %H:%M:%S" UTC) # SOURCE_DATE_EPOCH's
  # An attribute wixl does not know is a warning, fatal here. The time
  # given as libfaketime takes it (-f), not converted by faketime against
  # the clock it sees: under another faketime, as tests/reproducible.sh
  # runs a build, that clock is already moved.
  set(at_the_time ${CMAKE_COMMAND} -E env TZ=UTC G_DEBUG=fatal-warnings ${release_faketime} -f ${time})
  file(REMOVE ${package})
  execute_or_fail(${at_the_time} ${release_wixl} --arch ${architecture} --output ${package} ${source}
                  WORKING_DIRECTORY ${tree})
  # The manifest a user copies beside the program, as README.txt tells,
  # goes with it (msidbRemoveFileInstallModeOnRemove), which wixl cannot
  # say.
  execute_or_fail(${at_the_time} ${release_msibuild} ${package} -q
                  "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode) VALUES ('copied_manifest', 'list_transform_exe', 'list_transform.exe.manifest', 'INSTALLDIR', 2)")
  # Its summary as wixl wrote it, but for the package code.
  execute_process(COMMAND ${at_the_time} ${release_msibuild} ${package} -s "${release_summary}"
                          "${publisher_name}" "${platform};1033" "{${package_code}}"
                  COMMAND_ERROR_IS_FATAL ANY)
  checksum(${package})
endfunction()
