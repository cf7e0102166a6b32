# The Windows programs' own resources (packaging/windows/resources): an application manifest, the
# icon and the version information with the project's version.
#   labcard_add_windows_resources(<target> MANIFEST <file> DESCRIPTION <English> DESCRIPTION_ZH <Chinese>)
# CMake enables RC with the MinGW toolchain; the toolchain's windres compiles the resources. They
# are an object library of their own: the programs' compile options (-Wall, -Werror, the
# sanitizers) are the compiler's, which windres refuses.
set(LABCARD_WINDOWS_RESOURCES ${PROJECT_SOURCE_DIR}/packaging/windows/resources)

function(labcard_add_windows_resources target)
    cmake_parse_arguments(RC "" "MANIFEST;DESCRIPTION;DESCRIPTION_ZH" "" ${ARGN})
    set(LABCARD_RC_NAME ${target})
    set(LABCARD_RC_FILE_NAME ${target}.exe)
    set(LABCARD_RC_MANIFEST ${LABCARD_WINDOWS_RESOURCES}/${RC_MANIFEST})
    set(LABCARD_RC_ICON ${LABCARD_WINDOWS_RESOURCES}/labcard.ico)
    set(LABCARD_RC_DESCRIPTION ${RC_DESCRIPTION})
    set(LABCARD_RC_DESCRIPTION_ZH ${RC_DESCRIPTION_ZH})
    set(LABCARD_RC_COMPANY "labcard maintainers")
    # The version as the four numbers VERSIONINFO takes: 0.1 is 0,1,0,0.
    set(_numbers)
    foreach(_part MAJOR MINOR PATCH TWEAK)
        if("${PROJECT_VERSION_${_part}}" STREQUAL "")
            list(APPEND _numbers 0)
        else()
            list(APPEND _numbers ${PROJECT_VERSION_${_part}})
        endif()
    endforeach()
    list(JOIN _numbers "," LABCARD_RC_VERSION_NUMBERS)

    set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${LABCARD_WINDOWS_RESOURCES}/program.rc.in ${_rc} @ONLY)
    # windres writes no list of the files it read.
    set_source_files_properties(${_rc} PROPERTIES
        OBJECT_DEPENDS "${LABCARD_RC_MANIFEST};${LABCARD_RC_ICON}")
    add_library(${target}_resources OBJECT ${_rc})
    target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()
