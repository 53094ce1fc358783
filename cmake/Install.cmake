# Install layout and the Debian package. The binary goes to bin/, the asset
# root (scenes, generated art and sound, fonts, settings) to share/hauler,
# which the game finds relative to its own binary; the desktop entry, the
# icons and the AppStream metadata go where desktops look for them.
include(GNUInstallDirs)
# Installing and packaging take what the build made: a package run in the
# middle of the tests must not rebuild (and re-copy) the asset root that
# the other tests are reading.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(HAULER_APP_ID com.hauler.Hauler)
set(HAULER_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/hauler)
file(RELATIVE_PATH _hauler_data_rel /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${HAULER_INSTALL_DATADIR})
target_compile_definitions(hauler PRIVATE HAULER_DATA_RELATIVE="${_hauler_data_rel}")

install(TARGETS hauler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${HAULER_ASSET_ROOT}/ DESTINATION ${HAULER_INSTALL_DATADIR}
        PATTERN "resources/Icons" EXCLUDE)
foreach(size 32 48 64 128 256 512)
  install(FILES ${HAULER_ASSET_ROOT}/resources/Icons/hauler_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${HAULER_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${HAULER_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${HAULER_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${HAULER_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${HAULER_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME hauler)
set(CPACK_PACKAGE_VENDOR "Hauler")
set(CPACK_PACKAGE_VERSION ${HAULER_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Truck-driving game: deliver through the city before the clock runs out")
set(CPACK_PACKAGE_CONTACT "Hauler developers <dev@hauler.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the binary itself; the GL drivers are
# loaded at run time, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libopenal-data")
include(CPack)
