# The picture file type table and its look-ups.
list(APPEND KESTRUNE_CORE_SOURCES source/supportformat.cpp)
