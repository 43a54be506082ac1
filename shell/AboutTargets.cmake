# The label control, the version record, the About box and the bus
# automation layer. Included from shell/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)

# The version record, built in from the project's version, and the
# start-up answers given before the toolkit starts (no Qt).
if(DEFINED PROJECT_VERSION_TWEAK AND NOT PROJECT_VERSION_TWEAK STREQUAL "")
  set(WAYFIND_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
else()
  set(WAYFIND_VERSION_TWEAK 0)
endif()
set(WAYFIND_VERSION_COMMAS
  "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, ${WAYFIND_VERSION_TWEAK}")
configure_file(VersionInfo.h.in ${CMAKE_CURRENT_BINARY_DIR}/VersionInfo.h @ONLY)
add_library(wayfind_about_core STATIC
  Startup.cpp
  Startup.h
  VersionRecord.cpp
  VersionRecord.h
)
target_include_directories(wayfind_about_core
  PUBLIC ${PROJECT_SOURCE_DIR}
  PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(wayfind_about_core PUBLIC wayfind_catalogue)

# CHyperlinkStatic on its own, so every window can use it.
add_library(wayfind_controls STATIC
  HyperlinkStatic.cpp
  HyperlinkStatic.h
)
set_target_properties(wayfind_controls PROPERTIES AUTOMOC ON)
target_include_directories(wayfind_controls PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(wayfind_controls PUBLIC Qt6::Widgets)

# The About box with the built-in icon and licence.
add_library(wayfind_about STATIC
  AboutDlg.cpp
  AboutDlg.h
)
set_target_properties(wayfind_about PROPERTIES AUTOMOC ON)
target_include_directories(wayfind_about PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(wayfind_about PUBLIC wayfind_controls wayfind_about_core Qt6::Widgets)
set_source_files_properties(${PROJECT_SOURCE_DIR}/LICENSE PROPERTIES QT_RESOURCE_ALIAS LICENSE)
set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/icons/wayfind-64.png PROPERTIES QT_RESOURCE_ALIAS wayfind.png)
qt_add_resources(wayfind_about wayfind_about_resources
  PREFIX /wayfind
  FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/resources/icons/wayfind-64.png
)

# Desktop integration: the menu entry, the icon in the hicolor theme (the
# window icon's pictures), the sample world and the licence. The programs
# themselves are installed by their own folders.
install(FILES ${PROJECT_SOURCE_DIR}/resources/wayfind.desktop DESTINATION share/applications)
foreach(size 16 32 48 64)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/wayfind-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME wayfind.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/Locations.csv DESTINATION share/wayfind)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/wayfind)
