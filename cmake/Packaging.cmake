# Installing and packaging: `cmake --install BUILD --prefix DIR` puts the
# programs, the help documents, the examples, a desktop entry and its icon
# under DIR; `cpack -G DEB` in the build folder makes a Debian package.
#
# The desktop program finds its help and examples in DIR/share/tessal-tc,
# the folder beside its bin/ folder.
#
# On Windows everything goes into one folder, as a Windows program is laid
# out: the programs, the help documents beside them (where the desktop
# program and `tessal install` look first) and examples/; `cpack` there
# makes a ZIP archive, and an NSIS installer where makensis is found.
if(WIN32)
  include(cmake/WindowsPackaging.cmake)
  return()
endif()

include(GNUInstallDirs)

set(TESSAL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tessal-tc)

if(TARGET tessal-tc)
  install(TARGETS tessal-tc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessal-tc.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessal-tc.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
if(TARGET tessal)
  install(TARGETS tessal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The desktop program's "Simulated calculator" starts t48sim from beside itself.
if(TARGET t48sim)
  install(TARGETS t48sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${TESSAL_DATA_DIR}
        FILES_MATCHING PATTERN "*.html")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${TESSAL_DATA_DIR}/examples)

set(CPACK_PACKAGE_NAME "tessal-tc")
set(CPACK_PACKAGE_VENDOR "Ambergate")
set(CPACK_PACKAGE_CONTACT "Ambergate <support@ambergate.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Transfer and conversion of survey data for the HP48GX and Tessal48")
set(CPACK_PACKAGE_DESCRIPTION
  "Edits field, coordinate and project files, checks them, sends them to and receives them from an HP48GX calculator running Tessal48 over a serial cable, installs Tessal48 by XMODEM, converts coordinate files between text layouts, exports least-squares input and offers coordinate tools.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "TessalTC")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
