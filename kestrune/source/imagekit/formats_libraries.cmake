# PNG, GIF and TIFF over their reference libraries (libpng, giflib, libtiff).
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_package(TIFF REQUIRED)
list(APPEND KESTRUNE_CORE_SOURCES
  source/imagekit/png.cpp
  source/imagekit/gif.cpp
  source/imagekit/tiff.cpp)
list(APPEND KESTRUNE_CORE_LIBS PNG::PNG GIF::GIF TIFF::TIFF)
