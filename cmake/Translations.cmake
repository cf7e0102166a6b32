# The program's translations: translations/labcard_<lang>.ts are compiled with lrelease into .qm
# files and built by labcard_add_translations(<target>) into that target as the resource
# :/translations/labcard_<lang>.qm. The host's lrelease serves the Windows cross build too.
set(LABCARD_LANGUAGES zh en)
find_program(LABCARD_LRELEASE NAMES lrelease lrelease-qt6
             HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec ${QT6_INSTALL_PREFIX}/bin
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Qt's own texts in Chinese (a message box's buttons). Linux reads them from Qt's translations
# folder at run time (Debian's qt6-translations-l10n); the static Windows build has no such folder
# and carries the host's file as :/translations/qtbase_zh_CN.qm. English needs none: Qt's texts
# are English.
if(WIN32)
    find_file(LABCARD_QTBASE_ZH_QM qtbase_zh_CN.qm
              PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT LABCARD_QTBASE_ZH_QM)
        message(FATAL_ERROR "Qt's Chinese translations /usr/share/qt6/translations/qtbase_zh_CN.qm "
                            "are missing: install Debian's qt6-translations-l10n")
    endif()
endif()

function(labcard_add_translations target)
    set(_qm_dir ${PROJECT_BINARY_DIR}/translations)
    set(_qm_files)
    set(_qrc_entries)
    foreach(_lang IN LISTS LABCARD_LANGUAGES)
        set(_ts ${PROJECT_SOURCE_DIR}/translations/labcard_${_lang}.ts)
        set(_qm ${_qm_dir}/labcard_${_lang}.qm)
        add_custom_command(OUTPUT ${_qm}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_qm_dir}
            COMMAND ${LABCARD_LRELEASE} -silent ${_ts} -qm ${_qm}
            DEPENDS ${_ts}
            COMMENT "lrelease labcard_${_lang}.ts"
            VERBATIM)
        list(APPEND _qm_files ${_qm})
        string(APPEND _qrc_entries "    <file>labcard_${_lang}.qm</file>\n")
    endforeach()

    if(LABCARD_QTBASE_ZH_QM)
        list(APPEND _qm_files ${LABCARD_QTBASE_ZH_QM})
        string(APPEND _qrc_entries "    <file alias=\"qtbase_zh_CN.qm\">${LABCARD_QTBASE_ZH_QM}</file>\n")
    endif()

    set(_qrc ${_qm_dir}/translations.qrc)
    file(CONFIGURE OUTPUT ${_qrc} CONTENT
        "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/translations\">\n${_qrc_entries}</qresource>\n</RCC>\n")
    set(_qrc_cpp ${_qm_dir}/qrc_translations.cpp)
    # No zstd: the host's rcc serves the Windows cross build too, whose static Qt has zlib only.
    add_custom_command(OUTPUT ${_qrc_cpp}
        COMMAND Qt6::rcc --no-zstd --name translations --output ${_qrc_cpp} ${_qrc}
        DEPENDS ${_qrc} ${_qm_files}
        VERBATIM)
    set_source_files_properties(${_qrc_cpp} PROPERTIES SKIP_AUTOGEN ON SKIP_PRECOMPILE_HEADERS ON)
    target_sources(${target} PRIVATE ${_qrc_cpp})
endfunction()
