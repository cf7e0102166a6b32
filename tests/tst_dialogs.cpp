/*
 * Checks the dialog text rules through Dialogs' observer, which receives a DialogRecord for each
 * box shown, so the tests read kind, caption and text instead of looking at a window. Each test
 * installs the observer, triggers a box, and clears the observer again before comparing.
 */
#include "services/Dialogs.h"
#include "services/Failure.h"

#include <QtTest>

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the full-stop rule by character order: text ending in a character that sorts
    // after '.' (a letter, '/', Chinese) gets one. Text ending in '.', '!' or a quote mark keeps
    // its end, and empty text stays empty.
    void errorBoxText_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << QStringLiteral("Invalid data type for 'dwid")
                                                 << QStringLiteral("Invalid data type for 'dwid.");
        QTest::newRow("quote mark sorts before the full stop")
            << QStringLiteral("Failed to set data for 'dwid'") << QStringLiteral("Failed to set data for 'dwid'");
        QTest::newRow("full stop itself") << QStringLiteral("Done.") << QStringLiteral("Done.");
        QTest::newRow("exclamation mark") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("slash sorts after the full stop") << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::newRow("Chinese text") << QStringLiteral("连接失败") << QStringLiteral("连接失败.");
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
    }
    void errorBoxText() {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QCOMPARE(Dialogs::errorBoxText(failure), shown);
    }

    // runHandler catches the Failure, shows its message as an error box with the full stop added,
    // and returns, so the next handler still runs and sets `after`.
    void runHandlerShowsFailureInErrorBox() {
        QList<DialogRecord> seen;
        Dialogs::setObserver([&](const DialogRecord& r) { seen.append(r); });
        bool after = false;
        runHandler([] { throw Failure(QStringLiteral("boom")); });
        runHandler([&] { after = true; });
        // The observer holds `seen` by reference, so it is cleared before `seen` goes out of
        // scope.
        Dialogs::setObserver({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, DialogKind::Error);
        QCOMPARE(seen[0].caption, QStringLiteral("上机登记卡"));
        QCOMPARE(seen[0].text, QStringLiteral("boom."));
        QVERIFY(after);
    }

    // A notice shows its text as it is: the full-stop rule is the error box's alone.
    void noticeBox() {
        QList<DialogRecord> seen;
        Dialogs::setObserver([&](const DialogRecord& r) { seen.append(r); });
        Dialogs::showNotice(QStringLiteral("单位标识码已确认，请重新运行软件完成记录！"));
        Dialogs::setObserver({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, DialogKind::Notice);
        QCOMPARE(seen[0].caption, QStringLiteral("上机登记卡"));
        QCOMPARE(seen[0].text, QStringLiteral("单位标识码已确认，请重新运行软件完成记录！"));
    }

    void connectionFailureBox() {
        QList<DialogRecord> seen;
        Dialogs::setObserver([&](const DialogRecord& r) { seen.append(r); });
        Dialogs::showConnectionFailure();
        Dialogs::setObserver({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].caption, QStringLiteral("上机记录平台提示"));
        QCOMPARE(seen[0].text, QStringLiteral("无法连结远程服务器!请稍后重试。"));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
