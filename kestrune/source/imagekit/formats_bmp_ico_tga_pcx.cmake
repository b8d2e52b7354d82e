# Our own readers and writers for BMP/DIB, ICO/CUR, TGA and PCX (no libraries).
list(APPEND KESTRUNE_CORE_SOURCES
  source/imagekit/bmp.cpp
  source/imagekit/ico.cpp
  source/imagekit/tga.cpp
  source/imagekit/pcx.cpp)
