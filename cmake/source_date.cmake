# The time that every time stamp in what the build makes is set to, so that
# two builds of one commit come out the same bit for bit: SOURCE_DATE_EPOCH
# where the caller sets it, else the last commit's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed OR NOT source_date_epoch MATCHES "^[0-9]+$")
    message(STATUS "Neither SOURCE_DATE_EPOCH nor git gives a time: the packages carry the build's")
    set(source_date_epoch "")
  endif()
endif()
if(source_date_epoch)
  # For string(TIMESTAMP) in this run.
  set(ENV{SOURCE_DATE_EPOCH} "${source_date_epoch}")
  # The linker writes a time stamp into a Windows program, this one
  # instead of the time it links.
  if(WIN32 AND NOT MSVC)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch})
  endif()
endif()
