# Tests of the BMP/DIB, ICO/CUR, TGA and PCX codecs.
list(APPEND KESTRUNE_TEST_SOURCES
  imagekit_bmp_test.cpp
  imagekit_ico_test.cpp
  imagekit_tga_test.cpp
  imagekit_pcx_test.cpp)
