# Run by cpack after it has installed and stripped the programs, before it packs them: removes the
# .comment section (the compilers' version strings), as Debian's own packaging does.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program ${programs})
  execute_process(COMMAND objcopy --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
