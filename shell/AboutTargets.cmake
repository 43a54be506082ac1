# The label control, the version record, the About box and the bus
# automation layer. Included from shell/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# CHyperlinkStatic on its own, so every window can use it.
add_library(wayfind_controls STATIC
  HyperlinkStatic.cpp
  HyperlinkStatic.h
)
set_target_properties(wayfind_controls PROPERTIES AUTOMOC ON)
target_include_directories(wayfind_controls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wayfind_controls PUBLIC Qt6::Widgets)
