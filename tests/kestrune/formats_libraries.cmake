# PNG, GIF and TIFF codec tests.
list(APPEND KESTRUNE_TEST_SOURCES imagekit_png_test.cpp imagekit_gif_test.cpp imagekit_tiff_test.cpp)
