# What the scripts that write the packages and the source release share:
# files given the same modes and time whatever the umask and the clock, and
# archives written by tools told the owners (root) and the order (by name).
# The including script sets epoch, tar and gzip (from its settings).

# Runs the commands given, as execute_process() does; one that fails ends
# the script.
function(execute_or_fail)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Every file and folder in tree with the modes u=rwX,go=rX and the time
# epoch.
function(settle tree)
  execute_or_fail(chmod -R u=rwX,go=rX ${tree})
  execute_or_fail(find ${tree} -exec touch -h -d @${epoch} {} +)
endfunction()

# Writes tarball, a .tar.gz of the folder folder in tree.
function(write_tarball tree folder tarball)
  execute_or_fail(${tar} --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                  --mtime=@${epoch} --directory=${tree} ${folder}
                  COMMAND ${gzip} -9n OUTPUT_FILE ${tarball})
endfunction()

# Writes the SHA-256 checksum file beside file, as sha256sum -c reads it.
function(write_checksum file)
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  file(WRITE ${file}.sha256 "${hash}  ${name}\n")
endfunction()
