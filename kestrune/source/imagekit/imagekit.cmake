# The kit's front and its codecs. Each codec family lists its files in its own fragment.
list(APPEND KESTRUNE_CORE_SOURCES source/imagekit/imagekit.cpp)
