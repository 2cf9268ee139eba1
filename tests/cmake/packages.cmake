# The packages proved as a user would use them, once the packages target
# has made them in the build folder: each check that a format of the table
# in release.cmake names is package_check_<check>, given the package's
# file. The .tar.gz, the .deb and the .rpm on Linux, the .deb also by
# lintian and the .rpm by rpmlint; the ZIP under Wine.
include(${PROJECT_SOURCE_DIR}/cmake/release.cmake)
suite_tool(LINTIAN lintian lintian)
suite_tool(RPMLINT rpmlint rpmlint)
suite_tool(RPM rpm rpm)
set(package_test sh ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh)

function(package_check_zip package)
  suite_test(NAME package_zip NEEDS wine CMAKE_OBJDUMP
             COMMAND ${package_test} zip ${package} ${expected} ${CMAKE_OBJDUMP}
                     ${CMAKE_CROSSCOMPILING_EMULATOR}
             PROPERTIES ${wine_properties})
endfunction()

function(package_check_tgz package)
  suite_test(NAME package_tgz NEEDS programs COMMAND ${package_test} tgz ${package} ${expected})
endfunction()

function(package_check_deb package)
  suite_test(NAME package_deb NEEDS programs COMMAND ${package_test} deb ${package} ${expected})
endfunction()

# Debian's own checks of the .deb: nothing above info may be found.
function(package_check_lintian package)
  suite_test(NAME package_lintian NEEDS LINTIAN
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/lintian_test.sh ${LINTIAN} ${package})
endfunction()

function(package_check_rpm package)
  suite_test(NAME package_rpm NEEDS programs RPM
             COMMAND ${package_test} rpm ${package} ${expected} ${RPM}
             PROPERTIES SKIP_REGULAR_EXPRESSION "(^|\n)not run: ")
endfunction()

# The RPM world's own checks of the .rpm: no error may be found.
function(package_check_rpmlint package)
  suite_test(NAME package_rpmlint NEEDS RPMLINT
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/rpmlint_test.sh ${RPMLINT} ${RPMBUILD} ${package})
endfunction()

# Each format's checks, from the table: each a function that adds the
# test package_<check>, here or left out saying why.
foreach(kind IN LISTS package_kinds)
  foreach(check IN LISTS package_checks_${kind})
    if(NOT COMMAND package_check_${check})
      message(FATAL_ERROR "The package format ${kind} names the check ${check}, which has no "
                          "test: define package_check_${check}() in ${CMAKE_CURRENT_LIST_FILE}, "
                          "beside the others, above the loop that calls them.")
    endif()
    cmake_language(CALL package_check_${check} ${package_file_${kind}})
    if(NOT TEST package_${check})
      message(FATAL_ERROR "The package format ${kind} names the check ${check}, but "
                          "package_check_${check}() adds no test package_${check}.")
    endif()
  endforeach()
endforeach()
# The checks of a format this build cannot make are left out, saying why.
foreach(kind IN LISTS package_left_out)
  foreach(check IN LISTS package_checks_${kind})
    suite_left_out(package_${check} "the .${kind} is not made: it ${package_why_${kind}}")
  endforeach()
endforeach()
