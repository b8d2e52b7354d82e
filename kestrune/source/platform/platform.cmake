# The platform layer: settings store, logon entry, external programs. The service
# classes built on it (settings, wallpaper, slideshow) are listed here as well.
list(APPEND KESTRUNE_PLATFORM_SOURCES
  source/platform/systemerror.cpp
  source/platform/fileops.cpp
  source/platform/settingsstore.cpp
  source/platform/hivestore.cpp
  source/platform/winregistrystore.cpp
  source/platform/autostart.cpp
  source/platform/processrunner.cpp
  source/registry.cpp
  source/regconfig.cpp
  source/wallpapermanager.cpp
  source/slideshowmanager.cpp
)
