# The Debian package for lab computers: cpack -G DEB in the build folder makes
# labcard_<version>_<arch>.deb there (the test fixture labcard_deb does it too).
#
# CPack rather than debian/ packaging: the build already describes its installation for the
# Windows zip, the package needs no source package of its own, and dpkg-shlibdeps fills in the
# libraries the programs are linked against.
set(LABCARD_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)

install(TARGETS labcard labcard-admin RUNTIME DESTINATION bin)
# The drop helper: the postinst gives it the group labcard-drop and the set-group-id bit.
install(TARGETS labcard-drop RUNTIME DESTINATION lib/labcard)
# The delivery part of standalone mode: at start, every 5 minutes and when a labcard asks.
install(FILES ${LABCARD_DEBIAN_DIR}/labcard-deliver.service ${LABCARD_DEBIAN_DIR}/labcard-deliver.timer
              ${LABCARD_DEBIAN_DIR}/labcard-deliver.path
        DESTINATION lib/systemd/system)
install(FILES schema/README.md schema/sqlserver.sql schema/postgresql.sql schema/sqlite.sql
        DESTINATION share/labcard/schema)
install(FILES ${LABCARD_DEBIAN_DIR}/labcard-admin.1 DESTINATION share/man/man1)
install(FILES README.md DESTINATION share/doc/labcard)
# The pictures are built into the program; the icon names it in the desktop's session lists.
install(FILES resources/pictures/monitor32.png DESTINATION share/icons/hicolor/32x32/apps
        RENAME labcard.png)
# Absolute: /etc is not below the /usr prefix. Both are conffiles (an administrator's edits
# survive an upgrade).
install(FILES ${LABCARD_DEBIAN_DIR}/labcard.conf DESTINATION /etc/labcard)
install(FILES ${LABCARD_DEBIAN_DIR}/labcard.desktop DESTINATION /etc/xdg/autostart)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME labcard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "labcard maintainers <labcard@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "computer-use registration for school computer rooms")
# One string: CPack puts the summary above it as the synopsis line and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "At login labcard covers the screen with a lock screen that asks for the computer number,\n\
the class and the name, writes one row per registration into the unit's SQL database (SQL\n\
Server, PostgreSQL or an embedded SQLite file), and then shows a small status bar.\n\
labcard-admin sets up the database and this computer's unit.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt SQL drivers are plugins, which dpkg-shlibdeps cannot see; Qt's own translations (the
# message boxes' buttons in Chinese) are files read at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, passwd, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "tdsodbc, odbc-postgresql, xdg-utils, fonts-wqy-zenhei, fonts-arphic-ukai")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${LABCARD_DEBIAN_DIR}/conffiles ${LABCARD_DEBIAN_DIR}/postinst ${LABCARD_DEBIAN_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
