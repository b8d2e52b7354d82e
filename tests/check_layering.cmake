# The engine's layering, read from its sources: which areas an area's files may
# include (public "kestrune/<area>/..." and private "<area>/..." headers alike), and
# that nothing outside the widget layer includes a Qt Widgets header. The link
# probes (kestrune/CMakeLists.txt) prove the same for symbols.
#
#   base      -> nothing of the engine
#   imagekit  -> base
#   settings  -> base
#   wallpaper -> base imagekit settings
#   effects   -> base imagekit
#   the scene model (scene documents decoration photo editing) -> base imagekit effects
#                and one another
#   ui        -> anything
#   winlayer  -> nothing of the engine and no Qt (every area may use it: its Windows branches)
cmake_policy(VERSION 3.25)
set(model scene documents decoration photo editing)
set(allowed_base "")
set(allowed_imagekit base)
set(allowed_settings base)
set(allowed_wallpaper base imagekit settings)
set(allowed_effects base imagekit)
foreach(area IN LISTS model)
  set(allowed_${area} base imagekit effects ${model})
endforeach()
set(areas base imagekit settings wallpaper effects ${model})
foreach(area IN LISTS areas)
  list(APPEND allowed_${area} winlayer)
endforeach()
set(allowed_winlayer "")
list(APPEND areas winlayer)

set(offenders "")
foreach(area IN LISTS areas)
  file(GLOB_RECURSE files "${ROOT}/${area}/*.cpp" "${ROOT}/${area}/*.h" "${ROOT}/include/kestrune/${area}/*.h")
  if(NOT files)
    list(APPEND offenders "area ${area} has no files (moved without updating this check?)")
  endif()
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "[<\"](QtWidgets/|Q(Widget|Dialog|MessageBox|Application|FileDialog|SystemTrayIcon|Menu|Label|PushButton|ListWidget|Slider|AbstractButton|Frame|LineEdit)[>\"])")
        list(APPEND offenders "${f}: widget header: ${line}")
      endif()
      if(area STREQUAL "winlayer" AND line MATCHES "[<\"](Q[A-Za-z]*|qt[a-z_]*\\.h)[/>\"]")
        list(APPEND offenders "${f}: the Windows layer includes Qt: ${line}")
      endif()
      if(line MATCHES "\"(kestrune/)?(base|imagekit|settings|wallpaper|effects|scene|documents|decoration|photo|editing|ui|winlayer)/")
        set(used "${CMAKE_MATCH_2}")
        if(NOT used STREQUAL area AND NOT used IN_LIST allowed_${area})
          list(APPEND offenders "${f}: ${area} may not include ${used}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "engine layering broken:\n${text}")
endif()
message(STATUS "engine layering holds in ${ROOT}")
