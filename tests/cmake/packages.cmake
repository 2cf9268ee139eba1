# The packages proved as a user would use them, once the packages target
# has made them in the build folder (release.cmake names each): the
# .tar.gz and the .deb on Linux, the .deb also by lintian; the ZIP under
# Wine.
include(${PROJECT_SOURCE_DIR}/cmake/release.cmake)
suite_tool(LINTIAN lintian lintian)
set(package_test sh ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh)
foreach(package IN LISTS package_files)
  if(package MATCHES "\\.zip$")
    suite_test(NAME package_zip NEEDS wine CMAKE_OBJDUMP
               COMMAND ${package_test} zip ${package} ${expected} ${CMAKE_OBJDUMP}
                       ${CMAKE_CROSSCOMPILING_EMULATOR}
               PROPERTIES ${wine_properties})
  elseif(package MATCHES "\\.tar\\.gz$")
    suite_test(NAME package_tgz NEEDS programs
               COMMAND ${package_test} tgz ${package} ${expected})
  elseif(package MATCHES "\\.deb$")
    suite_test(NAME package_deb NEEDS programs
               COMMAND ${package_test} deb ${package} ${expected})
    # Debian's own checks of the .deb: nothing above info may be found.
    suite_test(NAME package_lintian NEEDS LINTIAN
               COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/lintian_test.sh ${LINTIAN} ${package})
  endif()
endforeach()
# A Linux build without dpkg's tools makes no .deb (release.cmake).
if(NOT WIN32 AND NOT "deb" IN_LIST package_kinds)
  set(why "the .deb is not made: needs dpkg, dpkg-deb and dpkg-shlibdeps (Debian package dpkg-dev)")
  suite_left_out(package_deb "${why}")
  suite_left_out(package_lintian "${why}")
endif()
