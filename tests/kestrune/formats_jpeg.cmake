list(APPEND KESTRUNE_TEST_SOURCES imagekit_jpeg_test.cpp)
