# The tools the build runs to make what it ships, found once: git for the
# time stamps and the source release, tar, gzip and zip for the archives,
# dpkg's own for the .deb, rpm's for the .rpm, wixl and msibuild (msitools)
# for the .msi, with faketime, which gives wixl the release's time.
include_guard(GLOBAL)

find_package(Git QUIET)
find_program(TAR tar)
find_program(GZIP gzip)
find_program(ZIP zip)
find_program(DPKG dpkg)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(RPM rpm)
find_program(RPMBUILD rpmbuild)
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
find_program(FAKETIME faketime)

# Adds the target given, which writes file.gz beside file, gzipped as Debian
# policy asks of manual pages and changelogs (best compression, no name or
# time in it), where gzip is at hand. out names what is to be installed:
# file.gz, or file itself.
function(gzip_file target file out)
  if(GZIP)
    add_custom_command(OUTPUT ${file}.gz COMMAND ${GZIP} -9nkf ${file} DEPENDS ${file} VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${file}.gz)
    set(${out} ${file}.gz PARENT_SCOPE)
  else()
    set(${out} ${file} PARENT_SCOPE)
  endif()
endfunction()
