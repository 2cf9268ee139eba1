# What the scripts that write the packages and the source release share:
# files given the same modes and time whatever the umask and the clock, and
# archives written by tools told the owners (root) and the order (by name).
# The including script has included the settings that release.cmake hands
# on (release_epoch, release_tar, release_gzip, ...).

# Stops with an error that names any setting (release_<name>) that text,
# read from where, reads and release.cmake does not hand on: left out, it
# would be empty without a word.
function(check_text_handed_on where text)
  string(REGEX MATCHALL "\\$\\{release_[a-z_]+\\}" used "${text}")
  foreach(setting IN LISTS used)
    string(REGEX REPLACE "^\\$\\{(.*)\\}$" "\\1" setting "${setting}")
    if(NOT DEFINED ${setting})
      message(FATAL_ERROR "${where} reads ${setting}, which release.cmake does not hand on: "
                          "add it to the settings there (hand_on(), or the WITH of its row).")
    endif()
  endforeach()
endfunction()
# The same for this file, the including script and the files given.
function(check_handed_on)
  foreach(script IN ITEMS ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ${CMAKE_SCRIPT_MODE_FILE} ${ARGN})
    file(READ ${script} text)
    check_text_handed_on(${script} "${text}")
  endforeach()
endfunction()

# Runs the commands given, as execute_process() does; one that fails ends
# the script.
function(execute_or_fail)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Every file and folder in tree with the modes u=rwX,go=rX and the time
# epoch.
function(settle tree)
  execute_or_fail(chmod -R u=rwX,go=rX ${tree})
  execute_or_fail(find ${tree} -exec touch -h -d @${release_epoch} {} +)
endfunction()

# Writes tarball, a .tar.gz of the folder folder in tree.
function(write_tarball tree folder tarball)
  execute_or_fail(${release_tar} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                  --mtime=@${release_epoch} --directory=${tree} ${folder}
                  COMMAND ${release_gzip} -9n OUTPUT_FILE ${tarball})
endfunction()

# Writes the SHA-256 checksum file beside file, as sha256sum -c reads it.
function(write_checksum file)
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  file(WRITE ${file}.sha256 "${hash}  ${name}\n")
endfunction()
