/*
 * Checks the message boxes built by Dialogs: when errorBoxText adds a closing full stop, how
 * runHandler turns a thrown Failure into one error box and still lets the next handler run, the
 * captions and texts of the notice and connection-failure boxes, and that box text is never
 * rendered as markup. Most tests install an observer with Dialogs::setObserver, which records each
 * box as a DialogRecord, and clear it again with an empty function. The markup test relies on that
 * clearing: it verifies that no observer is left and then drives a real modal box.
 */
#include "screens/Dialogs.h"
#include "services/Failure.h"

#include <QLabel>
#include <QMessageBox>
#include <QtTest>

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void errorBoxText_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // Taken together, the rows fit one rule: a full stop is added only when the last
        // character's code is above that of '.' (0x2E). So 'd' (0x64), '/' (0x2F) and Chinese text
        // get one, while ''' (0x27), '!' (0x21) and '.' itself get none, and empty text stays
        // empty.
        QTest::newRow("letter gets a full stop") << QStringLiteral("Invalid data type for 'dwid")
                                                 << QStringLiteral("Invalid data type for 'dwid.");
        QTest::newRow("quote mark sorts before the full stop")
            << QStringLiteral("Failed to set data for 'dwid'")
            << QStringLiteral("Failed to set data for 'dwid'");
        QTest::newRow("full stop itself") << QStringLiteral("Done.") << QStringLiteral("Done.");
        QTest::newRow("exclamation mark") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("slash sorts after the full stop")
            << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::newRow("Chinese text") << QStringLiteral("连接失败") << QStringLiteral("连接失败.");
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
    }
    // Each row's failure text goes through errorBoxText alone, with no box shown, so the full-stop
    // rule is checked apart from the dialogs.
    void errorBoxText() {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QCOMPARE(Dialogs::errorBoxText(failure), shown);
    }

    // The first handler throws Failure("boom"): the exception must not leave runHandler but become
    // one error box reading "boom." with the program's caption. The second handler must still run
    // afterwards, which shows that one failing handler does not stop later ones.
    void runHandlerShowsFailureInErrorBox() {
        QList<DialogRecord> seen;
        Dialogs::setObserver([&](const DialogRecord& r) { seen.append(r); });
        bool after = false;
        runHandler([] { throw Failure(QStringLiteral("boom")); });
        runHandler([&] { after = true; });
        // The observer captures the local list by reference, so it is cleared before any QCOMPARE
        // can return early from the test and leave a dangling capture for the tests that follow.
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

    // The texts come from addresses, file lines and database rows: what looks like markup is
    // shown as it stands, never rendered.
    void boxesShowMarkupAsPlainText_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("error box, bold tag")
            << true << QStringLiteral("The address \"http://x/<b>bold</b>\" is not a web page");
        QTest::newRow("notice, entity and image")
            << false << QStringLiteral("&lt;<img src=\"x.png\">&amp;");
    }
    // The zero-delay timer fires inside the modal box's own event loop. It reads the box's
    // non-empty label and then accepts the box, so that showError or showNotice returns. asMarkup
    // starts true and shown starts empty, so a box that never appears fails the test.
    void boxesShowMarkupAsPlainText() {
        QFETCH(bool, error);
        QFETCH(QString, text);
        // With an observer installed no real box would be shown, and the timer would find nothing
        // to inspect.
        QVERIFY(!Dialogs::hasObserver());
        QString shown;
        bool asMarkup = true;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The label that holds the box's text: the one that is not the icon.
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    shown = label->text();
                    // How QLabel decides to render its text.
                    asMarkup =
                        label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
                }
            }
            box->accept();
        });
        if (error)
            Dialogs::showError(text);
        else
            Dialogs::showNotice(text);
        // Only the error box applies the full-stop rule, so its expected text goes through
        // errorBoxText first, while a notice must match its input exactly.
        const QString expected = error ? Dialogs::errorBoxText(text) : text;
        QCOMPARE(shown, expected);
        QVERIFY(!asMarkup);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
