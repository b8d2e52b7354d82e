# Library-backed types: JPEG 2000 (OpenJPEG), WebP, HEIF/AVIF, JPEG XL, SVG (Qt SVG),
# and the WMF/EMF recogniser. GLOBAL imported targets, so the fuzz targets that link
# the core from another directory can resolve them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KESTRUNE_MODERN_OPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
pkg_check_modules(KESTRUNE_MODERN_WEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp)
pkg_check_modules(KESTRUNE_MODERN_WEBPDEMUX IMPORTED_TARGET GLOBAL libwebpdemux)
pkg_check_modules(KESTRUNE_MODERN_HEIF REQUIRED IMPORTED_TARGET GLOBAL libheif)
pkg_check_modules(KESTRUNE_MODERN_JXL REQUIRED IMPORTED_TARGET GLOBAL libjxl)
pkg_check_modules(KESTRUNE_MODERN_JXL_THREADS IMPORTED_TARGET GLOBAL libjxl_threads)
# Compressed SVG is inflated by us, under a size bound.
pkg_check_modules(KESTRUNE_MODERN_ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)

list(APPEND KESTRUNE_CORE_SOURCES
  source/imagekit/jpeg2000.cpp
  source/imagekit/webp.cpp
  source/imagekit/heif.cpp
  source/imagekit/jxl.cpp
  source/imagekit/svg.cpp
  source/imagekit/wmf.cpp)
list(APPEND KESTRUNE_CORE_LIBS
  PkgConfig::KESTRUNE_MODERN_OPENJP2
  PkgConfig::KESTRUNE_MODERN_WEBP
  PkgConfig::KESTRUNE_MODERN_HEIF
  PkgConfig::KESTRUNE_MODERN_JXL
  PkgConfig::KESTRUNE_MODERN_ZLIB
  Qt6::Svg)

# Animated WebP needs the demuxer for its first frame; without it such files give an error.
if(KESTRUNE_MODERN_WEBPDEMUX_FOUND)
  list(APPEND KESTRUNE_CORE_LIBS PkgConfig::KESTRUNE_MODERN_WEBPDEMUX)
  set_property(SOURCE source/imagekit/webp.cpp APPEND PROPERTY COMPILE_DEFINITIONS KESTRUNE_HAVE_WEBPDEMUX)
endif()
# JPEG XL decodes on several threads when the runner library is there.
if(KESTRUNE_MODERN_JXL_THREADS_FOUND)
  list(APPEND KESTRUNE_CORE_LIBS PkgConfig::KESTRUNE_MODERN_JXL_THREADS)
  set_property(SOURCE source/imagekit/jxl.cpp APPEND PROPERTY COMPILE_DEFINITIONS KESTRUNE_HAVE_JXL_THREADS)
endif()
