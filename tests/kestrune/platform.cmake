# Tests of the settings store, the logon entry and RegConfig, with the helper that
# writes the hive from a second process.
list(APPEND KESTRUNE_TEST_SOURCES
  registry_test.cpp
  regconfig_test.cpp
  autostart_test.cpp
)

add_executable(registry_concurrent_writer registry_concurrent_writer.cpp)
target_link_libraries(registry_concurrent_writer PRIVATE Kestrune)
set_target_properties(registry_concurrent_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
wendlow_target_defaults(registry_concurrent_writer)

# The test binary exists only once every fragment is read: hook it up afterwards.
function(kestrune_platform_tests_finish)
  add_dependencies(kestrune_tests registry_concurrent_writer)
endfunction()
cmake_language(DEFER CALL kestrune_platform_tests_finish)
