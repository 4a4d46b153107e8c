# The Debian package (CPack's DEB generator): cmake --build BUILD --target
# package writes izel_<version>-1_amd64.deb into BUILD. Configure the build
# with -DCMAKE_INSTALL_PREFIX=/usr for it: the package installs under /usr,
# the machine settings under /etc/iZEL (a conffile). Its Depends are computed
# by dpkg-shlibdeps from the libraries the program links (scripts/setup
# --package installs it); its version is the build's (cmake/WriteVersion.cmake),
# read when cpack runs so that it is the version just built.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME izel)
set(CPACK_PACKAGE_VENDOR "The iZEL developers")
set(CPACK_PACKAGE_CONTACT "iZEL developers <packages@izel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes audio-enhanced copies of the songs in a music library")
set(CPACK_PACKAGE_DESCRIPTION
    "iZEL runs an enhancement over each song of a music library (a harmonic\n"
    "exciter, a plate reverb, a bass bell at 90 Hz and a loudness maximizer\n"
    "after a loudness pre-scan), encodes the result as AAC or MP3 and places\n"
    "it beside the song with its details, artwork, lyrics and playlists, and a\n"
    "signature in its tags that marks it as enhanced. Originals are kept,\n"
    "replaced or backed up, and every operation is recorded.\n"
    "\n"
    "The package holds the izel program, with its window and its command\n"
    "line, and the media host whose library it works on.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.izel.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The machine hive, when it is in /etc, is the administrator's to edit: dpkg
# keeps an edited one on upgrade and removes it on purge.
set(IZEL_PACKAGE_CONTROL ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${IZEL_PACKAGE_CONTROL})
if(IS_ABSOLUTE "${IZEL_INSTALL_ETC}")
  file(WRITE ${IZEL_PACKAGE_CONTROL}/conffiles "${IZEL_INSTALL_ETC}/system.reg\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${IZEL_PACKAGE_CONTROL}/conffiles)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${IZEL_PACKAGE_CONTROL}/version.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "include(${IZEL_VERSION_DIR}/version.cmake)\n"
     "set(CPACK_PACKAGE_VERSION \"\${IZEL_VERSION}\")\n"
     "set(CPACK_DEBIAN_PACKAGE_VERSION \"\${IZEL_VERSION}\")\n")
include(CPack)
