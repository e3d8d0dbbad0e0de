# Manual pages tenlevel(1), tenlevel-cli(1) and tenlevel-sim(1), written at build time by help2man
# from each program's --help, with what --help does not say (settings, exit status, files,
# environment, see also) from man/*.h2m. The window answers --help before Qt starts, so it needs
# no display. Each page lands in build/man/ as NAME.1 (for `man -l`) and NAME.1.gz (installed). Sanitizer builds, which nobody installs, write none.
# Sets TENLEVEL_MAN_PAGES to the gzipped pages.
set(TENLEVEL_MAN_PAGES "")
find_program(TENLEVEL_HELP2MAN help2man)
if(TENLEVEL_SANITIZE)
  return()
endif()
if(NOT TENLEVEL_HELP2MAN)
  message(WARNING "help2man not found (scripts/deps installs it): no manual pages")
  return()
endif()

set(TENLEVEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)

# tenlevel_man_page(PAGE COMMAND SUMMARY [INCLUDE...]): PAGE.1 from `COMMAND --help`, named
# "PAGE - SUMMARY". COMMAND is a target.
function(tenlevel_man_page page command summary)
  set(program $<TARGET_FILE:${command}>)
  set(depends ${command})
  set(includes "")
  foreach(include ${ARGN})
    list(APPEND includes --include=${CMAKE_SOURCE_DIR}/man/${include})
    list(APPEND depends ${CMAKE_SOURCE_DIR}/man/${include})
  endforeach()
  set(out ${TENLEVEL_MAN_DIR}/${page}.1)
  # The C.UTF-8 locale keeps the Chinese in the help texts; gzip -n leaves out the time stamp so
  # that the same page gives the same bytes.
  add_custom_command(OUTPUT ${out} ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TENLEVEL_MAN_DIR}
    COMMAND ${TENLEVEL_HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --name=${summary}
            "--version-string=${page} ${PROJECT_VERSION}" "--source=tenlevel ${PROJECT_VERSION}"
            ${includes} --output=${out} ${program}
    COMMAND gzip -9nkf ${out}
    DEPENDS ${depends}
    COMMENT "Writing the manual page ${page}(1)" VERBATIM)
  set(TENLEVEL_MAN_PAGES ${TENLEVEL_MAN_PAGES} ${out}.gz PARENT_SCOPE)
endfunction()

tenlevel_man_page(tenlevel-cli tenlevel-cli "terminal client of the tenlevel stock quote service"
                  settings.h2m tenlevel-cli.h2m)
if(TARGET tenlevel-sim)
  tenlevel_man_page(tenlevel-sim tenlevel-sim "simulated market data service for tenlevel"
                    tenlevel-sim.h2m)
endif()
if(TARGET tenlevel)
  tenlevel_man_page(tenlevel tenlevel
                    "window of the tenlevel stock quote client" settings.h2m tenlevel.h2m)
endif()
add_custom_target(manpages ALL DEPENDS ${TENLEVEL_MAN_PAGES})
