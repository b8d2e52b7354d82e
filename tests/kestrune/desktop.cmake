# Tests of the wallpaper setter, its desktop backends (against private instances of
# the real services) and the slideshow sequencer; the stand-in Plasma shell they
# talk to; and the "kestrune wallpaper" command, compiled in from tools/.
list(APPEND KESTRUNE_TEST_SOURCES
  desktop_test_support.cpp
  desktop_gsettings_test.cpp
  desktop_kde_test.cpp
  desktop_x11_test.cpp
  desktop_xfce_test.cpp
  slideshow_test.cpp
  wallpaper_manager_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/kestrune_wallpaper.cpp
)

add_executable(fake_plasmashell desktop_fake_plasmashell.cpp)
target_link_libraries(fake_plasmashell PRIVATE Qt6::Core Qt6::DBus)
set_target_properties(fake_plasmashell PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
wendlow_target_defaults(fake_plasmashell)

find_package(X11 REQUIRED)
function(kestrune_desktop_tests_finish)
  add_dependencies(kestrune_tests fake_plasmashell)
  # The X11 tests read the root window back through a connection of their own.
  target_link_libraries(kestrune_tests PRIVATE X11::xcb Qt6::DBus)
endfunction()
cmake_language(DEFER CALL kestrune_desktop_tests_finish)
