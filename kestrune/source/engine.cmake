# The scene model's foundation: image object and texture, background and page sizes,
# preferences and their INI file, the text format record, the edit profile.
list(APPEND KESTRUNE_CORE_SOURCES
  source/background.cpp
  source/editprofile.cpp
  source/ini.cpp
  source/kimage.cpp
  source/preferences.cpp
  source/sceneobject.cpp
  source/textinfo.cpp
  source/textureobject.cpp
  source/undoredomanager.cpp
)
