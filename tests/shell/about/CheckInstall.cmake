cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks the desktop layout, then
# asks the installed program for its version where no display is set.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file
    bin/wayfind
    bin/wayfind-cli
    share/applications/wayfind.desktop
    share/icons/hicolor/16x16/apps/wayfind.png
    share/icons/hicolor/32x32/apps/wayfind.png
    share/icons/hicolor/48x48/apps/wayfind.png
    share/icons/hicolor/64x64/apps/wayfind.png
    share/wayfind/Locations.csv
    share/doc/wayfind/LICENSE)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/wayfind.desktop entry)
foreach(line "Exec=wayfind" "Icon=wayfind" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "wayfind.desktop lacks ${line}")
  endif()
endforeach()
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${PREFIX}/bin/wayfind --version
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "^Veldmoor Version 1\\.6\\.0\\.0\n")
  message(FATAL_ERROR "wayfind --version gave ${result}: ${out}${err}")
endif()
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${PREFIX}/bin/wayfind
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 1 OR NOT err MATCHES "no display")
  message(FATAL_ERROR "wayfind without a display gave ${result}: ${out}${err}")
endif()
