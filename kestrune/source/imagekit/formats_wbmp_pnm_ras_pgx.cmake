# Our own readers and writers of the small formats: WBMP, PNM, Sun raster, PGX.
list(APPEND KESTRUNE_CORE_SOURCES
  source/imagekit/wbmp.cpp
  source/imagekit/pnm.cpp
  source/imagekit/ras.cpp
  source/imagekit/pgx.cpp)
