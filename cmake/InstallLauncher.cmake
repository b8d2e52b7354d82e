# Runs at install time, where CMAKE_INSTALL_PREFIX is the prefix of this install
# (cmake --install --prefix, CPack's packaging prefix) and DESTDIR a staging root.
# Writes the launcher, whose Exec names the installed program quoted by the Desktop
# Entry rules, and the relative command links in bin/.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
# Exec quoting: inside double quotes '"', '`', '$' and '\' take a backslash, '%' is
# doubled; the value is then a string, whose own escaping doubles every backslash.
function(wendlow_install_launcher template name program)
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\1" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(WENDLOW_EXEC "\"${quoted}\"")
  set(launcher "${root}/${WENDLOW_DATADIR}/applications/${name}")
  message(STATUS "Installing: ${launcher}")
  configure_file("${template}" "${launcher}" @ONLY)
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${launcher}" PARENT_SCOPE)
endfunction()
wendlow_install_launcher("${WENDLOW_DESKTOP_TEMPLATE}" Wendlow.desktop
                         "${CMAKE_INSTALL_PREFIX}/${WENDLOW_INSTALL_DIR}/Wendlow")
wendlow_install_launcher("${WENDLOW_COLLAGE_DESKTOP_TEMPLATE}" WendlowCollage.desktop
                         "${CMAKE_INSTALL_PREFIX}/${WENDLOW_INSTALL_DIR}/WendlowCollage")

file(MAKE_DIRECTORY "${root}/${WENDLOW_BINDIR}")
foreach(pair "wendlow;Wendlow" "wendlow-collage;WendlowCollage" "kestrune;kestrune")
  list(GET pair 0 command)
  list(GET pair 1 target)
  set(link "${root}/${WENDLOW_BINDIR}/${command}")
  message(STATUS "Installing: ${link}")
  file(CREATE_LINK "../${WENDLOW_INSTALL_DIR}/${target}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endforeach()
