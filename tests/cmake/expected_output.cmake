# The program's whole standard output, which every test that compares what
# the program wrote takes from here: each heading as a system's code pages
# turn the Windows-1251 original into bytes, then its listing with a space
# after every value, a line end after the first listing only.
# expected_output() writes it for the tests written in C++ (a header) and in
# sh (a file for each pair of code pages). The tests of to_oem hold the
# headings' bytes as their own cases.

set(listings "0 1 2 3 4 5 6 7 8 9 " "0 1 4 9 16 25 36 49 64 81 ")

# The two headings in hex, for each pair of ANSI and OEM code pages.
# Russian (1251 and 866): the bytes the program is there to write.
set(headings_1251_866
    "88 E1 E5 AE A4 AD EB A9 20 E1 AF A8 E1 AE AA 20 78 31 3A 20"
    "8F E0 A5 AE A1 E0 A0 A7 AE A2 A0 AD AD EB A9 20 E1 AF A8 E1 AE AA 20 78 31 3A 20")
# English (1252 and 437): the bytes read as Latin letters, written in 437,
# with the best fit where 437 has no such letter (E for È, o for õ, ...).
set(headings_1252_437
    "45 A4 6F 8C 84 A1 96 82 20 A4 8B 8A A4 8C 88 20 78 31 3A 20"
    "49 64 86 8C A0 64 85 87 8C 83 85 A1 A1 96 82 20 A4 8B 8A A4 8C 88 20 78 31 3A 20")
# UTF-8: no byte of the headings reads as UTF-8, so each becomes a
# replacement character (EF BF BD), and each heading is cut to its length.
set(headings_utf_8
    "EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD EF BF"
    "EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD EF BF BD")
set(code_pages 1251_866 1252_437 utf_8)

# The output under code_pages, as a C++ string literal's contents (form
# "c") or as the bytes themselves ("bytes"), with line_end after the first
# listing.
function(compose_output code_pages form line_end out)
  set(text "")
  foreach(part IN ITEMS 0 1)
    list(GET headings_${code_pages} ${part} hex)
    string(REPLACE " " ";" hex "${hex}")
    foreach(byte IN LISTS hex)
      if(form STREQUAL "c")
        string(APPEND text "\\x${byte}")
      else()
        math(EXPR code "0x${byte}")
        string(ASCII ${code} char)
        string(APPEND text "${char}")
      endif()
    endforeach()
    if(form STREQUAL "c")
      # A new literal, so that no hex escape runs on into the digits.
      string(APPEND text "\"\n    \"")
    endif()
    list(GET listings ${part} listing)
    string(APPEND text "${listing}")
    if(part EQUAL 0)
      string(APPEND text "${line_end}")
      if(form STREQUAL "c")
        string(APPEND text "\"\n    \"")
      endif()
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes dir/expected_output.h, with the Russian output as a C++ string
# (line end "\n"), and dir/CODE_PAGES.out for each pair of code pages, with
# line_end as the program's C runtime writes it.
function(expected_output dir line_end)
  compose_output(1251_866 c "\\n" text)
  file(CONFIGURE OUTPUT ${dir}/expected_output.h CONTENT "#pragma once

#include <string>

// The program's output with Russian code pages (1251 and 866), with the
// line end LF, as a POSIX system writes it (on Windows it is CR LF); made
// from tests/cmake/expected_output.cmake.
inline const std::string expected_output =
    \"${text}\";
")
  foreach(pages IN LISTS code_pages)
    compose_output(${pages} bytes "${line_end}" bytes)
    file(WRITE ${dir}/${pages}.out "${bytes}")
  endforeach()
endfunction()
