# Tests of the picture file type table.
list(APPEND KESTRUNE_TEST_SOURCES supportformat_test.cpp)
