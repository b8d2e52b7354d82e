# The scene model core: the three object kinds and the scene graph (the object base,
# sceneobject.cpp, is listed with the engine foundation).
list(APPEND KESTRUNE_CORE_SOURCES
  source/clipartobject.cpp
  source/photoobject.cpp
  source/scenegraph.cpp
  source/textobject.cpp
)
