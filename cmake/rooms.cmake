# The rooms of src/ and which rooms each may include. An arrow not in this table is a layering
# fault: the configure step stops on it (CMakeLists.txt includes this file), and so does the
# `rooms_layering` test (cmake -DSOURCE_DIR=... -P cmake/check_rooms.cmake).
#
# Below the front ends everything is Qt-free; only gui/ may include Qt. The table lists direct
# includes; each room's list is the whole of what it may see.
set(TENLEVEL_ROOMS text market settings runtime window replies web view quote queries batch record
    program sim cli gui)

set(TENLEVEL_ROOM_text "")
set(TENLEVEL_ROOM_market text)
set(TENLEVEL_ROOM_settings text)
set(TENLEVEL_ROOM_runtime "")
set(TENLEVEL_ROOM_window text runtime)
set(TENLEVEL_ROOM_replies text market)
set(TENLEVEL_ROOM_web text settings runtime)
set(TENLEVEL_ROOM_view text market replies window runtime)
set(TENLEVEL_ROOM_quote text market replies settings runtime web)
set(TENLEVEL_ROOM_queries text market replies settings runtime window web quote)
set(TENLEVEL_ROOM_batch text market replies settings runtime window web queries)
# The recorder has no window: the pool tells it when a round ends. It reads the market's day off
# the quote lines.
set(TENLEVEL_ROOM_record text market replies settings runtime web quote queries batch)
# The command-line options the three programs share (CLI11): above the core, below the programs.
set(TENLEVEL_ROOM_program text settings)
set(TENLEVEL_ROOM_sim text market replies settings runtime web quote record program)
set(TENLEVEL_ROOM_cli text market replies settings runtime window web view quote queries batch
    record program)
set(TENLEVEL_ROOM_gui text market replies settings runtime window web view quote queries batch
    record program)
set(TENLEVEL_QT_ROOMS gui)

# Sets `out` to a list of "FILE: WHAT" faults for the sources under `source_dir`/src, empty when
# every include follows the table.
function(tenlevel_room_faults source_dir out)
  set(faults "")
  file(GLOB room_dirs LIST_DIRECTORIES true RELATIVE ${source_dir}/src ${source_dir}/src/*)
  foreach(room IN LISTS room_dirs)
    if(NOT IS_DIRECTORY ${source_dir}/src/${room})
      continue()
    endif()
    if(NOT room IN_LIST TENLEVEL_ROOMS)
      list(APPEND faults "src/${room}: a room missing from cmake/rooms.cmake")
      continue()
    endif()
    file(GLOB_RECURSE sources ${source_dir}/src/${room}/*.h ${source_dir}/src/${room}/*.cpp)
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH name ${source_dir} ${source})
      file(STRINGS ${source} includes REGEX "^#include [\"<]")
      foreach(line IN LISTS includes)
        if(line MATCHES "^#include <Q" AND NOT room IN_LIST TENLEVEL_QT_ROOMS)
          list(APPEND faults "${name}: includes Qt (${line})")
        elseif(line MATCHES "^#include \"([a-z_]+)/")
          set(target ${CMAKE_MATCH_1})
          if(NOT target STREQUAL room AND NOT target IN_LIST TENLEVEL_ROOM_${room})
            list(APPEND faults "${name}: ${room} may not include ${target} (${line})")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()
