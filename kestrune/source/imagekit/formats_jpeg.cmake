# JPEG over libjpeg-turbo.
find_package(JPEG REQUIRED)
list(APPEND KESTRUNE_CORE_SOURCES source/imagekit/jpeg.cpp)
list(APPEND KESTRUNE_CORE_LIBS JPEG::JPEG)
