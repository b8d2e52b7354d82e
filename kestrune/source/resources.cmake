# The decoration resources: frames and their description files, alpha masks, clipart.
list(APPEND KESTRUNE_CORE_SOURCES
  source/alphamask.cpp
  source/boarder.cpp
  source/clipartmanager.cpp
)
# The frame description files are XML (tinyxml2).
if(NOT TARGET PkgConfig::KESTRUNE_TINYXML2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KESTRUNE_TINYXML2 REQUIRED IMPORTED_TARGET GLOBAL tinyxml2)
endif()
list(APPEND KESTRUNE_CORE_LIBS PkgConfig::KESTRUNE_TINYXML2)
