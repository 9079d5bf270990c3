# What `cmake --install` puts under the prefix, and the Debian package that
# scripts/package makes of it with CPack. Only the two programs and their
# files are installed: no test, benchmark or static library.
include(GNUInstallDirs)

set(WTARVEL_MAINTAINER "wTarvel developers <wtarvel@example.org>")
set(WTARVEL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(WTARVEL_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)

# Manual pages and the changelog carry the version and are installed
# gzip-compressed (-n: no name or time stamp), as Debian wants.
find_program(WTARVEL_GZIP gzip REQUIRED)
set(compressed)
foreach(page wTarvel.1 wtarvel-cli.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page} ${WTARVEL_PACKAGE_FILES}/${page} @ONLY)
  list(APPEND compressed ${page})
endforeach()
configure_file(${WTARVEL_PACKAGING}/changelog.in ${WTARVEL_PACKAGE_FILES}/changelog @ONLY)
list(APPEND compressed changelog)
set(compressed_outputs)
foreach(file ${compressed})
  add_custom_command(
    OUTPUT ${WTARVEL_PACKAGE_FILES}/${file}.gz
    COMMAND ${WTARVEL_GZIP} -9nf -k ${WTARVEL_PACKAGE_FILES}/${file}
    DEPENDS ${WTARVEL_PACKAGE_FILES}/${file}
    VERBATIM)
  list(APPEND compressed_outputs ${WTARVEL_PACKAGE_FILES}/${file}.gz)
endforeach()
add_custom_target(wtarvel_package_files ALL DEPENDS ${compressed_outputs})

install(TARGETS wTarvel wtarvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped installation (the package's) also drops the compilers' notes,
# as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program wTarvel wtarvel-cli)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES ${WTARVEL_PACKAGING}/wtarvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${WTARVEL_PACKAGING}/wtarvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${WTARVEL_PACKAGING}/wtarvel-48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME wtarvel.png)
install(FILES ${WTARVEL_PACKAGE_FILES}/wTarvel.1.gz ${WTARVEL_PACKAGE_FILES}/wtarvel-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${WTARVEL_PACKAGING}/copyright ${WTARVEL_PACKAGE_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wtarvel)

# The Debian package: the libraries the programs link come from
# dpkg-shlibdeps; what it cannot see is named here: Qt's platform plugins,
# which open the windows, and the font the windows are drawn with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wtarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${WTARVEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "article labels: list, correct and export a company's articles")
# CPack puts the summary on the Description line and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "An operator signs in with a company, a user name and a password; the tool
finds the company's PostgreSQL database through a central registry, lists
the company's articles in a grid that can be filtered, sorted, grouped and
edited, writes every correction back at once and exports the grid to an
XLSX workbook. wtarvel-cli runs the same code without a window, for
scheduled exports and scripts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${WTARVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-lato")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
