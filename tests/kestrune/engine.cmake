# Tests of the scene model's foundation.
list(APPEND KESTRUNE_TEST_SOURCES
  background_test.cpp
  editprofile_test.cpp
  ini_test.cpp
  preferences_test.cpp
  textureobject_test.cpp
)
