# Tests of the decoration resources, and of the resource pack the build draws.
list(APPEND KESTRUNE_TEST_SOURCES
  alphamask_test.cpp
  boarder_test.cpp
  clipartmanager_test.cpp
  resourcepack_test.cpp
)
# The pack test reads the generated pack from the program folder (WENDLOW_PROGRAM_DIR).
cmake_language(DEFER CALL add_dependencies kestrune_tests wendlow_resources)
