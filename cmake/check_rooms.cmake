cmake_minimum_required(VERSION 3.25)
# The layering test: fails when a source includes a room that cmake/rooms.cmake does not allow
# it, or Qt outside the window's room.
include(${CMAKE_CURRENT_LIST_DIR}/rooms.cmake)
tenlevel_room_faults(${SOURCE_DIR} faults)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layering faults:\n  ${text}")
endif()
