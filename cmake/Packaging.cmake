# Installing and packaging: `cmake --install BUILD --prefix DIR` puts the
# programs, the help documents and the examples under DIR, and on Linux the
# desktop integration too (desktop entry, file types, software-centre
# metadata, icons, manual pages); `cpack -G DEB` in the build folder makes a
# Debian package.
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
# Folders made by the install are 755 whatever the umask, as packages need.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---------------------------------------------------------------------------
# Every platform: the programs, the help documents, the examples.

if(TARGET tessal-tc)
  install(TARGETS tessal-tc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET tessal)
  install(TARGETS tessal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# `tessal` hands the command lines for CAD and GIS files to this one.
if(TARGET tessal-gis)
  install(TARGETS tessal-gis RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessal-tc)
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
set(CPACK_STRIP_FILES ON)

# ---------------------------------------------------------------------------
# Linux: desktop integration and the Debian package.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(packaging_src ${PROJECT_SOURCE_DIR}/packaging)
  set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

  # The Debian changelog's latest entry gives the release its date, for the
  # manual pages and the software-centre metadata.
  file(STRINGS ${packaging_src}/debian/changelog changelog_lines)
  list(GET changelog_lines 0 changelog_head)
  string(REGEX REPLACE "^tessal-tc \\(([^)]*)\\).*" "\\1" changelog_version "${changelog_head}")
  if(NOT changelog_version STREQUAL PROJECT_VERSION)
    message(WARNING "packaging/debian/changelog begins with version ${changelog_version}, the project is "
                    "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top.")
  endif()
  set(TESSAL_RELEASE_DATE "")
  foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months "${CMAKE_MATCH_2}" month)
      math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
      string(LENGTH "${month}" month_digits)
      string(LENGTH "${CMAKE_MATCH_1}" day_digits)
      set(month_text "${month}")
      set(day_text "${CMAKE_MATCH_1}")
      if(month_digits EQUAL 1)
        set(month_text "0${month}")
      endif()
      if(day_digits EQUAL 1)
        set(day_text "0${CMAKE_MATCH_1}")
      endif()
      set(TESSAL_RELEASE_DATE "${CMAKE_MATCH_3}-${month_text}-${day_text}")
      break()
    endif()
  endforeach()
  if(NOT TESSAL_RELEASE_DATE)
    message(FATAL_ERROR "packaging/debian/changelog: no \" -- NAME <MAIL>  DATE\" line in its latest entry")
  endif()

  # Manual pages and the changelog are installed compressed, as Debian wants
  # them (gzip -9, no name or time stamp inside, so builds are reproducible).
  find_program(TESSAL_GZIP gzip REQUIRED)
  set(generated)
  function(tessal_gzip_copy source target)
    add_custom_command(OUTPUT ${target}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
      COMMAND ${TESSAL_GZIP} -9nf ${target}
      DEPENDS ${source} VERBATIM)
  endfunction()

  foreach(program tessal tessal-tc t48sim)
    if(TARGET ${program})
      configure_file(${packaging_src}/man/${program}.1.in ${packaging_out}/man/${program}.1.page @ONLY)
      tessal_gzip_copy(${packaging_out}/man/${program}.1.page ${packaging_out}/man/${program}.1)
      list(APPEND generated ${packaging_out}/man/${program}.1.gz)
      install(FILES ${packaging_out}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()

  tessal_gzip_copy(${packaging_src}/debian/changelog ${packaging_out}/doc/changelog)
  list(APPEND generated ${packaging_out}/doc/changelog.gz)
  install(FILES ${packaging_out}/doc/changelog.gz ${packaging_src}/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessal-tc)

  if(TARGET tessal-tc)
    install(FILES ${packaging_src}/tessal-tc.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging_src}/tessal-tc.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    configure_file(${packaging_src}/invalid.ambergate.TessalTC.metainfo.xml.in
                   ${packaging_out}/invalid.ambergate.TessalTC.metainfo.xml @ONLY)
    install(FILES ${packaging_out}/invalid.ambergate.TessalTC.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${packaging_src}/tessal-tc.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    # PNG icons for menus and docks that take no SVG, rendered from the SVG at
    # build time, so the one drawing stays the only source of the icon.
    find_program(TESSAL_RSVG_CONVERT rsvg-convert)
    if(TESSAL_RSVG_CONVERT)
      foreach(size 16 22 24 32 48 64 128 256)
        set(png ${packaging_out}/icons/${size}x${size}/tessal-tc.png)
        add_custom_command(OUTPUT ${png}
          COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
          COMMAND ${TESSAL_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
                  ${packaging_src}/tessal-tc.svg
          DEPENDS ${packaging_src}/tessal-tc.svg VERBATIM)
        list(APPEND generated ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
      endforeach()
    else()
      message(WARNING "rsvg-convert (Debian package librsvg2-bin) was not found: "
                      "the PNG icons are left out of the install.")
    endif()
  endif()
  add_custom_target(tessal_desktop_files ALL DEPENDS ${generated})

  # The Debian package. Its dependencies are the shared libraries the programs
  # link (found by dpkg-shlibdeps) and the Qt platform plugins, without which
  # the desktop program cannot open a window.
  set(CPACK_GENERATOR "DEB")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "science")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # The help documents open in the desktop's browser through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Tessal T&C is the office side of Tessal48, a data-collection program for
land surveyors on the HP48GX calculator. It edits field (.FLD), coordinate
(.CRD) and project (.PRJ) files and checks them line by line; sends them to
the calculator and receives them over a serial cable; installs Tessal48 on
the calculator by XMODEM; imports and exports coordinate files in any text
layout; exports field data for least-squares adjustment; and offers
coordinate tools: inverse, translation, rotation, scaling and sorting.
.
The package holds the desktop program tessal-tc, the command-line program
tessal, which does the same work without a window, and the calculator
simulator t48sim for trying the transfers without a calculator.]=])
endif()

include(CPack)
