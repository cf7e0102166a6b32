#include "admin/CommandTable.h"

#include "services/Failure.h"
#include "services/Language.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QTextStream>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#endif

namespace {

// The command's arguments, each exactly as given. QCoreApplication::arguments() decodes them with
// QString::fromLocal8Bit, which drops a leading U+FEFF from an argument on Linux.
QStringList commandArguments(const QCoreApplication& app, int argc, char* argv[]) {
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return app.arguments().mid(1);
#else
    Q_UNUSED(app);
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::ConvertInitialBom);
        args.append(decoder.decode(QByteArrayView(argv[i])));
    }
    return args;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    // The output is UTF-8 (an export in GBK when asked for) and goes out byte for byte, as on
    // Linux: no line end conversion of an export, and a console shows the Chinese texts right.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Chinese for a Chinese locale (LANG=zh_CN.UTF-8 and the like), English otherwise.
    try {
        applyLanguage(languageForLocale(QLocale::system()));
    } catch (const Failure& failure) {
        err << failure.message() << Qt::endl;
        return 1;
    }
    return runAdminCommand(commandArguments(app, argc, argv), out, err);
}
