# The Windows installer: labcard-<version>-win64.msi beside the zip, made by wixl from
# packaging/windows/labcard.wxs (packaging/windows/make-msi.sh), signed when the build is given a
# certificate (LABCARD_SIGN_PKCS12, packaging/windows/sign.sh). Sets LABCARD_MSI to its path.

find_program(LABCARD_WIXL wixl)
find_program(LABCARD_MSIBUILD msibuild)
if(NOT LABCARD_WIXL OR NOT LABCARD_MSIBUILD)
    message(STATUS "wixl or msibuild not found (msitools): no MSI")
    return()
endif()

# MSI versions have three numbers; an upgrade needs a higher one in the first three.
if(PROJECT_VERSION_PATCH STREQUAL "")
    set(LABCARD_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
else()
    set(LABCARD_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
endif()
set(LABCARD_MSI ${PROJECT_BINARY_DIR}/labcard-${PROJECT_VERSION}-win64.msi)
set(_windows ${PROJECT_SOURCE_DIR}/packaging/windows)
add_custom_command(OUTPUT ${LABCARD_MSI}
    COMMAND bash ${_windows}/make-msi.sh ${PROJECT_BINARY_DIR} ${LABCARD_MSI} ${LABCARD_MSI_VERSION}
    DEPENDS labcard labcard-admin ${_windows}/labcard.wxs ${_windows}/make-msi.sh
            ${_windows}/sign.sh ${_windows}/README.txt ${_windows}/labcard.conf.sample
            ${PROJECT_SOURCE_DIR}/schema/README.md ${PROJECT_SOURCE_DIR}/schema/sqlserver.sql
            ${PROJECT_SOURCE_DIR}/schema/postgresql.sql ${PROJECT_SOURCE_DIR}/schema/sqlite.sql
    COMMENT "Making the Windows installer ${LABCARD_MSI}"
    VERBATIM)
add_custom_target(msi ALL DEPENDS ${LABCARD_MSI})
unset(_windows)
