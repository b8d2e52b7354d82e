# The wallpaper backends: one per desktop, and the detection that picks one.
list(APPEND KESTRUNE_PLATFORM_SOURCES
  source/desktop/detect.cpp
  source/desktop/escaping.cpp
  source/desktop/settingsonly.cpp
)
if(WIN32)
  list(APPEND KESTRUNE_PLATFORM_SOURCES source/desktop/windows.cpp)
  list(APPEND KESTRUNE_PLATFORM_LIBS ole32)
else()
  find_package(X11 REQUIRED)
  list(APPEND KESTRUNE_PLATFORM_SOURCES
    source/desktop/gsettings.cpp
    source/desktop/kde.cpp
    source/desktop/tools.cpp
    source/desktop/x11root.cpp
    source/desktop/xfce.cpp
  )
  list(APPEND KESTRUNE_PLATFORM_LIBS Qt6::DBus X11::xcb)
endif()
