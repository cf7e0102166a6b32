/*
 * Tests the lock screen TForm1 as a widget: where its two panels land for several display sizes,
 * its children's geometry, fonts, colours and text alignment, the tab order, the class list that
 * drops down under the class field, which keys and mouse buttons count as clicks, and how the
 * window behaves with a modal box over it, on close, on a retry and with no backdrop snapshot.
 * Each test gets a new TForm1 from init, wired to CountingHandlers, and cleanup deletes it. The
 * workflow never runs: tests only count the handler calls the form makes.
 */
#include "TestEnvironment.h"

#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/LockScreenHandlers.h"
#include "screens/ScreenFonts.h"
#include "screens/TForm1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// Each override only counts its call. okClick counts SpeedButton1Click on the enrolment panel, and
// submitClick counts SpeedButton2Click on the registration panel.
struct CountingHandlers : LockScreenHandlers {
    int formShow = 0, panel2Enter = 0, label8Click = 0, okClick = 0, submitClick = 0;
    void FormShow() override { ++formShow; }
    void Panel2Enter() override { ++panel2Enter; }
    void Label8Click() override { ++label8Click; }
    void SpeedButton1Click() override { ++okClick; }
    void SpeedButton2Click() override { ++submitClick; }
};

// The order matters: tests click item 1 and expect the Down arrow to reach the first and then the
// second name.
QStringList classes() {
    return {QStringLiteral("计算机2101"), QStringLiteral("计算机2102"),
            QStringLiteral("电子商务2201")};
}

} // namespace

class TestLockScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelPositions_data();
    void panelPositions();
    void layout_data();
    void layout();
    void panelPicture();
    void fonts_data();
    void fonts();
    void textAlignment_data();
    void textAlignment();
    void tabOrder_data();
    void tabOrder();
    void classPickerToggle();
    void classPickerPicksByMouse();
    void classPickerPicksByArrowKey();
    void typedClassStays();
    void replacedItemsPickNothing();
    void enterNeitherSubmitsNorConfirms();
    void enrolmentPanelNotReenteredFromOtherWindows();
    void onlyLeftClicksClick_data();
    void onlyLeftClicksClick();
    void modalBoxGetsAboveLockScreen();
    void closingTheWindowEndsTheProgram();
    void retryPanelRunsStartUpAgain();
    void missingSnapshotLeavesPlainBackdrop();

private:
    void showRegistrationPanel();

    // Owned by the test, and created and deleted for each test function, so no window state
    // carries from one test into the next.
    TForm1* m_form = nullptr;
    // Held by value and passed to the form by address: the address stays valid for as long as the
    // test object lives.
    CountingHandlers m_handlers;
};

void TestLockScreen::init() {
    // Reset by assignment because the same member serves every test, and its counts must start at
    // zero each time.
    m_handlers = CountingHandlers();
    m_form = new TForm1;
    m_form->setHandlers(&m_handlers);
}

void TestLockScreen::cleanup() {
    delete m_form;
    m_form = nullptr;
}

// Waiting for the window to become active is needed before the key clicks and focus checks that
// follow, since keyboard events only reach an active window. The zero-argument centerPanels places
// the panels before Panel1 is shown.
void TestLockScreen::showRegistrationPanel() {
    m_form->show();
    m_form->centerPanels();
    m_form->Panel1->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

// Worked from the rows: Panel1 (504 x 264) is centred across, at (800 - 504) / 2 = 148, but sits
// 12 pixels below the middle, at (600 - 264) / 2 + 12 = 180. Panel2 (400 x 200) sits 10 pixels
// below the middle. For the odd 1365 x 767 display, the halves round down: 861 / 2 = 430 and 503 /
// 2 + 12 = 263.
void TestLockScreen::panelPositions_data() {
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QPoint>("panel1");
    QTest::addColumn<QPoint>("panel2");
    QTest::newRow("800x600") << QSize(800, 600) << QPoint(148, 180) << QPoint(200, 210);
    QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(260, 264) << QPoint(312, 294);
    QTest::newRow("1366x768") << QSize(1366, 768) << QPoint(431, 264) << QPoint(483, 294);
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(708, 420) << QPoint(760, 450);
    QTest::newRow("odd 1365x767") << QSize(1365, 767) << QPoint(430, 263) << QPoint(482, 293);
}

void TestLockScreen::panelPositions() {
    QFETCH(QSize, display);
    QFETCH(QPoint, panel1);
    QFETCH(QPoint, panel2);
    m_form->centerPanels(display.width(), display.height());
    QCOMPARE(m_form->Panel1->pos(), panel1);
    QCOMPARE(m_form->Panel2->pos(), panel2);
    QCOMPARE(m_form->Panel1->size(), QSize(504, 264));
    QCOMPARE(m_form->Panel2->size(), QSize(400, 200));
}

// Each rectangle is in its parent panel's coordinates. A width of -1 marks a label whose size
// follows its text.
void TestLockScreen::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    const QString p1 = QStringLiteral("Panel1"), p2 = QStringLiteral("Panel2");
    QTest::newRow("Image2") << "Image2" << p1 << QRect(2, 2, 500, 260);
    QTest::newRow("Label3") << "Label3" << p1 << QRect(272, 12, 217, 24);
    QTest::newRow("Label6") << "Label6" << p1 << QRect(200, 149, 57, 20);
    QTest::newRow("Label7") << "Label7" << p1 << QRect(200, 181, 57, 20);
    QTest::newRow("SpeedButton2") << "SpeedButton2" << p1 << QRect(421, 224, 70, 28);
    QTest::newRow("Edit1") << "Edit1" << p1 << QRect(248, 53, 241, 22);
    QTest::newRow("Edit2") << "Edit2" << p1 << QRect(248, 117, 241, 22);
    QTest::newRow("Edit5") << "Edit5" << p1 << QRect(264, 181, 220, 22);
    QTest::newRow("Edit4") << "Edit4" << p1 << QRect(265, 149, 220, 22);
    QTest::newRow("Edit6") << "Edit6" << p1 << QRect(256, 83, 225, 24);
    QTest::newRow("ListBox1") << "ListBox1" << p1 << QRect(256, 104, 209, 105);
    QTest::newRow("Shape1") << "Shape1" << p2 << QRect(0, 0, 401, 33);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << p2 << QRect(64, 112, 281, 33);
    QTest::newRow("Edit3") << "Edit3" << p2 << QRect(64, 72, 281, 22);
    QTest::newRow("Memo1") << "Memo1" << p2 << QRect(24, 168, 105, 25);
    // Sized to their text: only the position is fixed.
    QTest::newRow("Label8") << "Label8" << p2 << QRect(192, 168, -1, -1);
    QTest::newRow("Label5") << "Label5" << p2 << QRect(8, 8, -1, -1);
}

void TestLockScreen::layout() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    auto* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // For these labels, only the position is compared, and the width must at least hold the text's
    // advance. The cast assumes that every row with a -1 width names a QLabel.
    if (geometry.width() < 0) {
        QCOMPARE(widget->pos(), geometry.topLeft());
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY(widget->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

// Image2 sits at (2, 2) in Panel1, so subtracting (2, 2) turns a panel point into a picture point.
// The three points lie about 3 pixels outside an edit: to the right of Edit5 (x 264 to 483) and
// Edit4, and to the left of Edit1 (from x 248). Each colour channel may differ by up to 6.
void TestLockScreen::panelPicture() {
    const QImage picture = m_form->Image2->pixmap().toImage();
    QCOMPARE(picture.size(), QSize(500, 260));
    // The edits merge with the light input boxes: a box's fill beside the edit is the edit's
    // background (within the JPEG's rounding).
    const QColor edit = m_form->Edit5->grab().toImage().pixelColor(5, 5);
    for (const QPoint panelPoint : {QPoint(486, 192), QPoint(486, 160), QPoint(245, 64)}) {
        const QColor box = picture.pixelColor(panelPoint - QPoint(2, 2));
        QVERIFY2(qAbs(box.red() - edit.red()) <= 6 && qAbs(box.green() - edit.green()) <= 6 &&
                     qAbs(box.blue() - edit.blue()) <= 6,
                 qPrintable(box.name() + QStringLiteral(" vs ") + edit.name()));
    }
}

// The families come from ScreenFonts, so the expected family is whatever family that call names on
// the machine running the test.
void TestLockScreen::fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");
    const QString kai = ScreenFonts::kaiFamily(), song = ScreenFonts::songFamily();
    const QColor brown(0x52, 0x37, 0x1D);
    QTest::newRow("Label3") << "Label3" << kai << 21 << true << brown;
    QTest::newRow("Label6") << "Label6" << kai << 20 << false << brown;
    QTest::newRow("Edit1") << "Edit1" << kai << 20 << true << brown;
    QTest::newRow("Edit6") << "Edit6" << kai << 20 << true << brown;
    QTest::newRow("ListBox1") << "ListBox1" << song << 13 << false << QColor(0x59, 0x28, 0x28);
    QTest::newRow("Label8") << "Label8" << song << 14 << false << QColor(0x28, 0x3C, 0x2E);
    QTest::newRow("Label5") << "Label5" << song << 14 << false << QColor(0xE4, 0xE4, 0xE4);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << song << 14 << false
                                  << QColor(0x2C, 0x41, 0x32);
    QTest::newRow("Edit3") << "Edit3" << song << 16 << false << QColor(Qt::black);
}

void TestLockScreen::fonts() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    auto* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    // Polishing applies the widget's style before its font and palette are read. Without it, the
    // test could see values that are later replaced.
    widget->ensurePolished();
    // The font actually matched, not merely the one asked for.
    const QFontInfo info(widget->font());
    QCOMPARE(info.family(), family);
    QCOMPARE(info.pixelSize(), pixelSize);
    QCOMPARE(info.bold(), bold);
    QPalette::ColorRole role = widget->foregroundRole();
    // Line edits and list widgets draw their text with the Text role, not the foreground role, so
    // their colour is read from Text.
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QListWidget*>(widget))
        role = QPalette::Text;
    QCOMPARE(widget->palette().color(role), colour);
}

void TestLockScreen::textAlignment_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("centred");
    QTest::newRow("computer number") << "Edit1" << true;
    QTest::newRow("name") << "Edit2" << true;
    QTest::newRow("class") << "Edit6" << true;
    QTest::newRow("unit code") << "Edit3" << true;
    QTest::newRow("custom field 1") << "Edit4" << false;
    QTest::newRow("custom field 2") << "Edit5" << false;
}

// The window and both panels are shown so that the edit is laid out at its real width before
// painting. Each caret position is read as the centre of its cursor rectangle, before the first
// character and after the second. Centred text must have its midpoint within 3 pixels of width /
// 2, for example 120 for Edit1's 241 pixels. Left-aligned text must start within 8 pixels of the
// left edge.
void TestLockScreen::textAlignment() {
    QFETCH(QString, name);
    QFETCH(bool, centred);
    auto* edit = m_form->findChild<QLineEdit*>(name);
    QVERIFY(edit);
    m_form->show();
    m_form->Panel1->show();
    m_form->Panel2->show();
    edit->setText(QStringLiteral("12"));
    // The line edit places its text when it paints.
    edit->grab();
    edit->setCursorPosition(0);
    const int textStart = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setCursorPosition(2);
    const int textEnd = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int middle = edit->width() / 2;
    if (centred) {
        QVERIFY2(qAbs((textStart + textEnd) / 2 - middle) <= 3,
                 qPrintable(QStringLiteral("text from %1 to %2 in a field %3 wide")
                                .arg(textStart)
                                .arg(textEnd)
                                .arg(edit->width())));
    } else {
        QVERIFY(textStart < 8);
    }
}

// Every order ends on the field it started from, which shows that Tab wraps around inside the
// panel. ListBox1 joins the cycle only while it is open.
void TestLockScreen::tabOrder_data() {
    QTest::addColumn<bool>("customFields");
    QTest::addColumn<bool>("classList");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("all fields") << true << false << false << QStringList{"Edit1", "Edit2", "Edit5",
                                                                         "Edit4", "Edit6", "Edit1"};
    QTest::newRow("without custom fields")
        << false << false << false << QStringList{"Edit1", "Edit2", "Edit6", "Edit1"};
    QTest::newRow("class list shown")
        << true << true << false
        << QStringList{"Edit1", "Edit2", "Edit5", "Edit4", "Edit6", "ListBox1", "Edit1"};
    QTest::newRow("shift+tab") << true << false << true
                               << QStringList{"Edit1", "Edit6", "Edit4", "Edit5", "Edit2", "Edit1"};
}

// The items are added before the panel is shown because an empty class list never opens.
// Edit6Click opens the list the way a click on the class field does.
void TestLockScreen::tabOrder() {
    QFETCH(bool, customFields);
    QFETCH(bool, classList);
    QFETCH(bool, backwards);
    QFETCH(QStringList, order);
    m_form->ListBox1->addItems(classes());
    showRegistrationPanel();
    m_form->Edit4->setVisible(customFields);
    m_form->Edit5->setVisible(customFields);
    if (classList)
        m_form->Edit6Click();
    QCOMPARE(m_form->ListBox1->isVisible(), classList);

    m_form->Edit1->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
    // Tabbing through the class list does not pick a class.
    QVERIFY(m_form->Edit6->text().isEmpty());
}

// The list must cover Edit2 and Edit5 and also be the topmost child at its centre, so it is drawn
// above those fields and not merely overlapping them.
void TestLockScreen::classPickerToggle() {
    showRegistrationPanel();
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    QVERIFY2(m_form->ListBox1->isHidden(), "an empty class list is never shown");

    m_form->ListBox1->addItems(classes());
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    QVERIFY(m_form->ListBox1->isVisible());
    // The open list lies over the name and custom fields.
    QVERIFY(m_form->ListBox1->geometry().intersects(m_form->Edit2->geometry()));
    QVERIFY(m_form->ListBox1->geometry().intersects(m_form->Edit5->geometry()));
    QWidget* top = m_form->Panel1->childAt(m_form->ListBox1->geometry().center());
    QVERIFY(top && (top == m_form->ListBox1 || m_form->ListBox1->isAncestorOf(top)));

    // Moving the focus elsewhere leaves it open; a second click closes it.
    m_form->Edit1->setFocus();
    QVERIFY(m_form->ListBox1->isVisible());
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    QVERIFY(m_form->ListBox1->isHidden());
    // Closing the list by a second click picks nothing: the field stays empty.
    QVERIFY(m_form->Edit6->text().isEmpty());
}

// The text typed beforehand is replaced by the clicked class. Clicking the same item a second time
// must pick it again, even though the current row does not change, so picking cannot depend on a
// change of current row alone.
void TestLockScreen::classPickerPicksByMouse() {
    m_form->ListBox1->addItems(classes());
    showRegistrationPanel();
    m_form->Edit6->setText(QStringLiteral("typed"));
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    QListWidgetItem* second = m_form->ListBox1->item(1);
    QTest::mouseClick(m_form->ListBox1->viewport(), Qt::LeftButton, {},
                      m_form->ListBox1->visualItemRect(second).center());
    QCOMPARE(m_form->Edit6->text(), QStringLiteral("计算机2102"));
    QVERIFY(m_form->ListBox1->isHidden());

    // The same class again after the field was changed by hand: the click picks it once more.
    m_form->Edit6->setText(QStringLiteral("changed"));
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    QVERIFY(m_form->ListBox1->isVisible());
    QTest::mouseClick(m_form->ListBox1->viewport(), Qt::LeftButton, {},
                      m_form->ListBox1->visualItemRect(second).center());
    QCOMPARE(m_form->Edit6->text(), QStringLiteral("计算机2102"));
    QVERIFY(m_form->ListBox1->isHidden());
}

// The first Down press, with no item current, picks the first class. After the list reopens, the
// earlier pick is still the current row, so Down moves on to the second class. Each pick closes
// the list.
void TestLockScreen::classPickerPicksByArrowKey() {
    m_form->ListBox1->addItems(classes());
    showRegistrationPanel();
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    m_form->ListBox1->setFocus();
    QTest::keyClick(m_form->ListBox1, Qt::Key_Down);
    QCOMPARE(m_form->Edit6->text(), classes().first());
    QVERIFY(m_form->ListBox1->isHidden());

    // With a class picked before, the next arrow key press picks the next one.
    QTest::mouseClick(m_form->Edit6, Qt::LeftButton);
    m_form->ListBox1->setFocus();
    QTest::keyClick(m_form->ListBox1, Qt::Key_Down);
    QCOMPARE(m_form->Edit6->text(), classes().at(1));
    QVERIFY(m_form->ListBox1->isHidden());
}

// Typing into the class field neither opens the list nor has its text replaced by a class.
void TestLockScreen::typedClassStays() {
    m_form->ListBox1->addItems(classes());
    showRegistrationPanel();
    m_form->Edit6->setFocus();
    QTest::keyClicks(m_form->Edit6, QStringLiteral("Class 9"));
    QCOMPARE(m_form->Edit6->text(), QStringLiteral("Class 9"));
    QVERIFY(m_form->ListBox1->isHidden());
}

// setCurrentRow alone fills Edit6, so a change of current row counts as a pick. clear() also
// changes the current item, and that change must leave the field's typed text alone and leave the
// new items unselected.
void TestLockScreen::replacedItemsPickNothing() {
    m_form->ListBox1->addItems(classes());
    showRegistrationPanel();
    m_form->ListBox1->setCurrentRow(0);
    QCOMPARE(m_form->Edit6->text(), classes().first());
    m_form->Edit6->setText(QStringLiteral("typed"));
    m_form->Edit6Click();
    // A new unit's list replaces the items; the cleared selection picks nothing.
    m_form->ListBox1->clear();
    m_form->ListBox1->addItems({QStringLiteral("A"), QStringLiteral("B")});
    QCOMPARE(m_form->Edit6->text(), QStringLiteral("typed"));
    QVERIFY(m_form->ListBox1->isVisible());
    QVERIFY(m_form->ListBox1->selectedItems().isEmpty());
}

// Return, Enter and Space in every registration field, and Return and Enter in the unit code
// field, must call neither button's handler. Panel2Enter is called once, when the focus first goes
// into the enrolment panel.
void TestLockScreen::enterNeitherSubmitsNorConfirms() {
    showRegistrationPanel();
    for (QLineEdit* edit :
         {m_form->Edit1, m_form->Edit2, m_form->Edit5, m_form->Edit4, m_form->Edit6}) {
        edit->setFocus();
        edit->setText(QStringLiteral("1"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        QTest::keyClick(edit, Qt::Key_Space);
    }
    m_form->Panel1->hide();
    m_form->Panel2->show();
    m_form->Edit3->setFocus();
    QTest::keyClicks(m_form->Edit3, QStringLiteral("1001"));
    QTest::keyClick(m_form->Edit3, Qt::Key_Return);
    QTest::keyClick(m_form->Edit3, Qt::Key_Enter);
    QCOMPARE(m_handlers.submitClick, 0);
    QCOMPARE(m_handlers.okClick, 0);
    QCOMPARE(m_handlers.panel2Enter, 1);

    // The mouse does reach both buttons.
    QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(m_handlers.okClick, 1);
    m_form->Panel2->hide();
    m_form->Panel1->show();
    QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton);
    QCOMPARE(m_handlers.submitClick, 1);
}

// Panel2 is shown before the window, so the first focus lands in Edit3 and calls Panel2Enter once.
// The count must stay at 1 both after a modal box returns the focus and after another window has
// been active.
void TestLockScreen::enrolmentPanelNotReenteredFromOtherWindows() {
    QVERIFY(!Dialogs::hasObserver());
    m_form->Panel2->show();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Edit3);
    QCOMPARE(m_handlers.panel2Enter, 1);
    QTest::keyClicks(m_form->Edit3, QStringLiteral("abc"));

    // A real message box takes the focus and gives it back to the field: no new entering, so
    // what the user typed is not replaced by the pre-fill.
    QTimer::singleShot(0, this, [] {
        // This runs inside the notice's modal loop and closes the box, so that showNotice returns.
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    Dialogs::showNotice(QStringLiteral("单位标识码必须为数字，请检查！"));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Edit3);
    QCOMPARE(m_handlers.panel2Enter, 1);

    // Another window active for a while, then the lock screen again.
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_COMPARE(QApplication::focusWidget(), m_form->Edit3);
    QCOMPARE(m_handlers.panel2Enter, 1);
    QCOMPARE(m_form->Edit3->text(), QStringLiteral("abc"));
}

// Only a left press and release inside the widget counts. For the double-click rows, the whole
// sequence must count as one click: for Edit6, two clicks would open the list and close it again.
void TestLockScreen::onlyLeftClicksClick_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releasedOutside");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("link, left") << "Label8" << Qt::LeftButton << false << false << true;
    QTest::newRow("link, right") << "Label8" << Qt::RightButton << false << false << false;
    QTest::newRow("link, middle") << "Label8" << Qt::MiddleButton << false << false << false;
    QTest::newRow("link, dragged off") << "Label8" << Qt::LeftButton << true << false << false;
    QTest::newRow("link, double") << "Label8" << Qt::LeftButton << false << true << true;
    QTest::newRow("class, left") << "Edit6" << Qt::LeftButton << false << false << true;
    QTest::newRow("class, middle") << "Edit6" << Qt::MiddleButton << false << false << false;
    QTest::newRow("class, dragged off") << "Edit6" << Qt::LeftButton << true << false << false;
    QTest::newRow("class, double") << "Edit6" << Qt::LeftButton << false << true << true;
}

void TestLockScreen::onlyLeftClicksClick() {
    QFETCH(QString, name);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releasedOutside);
    QFETCH(bool, doubleClick);
    QFETCH(bool, clicks);
    m_form->ListBox1->addItems(classes());
    m_form->Panel1->show();
    m_form->Panel2->show();
    m_form->show();
    auto* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    const QPoint inside = widget->rect().center();
    if (doubleClick) {
        // What a double click delivers: a click, then a press with its double-click event.
        QTest::mouseClick(widget, button, {}, inside);
        QTest::mousePress(widget, button, {}, inside);
        QTest::mouseDClick(widget, button, {}, inside);
    } else {
        QTest::mousePress(widget, button, {}, inside);
    }
    QTest::mouseRelease(widget, button, {},
                        releasedOutside ? QPoint(widget->width() + 40, inside.y()) : inside);
    // A Label8 click reaches its handler. Edit6 has no handler in CountingHandlers, so its click
    // is judged by whether the form's own toggle opened the list.
    const bool clicked = name == QLatin1String("Label8") ? m_handlers.label8Click == 1
                                                         : m_form->ListBox1->isVisible();
    QCOMPARE(clicked, clicks);
}

// While the box is open, the lock screen must drop its stay-on-top state so that the box can come
// above it, and afterwards it must regain that state. keptOnTopWhileOpen starts true, so if the
// box is never seen, the test fails.
void TestLockScreen::modalBoxGetsAboveLockScreen() {
    QVERIFY(!Dialogs::hasObserver());
    showRegistrationPanel();
    QVERIFY(m_form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    bool keptOnTopWhileOpen = true;
    bool boxSeen = false;
    bool boxOwned = false;
    auto closeBox = [&] {
        QWidget* box = QApplication::activeModalWidget();
        boxSeen = box != nullptr;
        // The lock screen's own box: its transient on X11, its owned window on Windows.
        boxOwned = box && box->windowHandle() &&
                   box->windowHandle()->transientParent() == m_form->windowHandle();
        keptOnTopWhileOpen = m_form->isKeptOnTop() ||
                             m_form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        if (box)
            box->close();
    };
    // Within the program's event loop: the lock screen is a tool window, and closing the box
    // must not count as closing the program's last window.
    int exitCode = -1;
    // The outer timer runs inside exec. closeBox is queued before showNotice so that it runs
    // inside the box's loop. exit(42) is queued only after showNotice has returned, so an exit
    // code of 42 shows that closing the box did not end the program's loop first.
    QTimer::singleShot(0, this, [&] {
        QTimer::singleShot(0, this, closeBox);
        Dialogs::showNotice(QStringLiteral("请输入姓名"));
        QTimer::singleShot(0, this, [] { QCoreApplication::exit(42); });
    });
    exitCode = QCoreApplication::exec();
    QVERIFY(boxSeen);
    QVERIFY(boxOwned);
    QCOMPARE(exitCode, 42);
    QVERIFY(!keptOnTopWhileOpen);
    QVERIFY(m_form->isKeptOnTop());
    QVERIFY(m_form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m_form->isVisible());
    // Raising the window again after the box does not count as a new show: FormShow was called
    // only once.
    QCOMPARE(m_handlers.formShow, 1);
}

void TestLockScreen::closingTheWindowEndsTheProgram() {
    showRegistrationPanel();
    // close() must be accepted. The closed signal fires exactly once, and the window ends up
    // hidden with isClosed true.
    QSignalSpy closed(m_form, &TForm1::closed);
    // As the window manager's close request (Alt+F4) does it.
    QVERIFY(m_form->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_form->isClosed());
    QVERIFY(m_form->isHidden());
}

// The retry button calls FormShow again, which brings the count to 2, and it hides the retry
// panel.
void TestLockScreen::retryPanelRunsStartUpAgain() {
    m_form->show();
    QCOMPARE(m_handlers.formShow, 1);
    const QString text = QStringLiteral("无法读取安装设置文件 /etc/labcard/connection.ini 第 3 行");
    m_form->showStartUpFailure(text);
    QVERIFY(m_form->RetryPanel->isVisible());
    QCOMPARE(m_form->RetryLabel->text(), text);
    // Centred on the window and above the panels.
    QCOMPARE(m_form->RetryPanel->geometry().center(), m_form->rect().center());
    QVERIFY(m_form->RetryPanel->geometry().contains(
        m_form->RetryButton->geometry().translated(m_form->RetryPanel->pos())));
    QTest::mouseClick(m_form->RetryButton, Qt::LeftButton);
    QCOMPARE(m_handlers.formShow, 2);
    QVERIFY(m_form->RetryPanel->isHidden());
}

// snapshotSource is replaced by a source that gives a null image, the same result a refused grab
// gives. The window must then show the plain grey 0x3A3A3A, and Image1 must follow the window's
// new 320 x 200 size.
void TestLockScreen::missingSnapshotLeavesPlainBackdrop() {
    // A platform that refuses the screen grab gives a null picture.
    m_form->snapshotSource = [] { return QImage(); };
    m_form->CaptureScreen();
    m_form->resize(320, 200);
    const QImage shot = m_form->grab().toImage();
    QCOMPARE(QColor(shot.pixel(5, 5)), QColor(0x3A, 0x3A, 0x3A));
    QCOMPARE(m_form->Image1->geometry(), m_form->rect());
}

QTEST_MAIN(TestLockScreen)
#include "tst_lockscreen.moc"
