# The Windows test programs of a cross build run under wine64 on the build machine, all in one
# wine prefix of the build tree, made once by the test `wine_prefix` before the others.
# Sets LABCARD_WINE_TESTS and defines labcard_wine_test().

set(LABCARD_WINE_TESTS OFF)
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING))
    return()
endif()
find_program(LABCARD_WINE64 NAMES wine64 HINTS /usr/lib/wine /usr/lib64/wine)
if(NOT LABCARD_WINE64)
    message(STATUS "wine64 not found: the Windows test programs are built but not registered")
    return()
endif()
set(LABCARD_WINE_TESTS ON)
set(LABCARD_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)

# What every program under wine gets: its own prefix, no debug chatter, and no offer to install
# wine's Mono and Gecko.
set(LABCARD_WINE_ENVIRONMENT
    "WINEPREFIX=${LABCARD_WINEPREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")

add_test(NAME wine_prefix COMMAND ${LABCARD_WINE64} wineboot -i)
set_tests_properties(wine_prefix PROPERTIES
    ENVIRONMENT "${LABCARD_WINE_ENVIRONMENT};DISPLAY="
    FIXTURES_SETUP wine_prefix LABELS wine TIMEOUT 300)

# labcard_wine_test(<target> <qt platform or ""> <environment list variable>)
# Registers the test program <target> to run under wine. Wine hands a Windows program no QT_*
# variable of the Unix environment; WINEQT_<name> reaches it as QT_<name>. The offscreen platform
# of Windows has no fonts of its own, so it is pointed at the Chinese fonts the tests draw with.
# Qt Test's plain text output goes to the debugger channel on Windows; TAP reaches the pipe.
function(labcard_wine_test target platform envvar)
    add_test(NAME ${target} COMMAND ${LABCARD_WINE64} $<TARGET_FILE:${target}> -o -,tap)
    set(_env ${${envvar}} ${LABCARD_WINE_ENVIRONMENT} "DISPLAY=")
    if(platform)
        list(APPEND _env "WINEQT_QPA_PLATFORM=${platform}"
                         "WINEQT_QPA_FONTDIR=Z:\\usr\\share\\fonts\\truetype\\wqy")
        # A static Qt links only the windows platform plugin unless told otherwise.
        if(platform STREQUAL "minimal")
            qt_import_plugins(${target} INCLUDE_BY_TYPE platforms Qt6::QMinimalIntegrationPlugin)
        else()
            qt_import_plugins(${target} INCLUDE_BY_TYPE platforms Qt6::QOffscreenIntegrationPlugin)
        endif()
    endif()
    set(${envvar} ${_env} PARENT_SCOPE)
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_prefix)
endfunction()
