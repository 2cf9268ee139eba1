# What this build can run, worked out once, and suite_test(), which adds a
# test only where all it needs is here. A test left out is still told of:
# configure lists it once, with the first thing missing (and the Debian
# package that has it), and CTest reports it as not run, saying the same.
# What a test can need:
# - programs: the build's programs run here, natively or through the
#   emulator that a cross build names (CMAKE_CROSSCOMPILING_EMULATOR);
# - native: they run natively, not through an emulator;
# - wine: they are Windows programs, run under Wine (tools/wine-run);
# - unsanitized: a build without the sanitizers, which keep their own books
#   and change what the program links;
# - gnu_or_clang: GCC or Clang builds it;
# - hardening: LIST_TRANSFORM_HARDENING is on;
# - a tool found by suite_tool(), by its variable (VALGRIND, ...).
include_guard(GLOBAL)

set(suite_met_programs FALSE)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  set(suite_met_programs TRUE)
endif()
set(suite_why_programs "the build's programs cannot run here: a cross build that names no emulator (CMAKE_CROSSCOMPILING_EMULATOR)")
set(suite_met_native FALSE)
if(NOT CMAKE_CROSSCOMPILING)
  set(suite_met_native TRUE)
endif()
set(suite_why_native "needs the build's programs to run natively, as a cross build's do not")
set(suite_met_wine FALSE)
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(suite_met_wine TRUE)
endif()
set(suite_why_wine "needs the Windows programs run under Wine, as the windows presets run them")
set(suite_met_unsanitized TRUE)
if(CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(suite_met_unsanitized FALSE)
endif()
set(suite_why_unsanitized "not beside the sanitizers, which change how the program links and keep their own books of memory")
set(suite_met_gnu_or_clang FALSE)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(suite_met_gnu_or_clang TRUE)
endif()
set(suite_why_gnu_or_clang "needs GCC or Clang, not ${CMAKE_CXX_COMPILER_ID}")
set(suite_met_hardening ${LIST_TRANSFORM_HARDENING})
set(suite_why_hardening "LIST_TRANSFORM_HARDENING is off")

# Finds a program a test needs, as the variable given, and says which
# Debian package has it.
function(suite_tool variable program package)
  find_program(${variable} ${program})
  set_property(GLOBAL PROPERTY suite_package_${variable} "${program} (Debian package ${package})")
endfunction()

# Sets out to why a test is left out that needs what is given, or to "" if
# it has it all.
function(suite_missing out)
  foreach(need IN LISTS ARGN)
    get_property(tool GLOBAL PROPERTY suite_package_${need})
    if(tool)
      if(NOT ${need})
        set(${out} "needs ${tool}" PARENT_SCOPE)
        return()
      endif()
    elseif(NOT DEFINED suite_met_${need})
      message(FATAL_ERROR "suite_test: no such need: ${need}")
    elseif(NOT suite_met_${need})
      set(${out} "${suite_why_${need}}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Leaves the test named out, saying why, as not run; labels given stay its
# own, so that ctest -L finds it.
function(suite_left_out name why)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "not run: ${why}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^not run: " ${ARGN})
  suite_tell_left_out(${name} "${why}")
endfunction()

# Tells configure's list of what is left out of tests that are there all the
# same and skip themselves when they run, as GoogleTest's cases do.
function(suite_tell_left_out names why)
  set_property(GLOBAL APPEND PROPERTY suite_left_out_reasons "${why}")
  set_property(GLOBAL APPEND PROPERTY "suite_left_out:${why}" ${names})
endfunction()

# suite_test(NAME name [NEEDS need...] COMMAND command... [PROPERTIES ...])
# Adds the test where it has all it needs, with the properties given;
# leaves it out otherwise.
function(suite_test)
  cmake_parse_arguments(PARSE_ARGV 0 test "" NAME "NEEDS;COMMAND;PROPERTIES")
  suite_missing(why ${test_NEEDS})
  if(why STREQUAL "")
    add_test(NAME ${test_NAME} COMMAND ${test_COMMAND})
    if(test_PROPERTIES)
      set_tests_properties(${test_NAME} PROPERTIES ${test_PROPERTIES})
    endif()
  else()
    cmake_parse_arguments(properties "" LABELS "" ${test_PROPERTIES})
    if(properties_LABELS)
      suite_left_out(${test_NAME} "${why}" LABELS ${properties_LABELS})
    else()
      suite_left_out(${test_NAME} "${why}")
    endif()
  endif()
endfunction()

# suite_gtest(TARGET target [NEEDS need...] [PROPERTIES ...]): the tests of
# a GoogleTest program, listed by running it when CTest starts, where the
# build's programs run: never at build time, which a cross build with no
# emulator cannot do.
function(suite_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 suite "" TARGET "NEEDS;PROPERTIES")
  suite_missing(why programs ${suite_NEEDS})
  if(why STREQUAL "")
    gtest_discover_tests(${suite_TARGET} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${suite_PROPERTIES})
  else()
    suite_left_out(${suite_TARGET} "${why}")
  endif()
endfunction()

# Says once, at the end of configure, what this build leaves out and why.
function(suite_say_what_is_left_out)
  get_property(reasons GLOBAL PROPERTY suite_left_out_reasons)
  if(NOT reasons)
    return()
  endif()
  list(REMOVE_DUPLICATES reasons)
  set(text "Tests left out of this build, reported by CTest as not run:")
  foreach(why IN LISTS reasons)
    get_property(names GLOBAL PROPERTY "suite_left_out:${why}")
    list(JOIN names ", " names)
    string(APPEND text "\n   ${names}: ${why}")
  endforeach()
  message(STATUS "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL suite_say_what_is_left_out)
