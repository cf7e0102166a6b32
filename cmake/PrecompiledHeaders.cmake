# Precompiled Qt headers. Most of the compile time of a file here goes into Qt's headers, parsed
# anew for every file, and CI builds the whole tree three times on two cores. Two headers are
# precompiled once per build tree and reused by every target of their layer:
#  - core (labcard_services): Qt Core and Sql only, for the services layer and labcard-admin. It
#    must never reach for Qt Gui or Widgets: tests/layers checks a widget cannot compile there.
#  - gui (labcard_screens): the whole of Qt Core, which every test program reads through <QtTest>,
#    and the Gui, Widgets and Sql classes the windows and the tests use, for the screens, workflow
#    and app layers, the test programs and their support.
# <QtTest> itself stays out: Qt Test defines QT_TESTCASE_SOURCEDIR per folder, and GCC refuses a
# precompiled header made with another value. The test programs compile it themselves.
# Include this after every target is defined. -DLABCARD_PCH=OFF builds without.
option(LABCARD_PCH "Precompile the Qt headers" ON)
if(NOT LABCARD_PCH)
    return()
endif()

set(_labcard_pch_core
    <QByteArray> <QCoreApplication> <QDateTime> <QDeadlineTimer> <QDebug> <QDir> <QFile>
    <QFileInfo> <QHash> <QList> <QString> <QStringDecoder> <QStringList> <QTextStream>
    <QThread> <QVariant>
    <QSqlDatabase> <QSqlError> <QSqlQuery>)
set(_labcard_pch_gui
    <QtCore>
    <QSqlDatabase> <QSqlError> <QSqlQuery>
    <QColor> <QEvent> <QGuiApplication> <QIcon> <QImage> <QPainter> <QPalette> <QPixmap>
    <QScreen> <QWindow>
    <QApplication> <QFrame> <QLabel> <QLineEdit> <QListWidget> <QMessageBox> <QPlainTextEdit>
    <QWidget>)

# The files AUTOMOC and rcc write hold no Qt headers worth loading a precompiled one for (the
# moc output is mostly included by the sources; most targets' mocs_compilation.cpp is empty).
function(_labcard_pch_skip_generated target)
    get_target_property(_dir ${target} BINARY_DIR)
    set_source_files_properties(${_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# labcard_precompile_qt_headers(<core|gui> <owner> [<target>...]): <owner> builds the header,
# the others reuse it. A target that is not defined in this build (a platform's) is left out.
function(labcard_precompile_qt_headers kind owner)
    target_precompile_headers(${owner} PRIVATE ${_labcard_pch_${kind}})
    _labcard_pch_skip_generated(${owner})
    foreach(_target IN LISTS ARGN)
        if(TARGET ${_target})
            target_precompile_headers(${_target} REUSE_FROM ${owner})
            _labcard_pch_skip_generated(${_target})
        endif()
    endforeach()
endfunction()

# layer_probe_services (tests/layers) too, so that its file is compiled as a services file is.
labcard_precompile_qt_headers(core labcard_services labcard_admin labcard-admin
                              bench_usage_report layer_probe_services)
get_property(_labcard_test_programs GLOBAL PROPERTY LABCARD_TEST_PROGRAMS)
# On Windows the program's main is compiled with Qt's entry point (QT_NEEDS_QMAIN), which the
# shared header was not made with: GCC would refuse it there.
set(_labcard_program labcard)
if(WIN32)
    set(_labcard_program)
endif()
labcard_precompile_qt_headers(gui labcard_screens labcard_workflow labcard_app ${_labcard_program}
                              labcard_test_support labcard_app_test_support
                              ${_labcard_test_programs} bench_roundtrips lab_station)
