# Code health checks on the project's own files, run as tests labelled lint
# where the tools are installed. clang-format checks every source;
# clang-tidy and cppcheck read the compile database, so they check what this
# build compiles. Included once every target is known.
suite_tool(CLANG_FORMAT clang-format clang-format)
suite_tool(CLANG_TIDY clang-tidy clang-tidy)
suite_tool(CPPCHECK cppcheck cppcheck)
suite_tool(SHELLCHECK shellcheck shellcheck)
suite_tool(GROFF groff groff-base)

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
# The sources this build compiles, found from its targets, every one of
# which is known by now: only those are in its compile database, which
# clang-tidy and cppcheck read. A source for another platform is left to
# that platform's build.
function(compiled_sources dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<|-NOTFOUND$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
        list(APPEND found ${source})
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    compiled_sources(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
compiled_sources(${PROJECT_SOURCE_DIR} compiled)
set(own_cpp)
foreach(file IN LISTS own_sources)
  if(file MATCHES "\\.cpp$" AND file IN_LIST compiled)
    list(APPEND own_cpp ${file})
  endif()
endforeach()

# What the build compiles of its own, checked against that list.
list(JOIN own_cpp "\n" own_cpp_lines)
file(WRITE ${PROJECT_BINARY_DIR}/linted_sources.txt "${own_cpp_lines}\n")
suite_test(NAME lint_coverage
           COMMAND ${CMAKE_COMMAND} -D database=${PROJECT_BINARY_DIR}/compile_commands.json
                   -D source=${PROJECT_SOURCE_DIR} -D checked=${PROJECT_BINARY_DIR}/linted_sources.txt
                   -P ${PROJECT_SOURCE_DIR}/tests/lint_coverage_test.cmake
           PROPERTIES LABELS lint)

suite_test(NAME clang_format NEEDS CLANG_FORMAT
           COMMAND ${CLANG_FORMAT} --dry-run --Werror ${own_sources}
           PROPERTIES LABELS lint WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
# clang-tidy takes a minute and more over a large test source on two busy
# cores: its time proves nothing, and is not held to the default timeout.
foreach(file IN LISTS own_cpp)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
  suite_test(NAME clang_tidy:${name} NEEDS CLANG_TIDY
             COMMAND ${CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet ${file}
             PROPERTIES LABELS lint TIMEOUT 900)
endforeach()
suite_test(NAME cppcheck NEEDS CPPCHECK
           COMMAND ${CPPCHECK} --std=c++20 --enable=warning,style,performance,portability
                   --library=googletest --library=posix --inline-suppr --error-exitcode=1 --quiet
                   -I ${PROJECT_SOURCE_DIR}/src -I ${PROJECT_SOURCE_DIR}/tests/support
                   --suppress=missingIncludeSystem
                   # cppcheck 2.11 and later say where they cut their analysis short.
                   --suppress=normalCheckLevelMaxBranches
                   # Test cases' members are read through GetParam(), which it does not follow.
                   --suppress=unusedStructMember:${PROJECT_SOURCE_DIR}/tests/*
                   ${own_cpp}
           PROPERTIES LABELS lint)

# The shell scripts, by shellcheck.
file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.sh
     ${PROJECT_SOURCE_DIR}/tests/support/*.sh)
suite_test(NAME shellcheck NEEDS SHELLCHECK
           COMMAND ${SHELLCHECK} -x ${scripts} tools/wine-run .ci/run
           PROPERTIES LABELS lint WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})

# The manual page renders without a warning, as man(1) renders it: through
# preconv (-k), for it is UTF-8, on a UTF-8 terminal and, its letters
# outside ASCII spelt otherwise, on one that shows ASCII alone (the C
# locale). On standard input, as man gives it: preconv writes a file's name
# into what troff reads, and troff takes a name in Cyrillic letters for
# characters it does not know.
if(NOT WIN32)
  suite_test(NAME man_page NEEDS GROFF
             COMMAND sh -c [[for device in utf8 ascii; do out=$("$0" -k -T$device -man -ww -z <"$1" 2>&1) && [ -z "$out" ] || { echo "-T$device: $out"; exit 1; }; done]]
                     ${GROFF} ${PROJECT_BINARY_DIR}/list_transform.1
             PROPERTIES LABELS lint)
endif()
