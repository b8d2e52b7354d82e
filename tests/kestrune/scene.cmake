# Tests of the scene model core: scene objects and the scene graph.
list(APPEND KESTRUNE_TEST_SOURCES
  sceneobject_test.cpp
  scenegraph_test.cpp
)
