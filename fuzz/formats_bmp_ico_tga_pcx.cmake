# One target per format: each feeds the kit with its type's name as the hint.
wendlow_add_fuzzer(fuzz_bmp bmp_fuzz.cpp)
wendlow_add_fuzzer(fuzz_ico ico_fuzz.cpp)
wendlow_add_fuzzer(fuzz_tga tga_fuzz.cpp)
wendlow_add_fuzzer(fuzz_pcx pcx_fuzz.cpp)
