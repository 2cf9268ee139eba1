# The time that every time stamp in what the build makes is set to, so that
# two builds of one commit come out the same bit for bit:
# - SOURCE_DATE_EPOCH, where the caller sets it;
# - else the last commit's time, where the source folder is a git checkout
#   of its own (never that of a repository that merely holds it), read again
#   whenever the checkout moves to another commit;
# - else the time that the file SOURCE_DATE_EPOCH carries: its commit's,
#   written there by git archive, as a forge makes a tag's tarball
#   (export-subst, .gitattributes), or by the source release (see
#   release.cmake); in a checkout it holds git's placeholder instead;
# - else the time of this configure, said in a warning.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)
set(source_date_file ${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH)

set(source_date_epoch "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(source_date_from "SOURCE_DATE_EPOCH")
endif()
if(source_date_epoch STREQUAL "" AND GIT_FOUND)
  # Whoever owns the checkout, its commit's time may be read.
  set(git ${GIT_EXECUTABLE} -c safe.directory=${PROJECT_SOURCE_DIR} -C ${PROJECT_SOURCE_DIR})
  execute_process(COMMAND ${git} rev-parse --show-toplevel --absolute-git-dir
                  OUTPUT_VARIABLE git_folders OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE not_git ERROR_QUIET)
  if(NOT not_git)
    string(REPLACE "\n" ";" git_folders "${git_folders}")
    list(GET git_folders 0 git_top)
    list(GET git_folders 1 git_dir)
    file(REAL_PATH ${PROJECT_SOURCE_DIR} source_dir)
    file(REAL_PATH ${git_top} git_top)
  endif()
  if(NOT not_git AND git_top STREQUAL source_dir)
    execute_process(COMMAND ${git} log -1 --format=%ct
                    OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    set(source_date_from "the last commit")
    # A commit, a checkout or a reset writes to HEAD's log: the build then
    # configures again and takes the new time.
    foreach(file IN ITEMS HEAD logs/HEAD)
      if(EXISTS ${git_dir}/${file})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/${file})
      endif()
    endforeach()
  endif()
endif()
if(source_date_epoch STREQUAL "" AND EXISTS ${source_date_file})
  file(STRINGS ${source_date_file} carried LIMIT_COUNT 1)
  if(NOT carried MATCHES "^[$]Format:")
    set(source_date_epoch "${carried}")
    set(source_date_from "${source_date_file}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_date_file})
endif()
if(source_date_epoch STREQUAL "")
  string(TIMESTAMP source_date_epoch "%s" UTC)
  if(NOT GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    set(why "${PROJECT_SOURCE_DIR} is a git checkout, but git is not installed (Debian package git)")
  else()
    set(why "${PROJECT_SOURCE_DIR} is not a git checkout with a commit")
  endif()
  message(WARNING "No time for the build to put in what it makes: SOURCE_DATE_EPOCH is not "
                  "set, ${why}, and its file SOURCE_DATE_EPOCH carries none, as a source "
                  "release or a git archive of a commit does. This configure's time is used, "
                  "and packages built again will differ.")
  set(source_date_from "this configure")
elseif(NOT source_date_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The time from ${source_date_from} is not a number of seconds: "
                      "\"${source_date_epoch}\"")
endif()

# For string(TIMESTAMP) in this run.
set(ENV{SOURCE_DATE_EPOCH} "${source_date_epoch}")
# The linker writes a time stamp into a Windows program, this one instead of
# the time it links.
if(WIN32 AND NOT MSVC)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch})
endif()
