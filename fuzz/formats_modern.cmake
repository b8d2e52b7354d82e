# JPEG 2000 (OpenJPEG), WebP (libwebp), HEIF/AVIF and JPEG XL (libheif, libjxl), and
# SVG (Qt SVG, our own inflating and filtering).
wendlow_add_fuzzer(fuzz_jpeg2000 jpeg2000_fuzz.cpp)
wendlow_add_fuzzer(fuzz_webp webp_fuzz.cpp)
wendlow_add_fuzzer(fuzz_heif_jxl heif_jxl_fuzz.cpp)
wendlow_add_fuzzer(fuzz_svg svg_fuzz.cpp)
