# Code health checks on the project's own files, run as tests labelled lint
# where the tools are installed. clang-tidy and cppcheck read the compile
# database, so they check what this build compiles.
find_program(CLANG_FORMAT clang-format)
find_program(CLANG_TIDY clang-tidy)
find_program(CPPCHECK cppcheck)

set(lint_dirs src tests)
if(LIST_TRANSFORM_BENCHMARKS)
  list(APPEND lint_dirs bench)
endif()
set(own_sources)
foreach(dir IN LISTS lint_dirs)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
       ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  list(APPEND own_sources ${found})
endforeach()
# Files for another platform are not in this build's compile database.
if(WIN32)
  list(FILTER own_sources EXCLUDE REGEX "/(src/posix/getch|tests/(support_posix|terminal_harness|terminal_test|every_call_test|wrapper))\\.cpp$")
else()
  list(FILTER own_sources EXCLUDE REGEX "/tests/(support_windows|stand_in)\\.(cpp|h)$")
endif()
set(own_cpp ${own_sources})
list(FILTER own_cpp INCLUDE REGEX "\\.cpp$")

if(CLANG_FORMAT)
  add_test(NAME clang_format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${own_sources}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(clang_format PROPERTIES LABELS lint)
endif()
if(CLANG_TIDY)
  foreach(file IN LISTS own_cpp)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
    add_test(NAME clang_tidy:${name} COMMAND ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet ${file})
    set_tests_properties(clang_tidy:${name} PROPERTIES LABELS lint)
  endforeach()
endif()
if(CPPCHECK)
  add_test(NAME cppcheck
           COMMAND ${CPPCHECK} --std=c++20 --enable=warning,style,performance,portability
                   --library=googletest --library=posix --inline-suppr --error-exitcode=1 --quiet -I ${PROJECT_SOURCE_DIR}/src
                   --suppress=missingIncludeSystem
                   # Test cases' members are read through GetParam(), which it does not follow.
                   --suppress=unusedStructMember:${PROJECT_SOURCE_DIR}/tests/*
                   ${own_cpp})
  set_tests_properties(cppcheck PROPERTIES LABELS lint)
endif()

# The shell scripts, by shellcheck.
find_program(SHELLCHECK shellcheck)
if(SHELLCHECK)
  file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.sh)
  add_test(NAME shellcheck
           COMMAND ${SHELLCHECK} -x ${scripts} tools/wine-run .ci/run
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(shellcheck PROPERTIES LABELS lint)
endif()

# The manual page renders without a warning, as man(1) renders it: through
# preconv (-k), for it is UTF-8, on a UTF-8 terminal.
find_program(GROFF groff)
if(GROFF AND NOT WIN32)
  add_test(NAME man_page
           COMMAND sh -c [[out=$("$0" -k -Tutf8 -man -ww -z "$1" 2>&1) && [ -z "$out" ] || { echo "$out"; exit 1; }]]
                   ${GROFF} ${PROJECT_BINARY_DIR}/list_transform.1)
  set_tests_properties(man_page PROPERTIES LABELS lint)
endif()
