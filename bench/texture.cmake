# The texture's scaled-bitmap cache (compare-texture.sh times vips beside it).
wendlow_add_bench(texture_bench texture_bench.cpp)
