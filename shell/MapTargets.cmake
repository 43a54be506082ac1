# The map window: the catalogue and the shown route on the plane.
add_library(wayfind_map_window STATIC
  MapWindow.cpp
  MapWindow.h
)
set_target_properties(wayfind_map_window PROPERTIES AUTOMOC ON)
target_include_directories(wayfind_map_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wayfind_map_window PUBLIC wayfind_core Qt6::Widgets)
