# Debian package of Wendlow, made by CPack's DEB generator.
#
# Include this file at the very end of the top-level CMakeLists.txt, after the
# install section (it needs WENDLOW_INSTALL_DIR from there):
#
#   include(packaging/Packaging.cmake)
#
# Then, in a built tree:
#
#   cpack -G DEB            # in the build folder; writes wendlow_<version>_<arch>.deb
#   sudo packaging/check-package.sh wendlow_<version>_<arch>.deb
#
# Needs at packaging time: dpkg-dev (dpkg-shlibdeps), file, gzip.
#
# The program folder is WENDLOW_INSTALL_DIR, "${CMAKE_INSTALL_LIBDIR}/wendlow",
# fixed when the tree is configured: lib/wendlow for the default prefix. A tree
# configured with -DCMAKE_INSTALL_PREFIX=/usr gets lib/<multiarch-tuple>/wendlow
# from GNUInstallDirs on Debian instead; both are fine for a package, and the
# settings below follow WENDLOW_INSTALL_DIR either way. The files themselves
# land under CPACK_PACKAGING_INSTALL_PREFIX (/usr), which CPack passes as the
# install-time prefix.

include_guard(GLOBAL)

if(NOT DEFINED WENDLOW_INSTALL_DIR)
  message(FATAL_ERROR "packaging/Packaging.cmake: include it after the install section "
                      "that sets WENDLOW_INSTALL_DIR (the program folder, relative to the prefix)")
endif()
include(GNUInstallDirs)

set(WENDLOW_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")

# --- Files of the package besides the program folder -------------------------

# AppStream metainfo: software centres read it to list the program.
install(FILES "${WENDLOW_PACKAGING_DIR}/io.github.wendlow.Wendlow.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Man pages, compressed at build time as Debian policy asks. gzip -n leaves the
# file name and time stamp out of the header, so the same page always gives the
# same bytes (reproducible packages); -9 is the best compression.
find_program(WENDLOW_GZIP_EXECUTABLE gzip REQUIRED)
set(_wendlow_man_build_dir "${CMAKE_BINARY_DIR}/packaging/man")
set(_wendlow_man_outputs "")
foreach(_wendlow_page IN ITEMS kestrune.1 wendlow.1 wendlow-collage.1)
  set(_wendlow_page_source "${WENDLOW_PACKAGING_DIR}/${_wendlow_page}")
  set(_wendlow_page_copy "${_wendlow_man_build_dir}/${_wendlow_page}")
  add_custom_command(
    OUTPUT "${_wendlow_page_copy}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_wendlow_man_build_dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${_wendlow_page_source}" "${_wendlow_page_copy}"
    # -f: replace the .gz of an earlier build; gzip removes the copy it compressed.
    COMMAND "${WENDLOW_GZIP_EXECUTABLE}" -9nf "${_wendlow_page_copy}"
    DEPENDS "${_wendlow_page_source}"
    COMMENT "Compressing the man page ${_wendlow_page}"
    VERBATIM)
  list(APPEND _wendlow_man_outputs "${_wendlow_page_copy}.gz")
endforeach()
add_custom_target(wendlow_man_pages ALL DEPENDS ${_wendlow_man_outputs})
install(FILES ${_wendlow_man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# --- CPack: one Debian package, "wendlow" -------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "wendlow")
set(CPACK_PACKAGE_VENDOR "Wendlow developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Wendlow developers <wendlow@users.noreply.github.io>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Values reach CPackConfig.cmake as written, without another round of escaping.
set(CPACK_VERBATIM_VARIABLES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "wendlow")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# wendlow_<version>_<architecture>.deb, the name Debian tools expect.
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
# Control files with the modes lintian expects (0644 / 0755).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed programs and libraries are stripped, as in any Debian package.
set(CPACK_STRIP_FILES ON)

# Synopsis (the Description line) and long description. CPack puts the synopsis
# first, indents every other line by one space and turns the empty line into
# " ." as the control file format wants; keep lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wallpaper slideshow in the tray of Linux desktops")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Wendlow changes the desktop wallpaper from a slide list on a timer. Pick a
folder of pictures, build a slide list from it, choose centre, tile or
stretch and a period, and press Play: the wallpaper changes in list order or
at random until you press Stop. Wendlow can start with the logon, and only
one copy runs per user.

It sets the wallpaper on GNOME, KDE Plasma, XFCE, Cinnamon, MATE, LXQt, LXDE,
sway and Hyprland, and on the root window of a plain X11 display. The package
also holds the kestrune command, which describes and converts pictures and
sets the wallpaper from scripts.")

# Dependencies: dpkg-shlibdeps reads the libraries every program, library and
# plugin of the package links to, and names the packages that hold them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries (libKestrune*, libPellmark*) are private: they live in the
# program folder, not in a public library folder, have no shlibs or symbols file,
# and no other package provides them. The programs find them through their
# RUNPATH ($ORIGIN; $ORIGIN/.. for the modules in imageformats/), which
# dpkg-shlibdeps resolves inside the staging tree (CPack gives it the DEBIAN
# folder it needs for that). The program folder is also named as a private
# library folder, so that a binary whose RUNPATH does not lead there (a module
# left with the default $ORIGIN, say) is still resolved instead of failing the
# package with "cannot find library libKestrune.so.0". The value is the folder's
# installed path: dpkg-shlibdeps looks for it below the staging root.
# CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS exists since CMake 3.20 and is
# passed to dpkg-shlibdeps (1.17 or later) as -l<dir>.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CPACK_PACKAGING_INSTALL_PREFIX}/${WENDLOW_INSTALL_DIR}")
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them.
# The X11 one comes with libqt6gui6 (a linked library); Wayland sessions
# (sway, Hyprland) are better served by the native plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
