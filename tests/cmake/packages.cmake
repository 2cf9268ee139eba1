# The packages proved as a user would use them, once the packages target
# has made them in the build folder: each check that a format of the table
# in release.cmake names is a test, package_<check>, given the package's
# file. The .tar.gz, the .deb and the .rpm on Linux, the .deb also by
# lintian and the .rpm by rpmlint; the ZIP under Wine. A check that needs
# only the programs is a mode of package_test.sh of its name; one that
# needs more is package_check_<check>, below.
include(${PROJECT_SOURCE_DIR}/cmake/release.cmake)
suite_tool(LINTIAN lintian lintian)
suite_tool(RPMLINT rpmlint rpmlint)
suite_tool(RPM rpm rpm)
set(package_test_script ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh)
set(package_test sh ${package_test_script})
file(READ ${package_test_script} package_test_modes)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${package_test_script})

function(package_check_zip package)
  suite_test(NAME package_zip NEEDS wine CMAKE_OBJDUMP
             COMMAND ${package_test} zip ${package} ${expected} ${CMAKE_OBJDUMP}
                     ${CMAKE_CROSSCOMPILING_EMULATOR}
             PROPERTIES ${wine_properties})
endfunction()

# The .msi under Wine, in a prefix of the test's own, against the ZIP of
# the same build.
suite_tool(MSIINFO msiinfo msitools)
suite_tool(MSIBUILD msibuild msitools)
function(package_check_msi package)
  suite_test(NAME package_msi NEEDS wine MSIINFO MSIBUILD
             COMMAND ${package_test} msi ${package} ${expected} ${package_file_zip} ${wine_loader}
                     ${wine_run})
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

# Each format's checks, from the table: each a test package_<check>, here
# or left out saying why.
foreach(kind IN LISTS package_kinds)
  foreach(check IN LISTS package_checks_${kind})
    if(COMMAND package_check_${check})
      cmake_language(CALL package_check_${check} ${package_file_${kind}})
    elseif(package_test_modes MATCHES "\n${check}\\)\n")
      suite_test(NAME package_${check} NEEDS programs
                 COMMAND ${package_test} ${check} ${package_file_${kind}} ${expected})
    else()
      message(FATAL_ERROR "The package format ${kind} names the check ${check}, which has no "
                          "test: add the mode ${check} to tests/package_test.sh, or define "
                          "package_check_${check}() in ${CMAKE_CURRENT_LIST_FILE}, beside the "
                          "others, above the loop that calls them.")
    endif()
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
