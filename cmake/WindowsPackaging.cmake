# Installing and packaging on Windows (see Packaging.cmake). The command line
# is cross-built and tested here; the desktop program needs Qt for Windows,
# which is built on Windows itself (see README.md).

if(TARGET tessal)
  install(TARGETS tessal RUNTIME DESTINATION .)
endif()
if(TARGET tessal-tc)
  install(TARGETS tessal-tc RUNTIME DESTINATION .)
  # windeployqt copies the Qt libraries and plug-ins the program needs beside
  # it in the install folder, so that it runs on a machine without Qt.
  find_program(TESSAL_WINDEPLOYQT windeployqt HINTS ${Qt6_DIR}/../../../bin)
  if(TESSAL_WINDEPLOYQT)
    install(CODE "execute_process(COMMAND \"${TESSAL_WINDEPLOYQT}\" --no-translations --no-compiler-runtime
      \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:tessal-tc>\" COMMAND_ERROR_IS_FATAL ANY)")
  else()
    message(WARNING "windeployqt not found: the installed tessal-tc.exe needs Qt's libraries beside it")
  endif()
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION . FILES_MATCHING PATTERN "*.html")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)

set(CPACK_PACKAGE_NAME "tessal-tc")
set(CPACK_PACKAGE_VENDOR "Ambergate")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Transfer and conversion of survey data for the HP48GX and Tessal48")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "TessalTC")
set(CPACK_SYSTEM_NAME "windows-x64")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "ZIP")
find_program(TESSAL_MAKENSIS makensis)
if(TESSAL_MAKENSIS)
  list(APPEND CPACK_GENERATOR "NSIS")
  set(CPACK_NSIS_DISPLAY_NAME "Tessal T&C")
  set(CPACK_NSIS_PACKAGE_NAME "Tessal T&C")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "tessal-tc.exe")
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN "tessal-tc.exe")
  set(CPACK_PACKAGE_EXECUTABLES "tessal-tc" "Tessal T&C")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
endif()
include(CPack)
