# Every source of the project's own that the build compiles, as its compile
# database lists them, is one that clang-tidy and cppcheck check: a source
# that the lint set-up misses fails here, rather than going unchecked.
# Usage: cmake -D database=BUILD/compile_commands.json -D source=SOURCE_DIR
#              -D checked=FILE -P lint_coverage_test.cmake
# where FILE lists the checked sources, one a line.
cmake_minimum_required(VERSION 3.25)

# As UTF-8: file(STRINGS) otherwise keeps only runs of ASCII, and cuts a
# path with Cyrillic letters in pieces.
file(STRINGS ${checked} checked_sources ENCODING UTF-8)
file(READ ${database} json)
string(JSON count LENGTH "${json}")
set(unchecked)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    string(JSON directory GET "${json}" ${i} directory)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${directory} NORMALIZE)
    # The project's own folders, not a build folder inside the source tree.
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${source} OUTPUT_VARIABLE relative)
    if(relative MATCHES "^(src|tests|bench)/.*\\.cpp$" AND NOT file IN_LIST checked_sources)
      list(APPEND unchecked ${file})
    endif()
  endforeach()
endif()
if(unchecked)
  list(REMOVE_DUPLICATES unchecked)
  list(JOIN unchecked "\n  " unchecked)
  message(FATAL_ERROR "Compiled, but not checked by clang-tidy and cppcheck:\n  ${unchecked}")
endif()
message(STATUS "Every source of the project's own that the build compiles is checked")
