# Library-backed picture types: JPEG 2000, WebP, HEIF/AVIF, JPEG XL, SVG, WMF/EMF.
list(APPEND KESTRUNE_TEST_SOURCES
  imagekit_jpeg2000_test.cpp
  imagekit_webp_test.cpp
  imagekit_heif_test.cpp
  imagekit_jxl_test.cpp
  imagekit_svg_test.cpp
  imagekit_wmf_test.cpp)
