# Fuzz targets of the small-format readers (each also re-encodes what decodes).
wendlow_add_fuzzer(fuzz_wbmp wbmp_fuzz.cpp)
wendlow_add_fuzzer(fuzz_pnm pnm_fuzz.cpp)
wendlow_add_fuzzer(fuzz_ras ras_fuzz.cpp)
wendlow_add_fuzzer(fuzz_pgx pgx_fuzz.cpp)
