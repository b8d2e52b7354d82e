# Tests of the small-format codecs: WBMP, PNM, Sun raster, PGX.
list(APPEND KESTRUNE_TEST_SOURCES
  imagekit_wbmp_test.cpp
  imagekit_pnm_test.cpp
  imagekit_ras_test.cpp
  imagekit_pgx_test.cpp)
