# Run by cpack on the files it has staged for a package, before it packs
# them: the Linux program loses the sections that stripping leaves and that
# no one running it needs (.comment names the compilers; .note is empty),
# as Debian's own dh_strip does.
if(strip)
  file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/list_transform")
  list(FILTER programs INCLUDE REGEX "/bin/list_transform$")
  foreach(program IN LISTS programs)
    execute_process(COMMAND ${strip} --remove-section=.comment --remove-section=.note ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
