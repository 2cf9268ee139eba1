# The time of what the build makes comes from SOURCE_DATE_EPOCH only as a
# number of seconds: any other value stops configure with a message rather
# than date a .deb 1969 or some other time. A value that is a number
# configures. A copy of the files without git, whose file SOURCE_DATE_EPOCH
# still holds git archive's placeholder, has no time: it configures, saying
# so in a warning.
# Usage: cmake -D source=... -D scratch=... -D generator=... -D compiler=...
#              -P source_date_test.cmake
cmake_minimum_required(VERSION 3.25)

set(failed FALSE)
set(configure ${CMAKE_COMMAND} -S ${source} -B ${scratch} -G ${generator}
    -DCMAKE_CXX_COMPILER=${compiler} -DBUILD_TESTING=OFF)
# SOURCE_DATE_EPOCH | configure must succeed
foreach(row IN ITEMS "1700000000|yes" "-86400|no" "1e9|no" "12abc|no" "+5|no")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 value)
  list(GET row 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${value} ${configure}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(expected AND NOT status EQUAL 0)
    message(SEND_ERROR "SOURCE_DATE_EPOCH=${value}: configure failed:\n${errors}")
    set(failed TRUE)
  elseif(NOT expected AND (status EQUAL 0 OR NOT errors MATCHES "is not a number of seconds"))
    message(SEND_ERROR "SOURCE_DATE_EPOCH=${value}: configure did not stop saying why")
    set(failed TRUE)
  endif()
endforeach()

file(REMOVE_RECURSE ${scratch}-copy)
# The source folder's files, but git's and any build folder inside it: this
# one's, whatever its name, and the presets' build/.
file(GLOB entries LIST_DIRECTORIES true ${source}/*)
foreach(entry IN LISTS entries)
  cmake_path(IS_PREFIX entry ${scratch} NORMALIZE holds_scratch)
  if(NOT holds_scratch AND NOT entry MATCHES "/(\\.git|build)$" AND NOT EXISTS ${entry}/CMakeCache.txt)
    file(COPY ${entry} DESTINATION ${scratch}-copy)
  endif()
endforeach()
file(WRITE ${scratch}-copy/SOURCE_DATE_EPOCH "$Format:%ct$\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH ${CMAKE_COMMAND}
                        -S ${scratch}-copy -B ${scratch}-copy/build -G ${generator}
                        -DCMAKE_CXX_COMPILER=${compiler} -DBUILD_TESTING=OFF
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors MATCHES "No time for the build")
  message(SEND_ERROR "a copy without git, the placeholder in its SOURCE_DATE_EPOCH: "
                     "configure did not go on with a warning (${status}):\n${errors}")
  set(failed TRUE)
endif()
file(REMOVE_RECURSE ${scratch}-copy)

if(NOT failed)
  message(STATUS "SOURCE_DATE_EPOCH taken only as a number of seconds, and none from a placeholder")
endif()
