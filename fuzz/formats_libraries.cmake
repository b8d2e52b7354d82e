# PNG, GIF and TIFF readers (libpng, giflib, libtiff) and their writers.
wendlow_add_fuzzer(fuzz_png png_fuzz.cpp)
wendlow_add_fuzzer(fuzz_gif gif_fuzz.cpp)
wendlow_add_fuzzer(fuzz_tiff tiff_fuzz.cpp)
