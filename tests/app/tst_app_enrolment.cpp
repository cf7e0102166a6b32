// The enrolment panel through the real lock screen, over a real SQLite file and the real machine
// store file.
#include "AppTestSupport.h"
#include "TestEnvironment.h"
#include "UnreadableFile.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "services/database/RecordDatabase.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

const QString kNotANumber = QStringLiteral("单位标识码必须为数字，请检查！");
const QString kUnknownUnit = QStringLiteral("单位标识码不存在，请先完成注册以获取标识码！");
const QString kUnitStored = QStringLiteral("单位标识码已确认，请重新运行软件完成记录！");
const QString kQueryPrefix = QStringLiteral("select 1 from dw where bzid=");

} // namespace

class TestEnrolment : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;

    QString idFile() const { return m_dir->filePath(QStringLiteral("id.txt")); }

    // A program on a computer without a unit: the enrolment panel is up and has the focus.
    std::unique_ptr<ProgramHarness> started() {
        auto h = startedProgram(m_db->connection(), m_dir->path());
        if (!activate(h->program().form1()))
            qFatal("the lock screen did not become active");
        return h;
    }

    // The user clicks into the unit code field, coming from outside the panel.
    static void enterPanel(TForm1& f1) {
        f1.Edit3->clearFocus();
        f1.Edit3->setFocus(Qt::MouseFocusReason);
    }

    static void confirm(TForm1& f1) { QTest::mouseClick(f1.SpeedButton1, Qt::LeftButton); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        useMachineStore(m_dir->filePath(QStringLiteral("machine.reg")));
        m_db = std::make_unique<TestDatabase>(TestDatabase::Sqlite, m_dir->path(), QString());
        m_db->addUnit({42, QStringLiteral("四十二中"), QStringLiteral("一班"), QString()});
        m_db->addUnit({-1, QStringLiteral("负一"), QString(), QString()});
        m_db->addUnit({2147483647, QStringLiteral("最大"), QString(), QString()});
        m_db->addUnit({-2147483647 - 1, QStringLiteral("最小"), QString(), QString()});
    }
    void cleanup() {
        m_db.reset();
        m_dir.reset();
    }

    // Showing the enrolment panel puts the focus into the unit code field, which pre-fills it.
    void panelTakesFocusAndPrefills() {
        writeFile(idFile(), "42");
        auto h = started();
        TForm1& f1 = h->program().form1();
        QVERIFY(f1.Panel2->isVisible());
        QVERIFY(activate(f1));
        QCOMPARE(QApplication::focusWidget(), f1.Edit3);
        QCOMPARE(f1.Edit3->text(), QStringLiteral("42"));
    }

    void idFilePrefill_data() {
        QTest::addColumn<int>("kind"); // 0 none, 1 file, 2 folder
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("isCode");
        QTest::newRow("no id.txt") << 0 << QByteArray() << QString() << false;
        QTest::newRow("345") << 1 << QByteArray("345") << QStringLiteral("345") << true;
        QTest::newRow("345 CR LF")
            << 1 << QByteArray("345\r\n") << QStringLiteral("345\r\n") << false;
        QTest::newRow("345 lone LF")
            << 1 << QByteArray("345\n") << QStringLiteral("345\r\n") << false;
        QTest::newRow("several lines")
            << 1 << QByteArray("1\n2\r\n3\r4") << QStringLiteral("1\r\n2\r\n3\r\n4") << false;
        QTest::newRow("folder named id.txt") << 2 << QByteArray() << QString() << false;
        // Only code 32 may lead the code; other blanks and separators reach the field unchanged.
        QTest::newRow("no-break space before the code") << 1
                                                        << QByteArray("\xC2\xA0"
                                                                      "345")
                                                        << QStringLiteral("\u00A0"
                                                                          "345")
                                                        << false;
        QTest::newRow("line separator is no line break") << 1
                                                         << QByteArray("3\xE2\x80\xA8"
                                                                       "45")
                                                         << QStringLiteral("3\u2028"
                                                                           "45")
                                                         << false;
        // Characters that a text document would take for line breaks reach the field as they are.
        QTest::newRow("paragraph separator is no line break") << 1
                                                              << QByteArray("3\xE2\x80\xA9"
                                                                            "45")
                                                              << QStringLiteral("3\u2029"
                                                                                "45")
                                                              << false;
        QTest::newRow("frame marks are no line breaks") << 1
                                                        << QByteArray("3\xEF\xB7\x90"
                                                                      "4\xEF\xB7\x91"
                                                                      "5")
                                                        << QStringLiteral("3\uFDD0"
                                                                          "4\uFDD1"
                                                                          "5")
                                                        << false;
        // A code followed by half a character is no code.
        QTest::newRow("unfinished multi-byte sequence")
            << 1 << QByteArray("345\xCB") << QStringLiteral("345\uFFFD") << false;
    }
    void idFilePrefill() {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field);
        QFETCH(bool, isCode);
        if (kind == 1)
            writeFile(idFile(), bytes);
        if (kind == 2)
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("id.txt")));
        m_db->addUnit({345, QStringLiteral("三四五"), QString(), QString()});
        auto h = started();
        TForm1& f1 = h->program().form1();
        f1.Edit3->setText(QStringLiteral("typed before"));
        DialogLog log;
        enterPanel(f1);
        QCOMPARE(f1.Edit3->text(), field);
        QVERIFY(log.boxes.isEmpty());

        confirm(f1);
        if (isCode) {
            QCOMPARE(log.texts(), QStringList{kUnitStored});
            QCOMPARE(h->program().database().lastStatementText(),
                     kQueryPrefix + QStringLiteral("345"));
            QCOMPARE(storedInteger(kUnitIdValue), std::optional<qint32>(345));
        } else {
            QCOMPARE(log.texts(), QStringList{kNotANumber});
            QVERIFY(!f1.isClosed());
        }
    }

    // What was read stays for the run; a later entry without the file keeps it.
    void loadedContentStaysForTheRun() {
        writeFile(idFile(), "345");
        auto h = started();
        TForm1& f1 = h->program().form1();
        enterPanel(f1);
        QCOMPARE(f1.Edit3->text(), QStringLiteral("345"));
        QVERIFY(QFile::remove(idFile()));
        f1.Edit3->setText(QStringLiteral("9"));
        enterPanel(f1);
        QCOMPARE(f1.Edit3->text(), QStringLiteral("345"));
        QVERIFY(!f1.Memo1->isVisible());
    }

    // An id.txt that cannot be read goes to the error box; the field and the loaded content stay.
    void unreadableIdFile() {
        writeFile(idFile(), "345");
        auto h = started();
        TForm1& f1 = h->program().form1();
        enterPanel(f1);
        writeFile(idFile(), "777");
        f1.Edit3->setText(QStringLiteral("typed"));
        DialogLog log;
        {
            const UnreadableFile unreadable(idFile());
            enterPanel(f1);
        }
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QVERIFY2(
            log.boxes[0].text.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(idFile())),
            qPrintable(log.boxes[0].text));
        QCOMPARE(f1.Edit3->text(), QStringLiteral("typed"));
        QVERIFY(f1.Panel2->isVisible());
        // The content loaded before is still what a later entry gives.
        QFile::remove(idFile());
        enterPanel(f1);
        QCOMPARE(f1.Edit3->text(), QStringLiteral("345"));
    }

    void codeNotation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("digits"); // empty: refused
        QTest::newRow("leading blank") << QStringLiteral(" 42") << QStringLiteral("42");
        QTest::newRow("plus sign") << QStringLiteral("+42") << QStringLiteral("42");
        QTest::newRow("leading zero") << QStringLiteral("042") << QStringLiteral("42");
        QTest::newRow("dollar hex") << QStringLiteral("$2A") << QStringLiteral("42");
        QTest::newRow("0x hex") << QStringLiteral("0x2a") << QStringLiteral("42");
        QTest::newRow("largest") << QStringLiteral("2147483647") << QStringLiteral("2147483647");
        QTest::newRow("smallest") << QStringLiteral("-2147483648") << QStringLiteral("-2147483648");
        QTest::newRow("all bits set") << QStringLiteral("$FFFFFFFF") << QStringLiteral("-1");
        QTest::newRow("trailing blank") << QStringLiteral("42 ") << QString();
        QTest::newRow("inner blank") << QStringLiteral("4 2") << QString();
        QTest::newRow("letter after") << QStringLiteral("42a") << QString();
        QTest::newRow("two signs") << QStringLiteral("++42") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("lone minus") << QStringLiteral("-") << QString();
        QTest::newRow("lone dollar") << QStringLiteral("$") << QString();
        QTest::newRow("beyond the range") << QStringLiteral("2147483648") << QString();
        QTest::newRow("nine hex digits") << QStringLiteral("$100000000") << QString();
        QTest::newRow("full-width digits") << QStringLiteral("４２") << QString();
    }
    void codeNotation() {
        QFETCH(QString, typed);
        QFETCH(QString, digits);
        auto h = started();
        TForm1& f1 = h->program().form1();
        const QString lookupAtStart = h->program().database().lastStatementText();
        f1.Edit3->setText(typed);
        DialogLog log;
        confirm(f1);
        if (digits.isEmpty()) {
            QCOMPARE(log.texts(), QStringList{kNotANumber});
            QCOMPARE(log.boxes[0].kind, DialogKind::Notice);
            // The database is not touched: no statement, and no connection opened (the
            // start-up closed its own).
            QCOMPARE(h->program().database().lastStatementText(), lookupAtStart);
            QVERIFY(!h->program().database().isOpen());
            QVERIFY(!f1.isClosed());
            QVERIFY(!storeHasValue(kUnitIdValue));
        } else {
            QCOMPARE(h->program().database().lastStatementText(), kQueryPrefix + digits);
            QCOMPARE(log.texts(), QStringList{kUnitStored});
            QCOMPARE(storedInteger(kUnitIdValue), std::optional<qint32>(digits.toInt()));
            QVERIFY(f1.isClosed());
        }
    }

    // A known code is stored, the connection is closed before the confirmation, the program ends;
    // the next start shows that unit's registration panel.
    void knownCodeIsStored() {
        auto h = started();
        TForm1& f1 = h->program().form1();
        QSignalSpy closed(&f1, &TForm1::closed);
        f1.Edit3->setText(QStringLiteral("42"));
        DialogLog log;
        bool openAtConfirmation = true;
        log.onOpen = [&](const DialogRecord&) {
            openAtConfirmation = h->program().database().isOpen();
        };
        confirm(f1);
        QCOMPARE(log.texts(), QStringList{kUnitStored});
        QVERIFY(!openAtConfirmation);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(storedInteger(kUnitIdValue), std::optional<qint32>(42));
        // This run's workflow values are not touched.
        QCOMPARE(h->program().state().UnitId, 0);
        QVERIFY(f1.Panel1->isHidden());
        h.reset();

        ProgramHarness next(m_db->connection(), m_dir->path());
        QVERIFY(next.start());
        QVERIFY(next.program().form1().Panel1->isVisible());
        QVERIFY(!next.program().form1().Panel2->isVisible());
        QCOMPARE(next.program().form1().Label3->text(), QStringLiteral("四十二中"));
        QCOMPARE(next.program().state().UnitId, 42);
    }

    void unknownCode() {
        auto h = started();
        TForm1& f1 = h->program().form1();
        f1.Edit3->setText(QStringLiteral("999"));
        DialogLog log;
        bool openAtMessage = false;
        log.onOpen = [&](const DialogRecord&) { openAtMessage = h->program().database().isOpen(); };
        confirm(f1);
        QCOMPARE(log.texts(), QStringList{kUnknownUnit});
        QCOMPARE(log.boxes[0].kind, DialogKind::Notice);
        QVERIFY(openAtMessage);
        QVERIFY(!h->program().database().isOpen());
        QVERIFY(f1.isClosed());
        QVERIFY(!storeHasValue(kUnitIdValue));
        QCOMPARE(h->writeAccessors(), 0);
    }

    void unreachableServerEndsTheProgram() {
        auto h = started();
        TForm1& f1 = h->program().form1();
        const QString dbFolder = QDir(m_dir->path()).filePath(QStringLiteral("db"));
        QVERIFY(QDir().rename(dbFolder, dbFolder + QStringLiteral(".away")));
        f1.Edit3->setText(QStringLiteral("42"));
        DialogLog log;
        confirm(f1);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
        QVERIFY(f1.isClosed());
        QVERIFY(!h->program().database().isOpen());
        QVERIFY(!storeHasValue(kUnitIdValue));
    }

    // The existence query fails: its text in the error box, the panel stays, the connection too.
    void failingQueryKeepsThePanel() {
        auto h = started();
        TForm1& f1 = h->program().form1();
        m_db->exec(QStringLiteral("alter table dw rename to dw_away"));
        f1.Edit3->setText(QStringLiteral("42"));
        DialogLog log;
        confirm(f1);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QVERIFY(log.boxes[0].text.contains(QStringLiteral("dw")));
        QVERIFY(!f1.isClosed());
        QVERIFY(f1.Panel2->isVisible());
        QVERIFY(h->program().database().isOpen());
        QVERIFY(!storeHasValue(kUnitIdValue));
    }

    // The store cannot be written (its folder cannot be made, even by root): the error box with
    // the reason, the panel stays, and OK again repeats the check and fails the same way.
    void storeWithoutRightsKeepsThePanel() {
        writeFile(m_dir->filePath(QStringLiteral("blocker")), "x");
        useMachineStore(m_dir->filePath(QStringLiteral("blocker/machine.reg")));
        auto h = started();
        TForm1& f1 = h->program().form1();
        QVERIFY(f1.Panel2->isVisible());
        f1.Edit3->setText(QStringLiteral("42"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            DialogLog log;
            bool openAtBox = true;
            log.onOpen = [&](const DialogRecord&) { openAtBox = h->program().database().isOpen(); };
            confirm(f1);
            QCOMPARE(log.boxes.size(), 1);
            QCOMPARE(log.boxes[0].kind, DialogKind::Error);
            // The store's text, with the system's reason for the refusal.
            QCOMPARE(log.boxes[0].text,
                     QStringLiteral("Failed to set data for 'dwid': %1/blocker/machine.reg: "
                                    "Not a directory.")
                         .arg(m_dir->path()));
            QVERIFY(!openAtBox);
            QCOMPARE(h->program().database().lastStatementText(),
                     kQueryPrefix + QStringLiteral("42"));
            QVERIFY(!f1.isClosed());
            QVERIFY(f1.Panel2->isVisible());
            QCOMPARE(h->writeAccessors(), attempt);
        }
    }

    // The focus going to a message box or to another window and coming back to the field is no
    // new entry into the panel: what the user typed stays, and id.txt is not read again.
    void focusComingBackKeepsTheField_data() {
        QTest::addColumn<bool>("throughBox");
        QTest::newRow("message box") << true;
        QTest::newRow("other window") << false;
    }
    void focusComingBackKeepsTheField() {
        QFETCH(bool, throughBox);
        writeFile(idFile(), "345");
        auto h = started();
        TForm1& f1 = h->program().form1();
        QCOMPARE(QApplication::focusWidget(), f1.Edit3);
        QCOMPARE(f1.Edit3->text(), QStringLiteral("345"));
        f1.Edit3->setText(QStringLiteral("42a"));
        if (throughBox) {
            // A real box, answered by closing it once it has taken the focus.
            QVERIFY(!Dialogs::hasObserver());
            bool boxHadFocus = false;
            QTimer::singleShot(0, this, [&] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    boxHadFocus = QTest::qWaitForWindowActive(box);
                    box->close();
                }
            });
            confirm(f1);
            QVERIFY(boxHadFocus);
            QVERIFY(!f1.isClosed());
        } else {
            QWidget other;
            other.show();
            QVERIFY(activate(other));
        }
        QVERIFY(activate(f1));
        QCOMPARE(QApplication::focusWidget(), f1.Edit3);
        QCOMPARE(f1.Edit3->text(), QStringLiteral("42a"));
    }

    // An id.txt that cannot be read is reported once: the focus coming back from the error box
    // does not read the file again (which would open the box again, and again).
    void unreadableIdFileIsReportedOnce() {
        writeFile(idFile(), "345");
        QVERIFY(!Dialogs::hasObserver());
        int boxes = 0;
        TForm1* form1 = nullptr;
        QTimer answer;
        answer.setInterval(0);
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !QTest::qWaitForWindowActive(box))
                return;
            // A second box means the loop; without the file the next reading finds nothing.
            if (++boxes == 2)
                QFile::remove(idFile());
            box->close();
            // As a window manager does, the lock screen becomes active again.
            if (form1)
                form1->activateWindow();
        });
        answer.start();
        std::unique_ptr<ProgramHarness> h;
        {
            const UnreadableFile unreadable(idFile());
            // The error box opens as the enrolment panel takes the focus, when the lock screen
            // has appeared; the focus then comes back to the panel, more than once.
            h = std::make_unique<ProgramHarness>(m_db->connection(), m_dir->path());
            form1 = &h->program().form1();
            QVERIFY(h->start());
            QVERIFY(activate(*form1));
            QTest::qWait(50);
        }
        answer.stop();
        QCOMPARE(boxes, 1);
        QCOMPARE(QApplication::focusWidget(), form1->Edit3);
        QVERIFY(form1->Panel2->isVisible());
    }

    void registrationPageLink() {
        auto h = started();
        TForm1& f1 = h->program().form1();
        DialogLog log;
        QTest::mouseClick(f1.Label8, Qt::LeftButton);
        QCOMPARE(h->browser().opened, QStringList{ProgramHarness::kRegistrationPage});
        QVERIFY(f1.isClosed());
        QVERIFY(log.boxes.isEmpty());
    }

    void registrationPageLinkWithoutBrowser() {
        auto h = started();
        TForm1& f1 = h->program().form1();
        h->browser().failure = QStringLiteral("Cannot start the browser");
        DialogLog log;
        QTest::mouseClick(f1.Label8, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QCOMPARE(log.boxes[0].text, QStringLiteral("Cannot start the browser."));
        QVERIFY(!f1.isClosed());
        QVERIFY(f1.Panel2->isVisible());
    }
};

QTEST_MAIN(TestEnrolment)
#include "tst_app_enrolment.moc"
