# Installation (cmake --install build --prefix P) and the Debian package
# (cpack -G DEB from a Release build; scripts/package.sh).
#
# The program looks for its stylesheets beside itself, then in
# ../share/skarrow/ relative to its own folder: the bin/ and share/ below
# keep that relation.
include(GNUInstallDirs)

install(TARGETS skarrow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SKARROW_CSS} DESTINATION ${CMAKE_INSTALL_DATADIR}/skarrow)
install(FILES ${CMAKE_SOURCE_DIR}/res/skarrow.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon at the sizes the desktop asks for and scalable (drawn by
# res/make_icon.py).
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/res/icons/${_size}x${_size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME skarrow.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/res/icons/skarrow.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# What software centres show (named by its component id).
install(FILES ${CMAKE_SOURCE_DIR}/res/skarrow.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME invalid.skarrow.skarrow.metainfo.xml)
# The man page carries the version (CMakeLists.txt).
configure_file(${CMAKE_SOURCE_DIR}/res/skarrow.1.in ${CMAKE_BINARY_DIR}/generated/skarrow.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/skarrow.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package.
set(CPACK_PACKAGE_NAME skarrow)
set(CPACK_PACKAGE_VERSION ${SKARROW_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save whole forum threads for reading offline")
set(CPACK_PACKAGE_DESCRIPTION
  "Skarrow saves whole discussion threads of the Ombrel forum for reading offline.\n"
  "It walks a thread page by page to its last page and saves every page as a\n"
  "rebuilt HTML page with its pictures and stylesheets, or as plain text,\n"
  "optionally keeping only the thread starter's posts. It has a Chinese user\n"
  "interface and a command line (skarrow --grab URL...) that runs without a\n"
  "window.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Skarrow maintainers <maintainers@skarrow.invalid>"
  CACHE STRING "Maintainer of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from the binary itself (dpkg-shlibdeps); the Chinese
# font the windows need and Qt's own translations (file chooser, context
# menus, standard buttons in the user's language) are no libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian's own files (copyright, changelog) and compressed man pages are
# added in the staging folder just before the package is made.
set(SKARROW_PACKAGE_SOURCE_DIR ${CMAKE_SOURCE_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/DebianFiles.cmake.in
  ${CMAKE_BINARY_DIR}/DebianFiles.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/DebianFiles.cmake)
include(CPack)
