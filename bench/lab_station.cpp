// One computer of a room full of them, for scripts/room-run: labcard's own program (settings from
// LABCARD_CONFIG, the unit from LABCARD_MACHINE_STORE) that waits at its lock screen like a user
// who takes --hold-ms to fill it in, then registers as --name on computer --computer, clicking
// again after a connection message as a user would (at most --tries clicks, one a second).
// Prints when its lock screen came up and when its start-up finished (milliseconds since the
// epoch), for the room's figures. Exits 0 when registered, 3 when the program ended at start, 2
// when no click got through.
#include "app/Program.h"
#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/settings/InstallationSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

namespace {

class ShowStamp : public QObject {
public:
    qint64 shownAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && shownAt == 0)
            shownAt = QDateTime::currentMSecsSinceEpoch();
        return QObject::eventFilter(watched, event);
    }
};

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("hold-ms"), QStringLiteral("time at the lock screen"),
                        QStringLiteral("ms"), QStringLiteral("10000")},
                       {QStringLiteral("name"), QStringLiteral("who registers"),
                        QStringLiteral("text"), QStringLiteral("学生")},
                       {QStringLiteral("computer"), QStringLiteral("computer number"),
                        QStringLiteral("text"), QStringLiteral("1")},
                       {QStringLiteral("tries"), QStringLiteral("clicks at most"),
                        QStringLiteral("n"), QStringLiteral("30")}});
    parser.process(app);
    int connectionBoxes = 0;
    Dialogs::setObserver([&](const DialogRecord& box) {
        if (box.kind == DialogKind::ConnectionFailure)
            ++connectionBoxes;
        else
            std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
    });
    try {
        Program program(InstallationSettings::load(InstallationSettings::defaultPath()));
        // The lock screen is shown before the start-up asks the server; its show event marks
        // the moment.
        ShowStamp stamp;
        program.form1().installEventFilter(&stamp);
        const bool started = program.start();
        std::printf("lock screen at %lld\n", static_cast<long long>(stamp.shownAt));
        std::printf("start-up done at %lld\n",
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
        if (!started) {
            std::printf("ended at start (%d connection message(s))\n", connectionBoxes);
            return 3;
        }
        pause(parser.value(QStringLiteral("hold-ms")).toInt());
        TForm1& form1 = program.form1();
        form1.Edit1->setText(parser.value(QStringLiteral("computer")));
        form1.Edit2->setText(parser.value(QStringLiteral("name")));
        const int tries = parser.value(QStringLiteral("tries")).toInt();
        for (int click = 1; click <= tries; ++click) {
            form1.SpeedButton2->click();
            if (program.form2().isVisible()) {
                std::printf("registered with click %d (%d connection message(s))\n", click,
                            connectionBoxes);
                return 0;
            }
            if (form1.isClosed())
                break;
            pause(1000);
        }
        std::printf("not registered (%d connection message(s))\n", connectionBoxes);
        return 2;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    }
}
