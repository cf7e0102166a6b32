#include "screens/TForm1.h"

#include "screens/BevelPanel.h"
#include "screens/CaptionLabel.h"
#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/LockScreenColours.h"
#include "screens/LockScreenHandlers.h"
#include "screens/LockScreenNotices.h"
#include "screens/MinimiseGuard.h"
#include "screens/NativeWindowState.h"
#include "screens/ScreenFonts.h"
#include "screens/ScreenResources.h"
#include "screens/WidgetSupport.h"
#include "screens/backdrop/Backdrop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

using WidgetSupport::ClickFilter;
using WidgetSupport::named;
using WidgetSupport::setColour;

using namespace LockScreenColours;

bool isInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// The class list: with nothing picked yet, the first arrow key press picks the first class
// (a list view would otherwise mark the first row as current on focus, and Down would skip it).
class ClassListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        if (selectedItems().isEmpty() && currentIndex().isValid())
            selectionModel()->clearCurrentIndex();
    }
};

// The registration panel's edits merge with the light boxes of the panel picture.
void styleRegistrationEdit(QLineEdit* edit) {
    edit->setFrame(false);
    edit->setFont(ScreenFonts::kai(20, true));
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 0px; background: %1; "
                                       "color: %2; }")
                            .arg(kFieldBackground.name(), kFieldText.name()));
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    ensureScreenResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // A tool window keeps the program off the task bar and out of the task switcher.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The program ends only through this window's Close() (closed()). Both windows are tool
    // windows, so each of the program's message boxes would otherwise be taken for the last
    // window, and closing it would close every window and quit.
    QApplication::setQuitOnLastWindowClosed(false);
    m_topmost = std::make_unique<TopmostKeeper>(this);
    // The program's boxes belong to this window while it is up, and neither it nor they stay
    // minimised.
    Dialogs::addOwner(this);
    new MinimiseGuard(this);
    setFont(ScreenFonts::song(16));
    setColour(this, QPalette::WindowText, Qt::black);

    Image1 = named<QLabel>(this, "Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAutoFillBackground(true);
    setColour(Image1, QPalette::Window, kPlainBackdrop);
    buildRegistrationPanel();
    buildEnrolmentPanel();
    buildNotices();
    // The window's tab order: the registration panel's controls, then the enrolment panel's.
    setTabOrder(ListBox1, Edit3);

    // The enrolment panel is entered when this window's focus moves into it from elsewhere in
    // the window or from nowhere. Judged by the window's own focus widget, which stays while a
    // message box or another window holds the focus: getting the focus back is no entering.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        const bool inPanel2 = isInside(focusWidget(), Panel2);
        const bool entered = inPanel2 && !m_focusInPanel2;
        m_focusInPanel2 = inPanel2;
        if (entered)
            Panel2Enter();
    });
    followPrimaryScreen(QGuiApplication::primaryScreen());
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
        followPrimaryScreen(screen);
        if (isVisible())
            fillWorkArea();
    });
    FormCreate();
}

TForm1::~TForm1() {
    // The widgets' own destruction moves the focus; this window must no longer hear of it.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(m_workAreaConnection);
}

void TForm1::buildRegistrationPanel() {
    Panel1 = new BevelPanel(this, "Panel1", kPanel1Background, 1);
    Panel1->setFixedSize(504, 264);
    Panel1->hide();

    Image2 = named<QLabel>(Panel1, "Image2");
    Image2->setGeometry(2, 2, 500, 260);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/panel1.jpg")));

    Label3 = named<QLabel>(Panel1, "Label3");
    Label3->setGeometry(272, 12, 217, 24);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3->setFont(ScreenFonts::kai(21, true));
    setColour(Label3, QPalette::WindowText, kFieldText);
    Label3->setText(tr("上机登记"));

    Label6 = named<CaptionLabel>(Panel1, "Label6");
    Label7 = named<CaptionLabel>(Panel1, "Label7");
    Label6->setGeometry(200, 149, 57, 20);
    Label7->setGeometry(200, 181, 57, 20);
    for (CaptionLabel* caption : {Label6, Label7}) {
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setFont(ScreenFonts::kai(20));
        caption->setAutoFillBackground(true);
        setColour(caption, QPalette::Window, kFieldBackground);
        setColour(caption, QPalette::WindowText, kFieldText);
        caption->setText(QStringLiteral("------"));
    }

    SpeedButton2 = named<FlatButton>(Panel1, "SpeedButton2");
    SpeedButton2->setGeometry(421, 224, 70, 28);

    Edit1 = named<QLineEdit>(Panel1, "Edit1");
    Edit1->setGeometry(248, 53, 241, 22);
    Edit2 = named<QLineEdit>(Panel1, "Edit2");
    Edit2->setGeometry(248, 117, 241, 22);
    Edit5 = named<QLineEdit>(Panel1, "Edit5");
    Edit5->setGeometry(264, 181, 220, 22);
    Edit4 = named<QLineEdit>(Panel1, "Edit4");
    Edit4->setGeometry(265, 149, 220, 22);
    Edit6 = named<QLineEdit>(Panel1, "Edit6");
    Edit6->setGeometry(256, 83, 225, 24);
    for (QLineEdit* edit : {Edit1, Edit2, Edit5, Edit4, Edit6})
        styleRegistrationEdit(edit);
    // The unit writes these captions, in any language and length. One too long for its place
    // takes up to 40 px from the start of its field, which keeps 180 px: about an 18-character
    // identity card number in the fields' type. Beyond that it shows smaller, then cut at its end.
    Label6->place(QRect(200, 149, 57, 20), Edit4, 57 + 40);
    Label7->place(QRect(200, 181, 57, 20), Edit5, 57 + 40);

    ListBox1 = named<ClassListBox>(Panel1, "ListBox1");
    ListBox1->setGeometry(256, 104, 209, 105);
    ListBox1->setFont(ScreenFonts::song(13));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setSortingEnabled(false);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid black; background: %1; "
                                           "color: %2; }")
                                .arg(kFieldBackground.name(), kListText.name()));
    ListBox1->hide();

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit5);
    setTabOrder(Edit5, Edit4);
    setTabOrder(Edit4, Edit6);
    setTabOrder(Edit6, ListBox1);

    connect(SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    Edit6->installEventFilter(new ClickFilter(Edit6, [this] { Edit6Click(); }));
    // A changed selection picks (mouse or arrow keys); a click on the item already selected too.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox1Click);
    connect(ListBox1, &QListWidget::itemClicked, this, &TForm1::ListBox1Click);
}

void TForm1::buildEnrolmentPanel() {
    Panel2 = new BevelPanel(this, "Panel2", kPanel2Background, 0);
    Panel2->setFixedSize(400, 200);
    Panel2->hide();

    Label8 = named<QLabel>(Panel2, "Label8");
    Label8->setFont(ScreenFonts::song(14));
    setColour(Label8, QPalette::WindowText, kLinkText);
    Label8->setText(tr("若没有单位标识码请点此获取"));
    Label8->adjustSize();
    Label8->move(192, 168);
    Label8->setCursor(Qt::PointingHandCursor);
    Label8->installEventFilter(new ClickFilter(Label8, [this] { Label8Click(); }));

    // The header band lies over the panel's bevel.
    Shape1 = named<QFrame>(Panel2, "Shape1");
    Shape1->setFrameShape(QFrame::NoFrame);
    Shape1->setGeometry(0, 0, 401, 33);
    Shape1->setAutoFillBackground(true);
    setColour(Shape1, QPalette::Window, kHeaderBand);

    SpeedButton1 = named<FlatButton>(Panel2, "SpeedButton1");
    SpeedButton1->setGeometry(64, 112, 281, 33);
    SpeedButton1->setFont(ScreenFonts::song(14));
    setColour(SpeedButton1, QPalette::ButtonText, kOkText);
    SpeedButton1->setText(tr("确定"));
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);

    Label5 = named<QLabel>(Panel2, "Label5");
    Label5->setFont(ScreenFonts::song(14));
    setColour(Label5, QPalette::WindowText, kHeaderText);
    Label5->setText(tr("首次运行请在下列文本框中输入单位识别码"));
    Label5->adjustSize();
    Label5->move(8, 8);

    Edit3 = named<QLineEdit>(Panel2, "Edit3");
    Edit3->setGeometry(64, 72, 281, 22);
    Edit3->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; padding: 0px; "
                                        "background: %1; color: black; }")
                             .arg(kUnitCodeBackground.name()));

    Memo1 = named<QPlainTextEdit>(Panel2, "Memo1");
    Memo1->setGeometry(24, 168, 105, 25);
    Memo1->hide();
    setTabOrder(Edit3, Memo1);
}

void TForm1::buildNotices() {
    m_notices = std::make_unique<LockScreenNotices>(this, Panel1, Panel2);
    RetryPanel = m_notices->RetryPanel;
    RetryLabel = m_notices->RetryLabel;
    RetryButton = m_notices->RetryButton;
    BusyLabel = m_notices->BusyLabel;
    connect(RetryButton, &QAbstractButton::clicked, this, [this] {
        if (m_handlersRunning > 0)
            return;
        hideStartUpFailure();
        FormShow();
    });
}

void TForm1::setHandlers(LockScreenHandlers* handlers) {
    m_handlers = handlers;
}

void TForm1::FormCreate() {
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit6})
        edit->setAlignment(Qt::AlignCenter);
}

void TForm1::CaptureScreen() {
    const QImage snapshot = snapshotSource ? snapshotSource() : captureSmoothedScreen();
    if (snapshot.isNull()) {
        // No snapshot: Image1's own plain backdrop colour shows.
        Image1->setPixmap(QPixmap());
        return;
    }
    QPixmap picture = QPixmap::fromImage(snapshot);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        picture.setDevicePixelRatio(screen->devicePixelRatio());
    Image1->setPixmap(picture);
}

void TForm1::centerPanels(int displayWidth, int displayHeight) {
    Panel1->move(displayWidth / 2 - 252, displayHeight / 2 - 120);
    Panel2->move(displayWidth / 2 - 200, displayHeight / 2 - 90);
}

void TForm1::centerPanels() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        centerPanels(screen->geometry().width(), screen->geometry().height());
}

void TForm1::showStartUpFailure(const QString& text) {
    m_notices->showStartUpFailure(text);
}

void TForm1::hideStartUpFailure() {
    m_notices->hideStartUpFailure();
}

void TForm1::setWaiting(bool waiting) {
    m_notices->setWaiting(waiting);
}

bool TForm1::isWaiting() const {
    return m_notices->isWaiting();
}

void TForm1::showServerAway(bool away) {
    m_notices->showServerAway(away);
}

bool TForm1::isServerAwayShown() const {
    return m_notices->isServerAwayShown();
}

void TForm1::runClick(void (LockScreenHandlers::*handler)()) {
    if (!m_handlers || m_handlersRunning > 0)
        return;
    ++m_handlersRunning;
    runHandler([this, handler] { (m_handlers->*handler)(); });
    --m_handlersRunning;
}

void TForm1::FormShow() {
    if (!m_handlers)
        return;
    ++m_handlersRunning;
    runHandler([this] { m_handlers->FormShow(); });
    --m_handlersRunning;
}

void TForm1::Panel2Enter() {
    if (m_handlers)
        runHandler([this] { m_handlers->Panel2Enter(); });
}

void TForm1::Label8Click() {
    runClick(&LockScreenHandlers::Label8Click);
}

void TForm1::SpeedButton1Click() {
    runClick(&LockScreenHandlers::SpeedButton1Click);
}

void TForm1::SpeedButton2Click() {
    runClick(&LockScreenHandlers::SpeedButton2Click);
}

void TForm1::ListBox1Click() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty())
        return;
    Edit6->setText(selected.first()->text());
    ListBox1->hide();
}

void TForm1::Edit6Click() {
    if (ListBox1->count() == 0)
        return;
    ListBox1->setVisible(!ListBox1->isVisible());
}

void TForm1::Close() {
    if (m_closed)
        return;
    m_closed = true;
    QWidget::hide();
    emit closed();
}

void TForm1::fillWorkArea() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

void TForm1::followPrimaryScreen(QScreen* screen) {
    disconnect(m_workAreaConnection);
    if (!screen)
        return;
    // The task bar moved or changed its size: the window follows the new work area.
    m_workAreaConnection = connect(screen, &QScreen::availableGeometryChanged, this, [this] {
        if (isVisible())
            fillWorkArea();
    });
}

bool TForm1::isKeptOnTop() const {
    return !m_modalBoxOpen;
}

void TForm1::applyStacking() {
    // Changed on the native window itself: changing the widget's flags would recreate and
    // re-show the window, which would run the start-up sequence again.
    QWindow* window = windowHandle();
    if (!window)
        return;
    Qt::WindowFlags flags = window->flags();
    flags.setFlag(Qt::WindowStaysOnTopHint, isKeptOnTop());
    if (flags != window->flags())
        window->setFlags(flags);
    // With a box open the window still answers another program's window that comes above it:
    // it goes back on top of it, below its own box, and the box keeps the keyboard. Otherwise a
    // window activated from the task bar would sit above the lock screen, usable, until the box
    // is answered.
    m_topmost->setActive(isVisible());
}

bool TForm1::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowBlocked:
        // One of the program's own modal boxes opened: it must be seen above the lock screen.
        m_modalBoxOpen = true;
        applyStacking();
        break;
    case QEvent::WindowUnblocked:
        m_modalBoxOpen = false;
        applyStacking();
        if (isVisible()) {
            raise();
            // A window manager may hand the focus elsewhere when the box goes; the keys belong
            // to the lock screen again.
            bringToForeground(this);
        }
        break;
    case QEvent::Show:
        applyStacking();
        break;
    case QEvent::Hide:
        m_topmost->setActive(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closed from outside (the window manager, Alt+F4): the program ends, as with every closing
    // of this window, instead of running on without a window.
    event->accept();
    Close();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    Image1->setGeometry(rect());
    m_notices->placeRetryPanel();
    QWidget::resizeEvent(event);
}

void TForm1::setVisible(bool visible) {
    // Going from hidden to shown: the lock screen covers the work area at once, over a picture of
    // the desktop taken just before it appears, and the start-up sequence runs behind it (its
    // waits for the server show the busy line). A computer whose room starts at once is covered
    // while its server is still busy answering the others. The sequence may end the program.
    if (visible && isHidden() && !m_showing && !m_closed) {
        m_showing = true;
        CaptureScreen();
        centerPanels();
        putOnScreen();
        FormShow();
        m_showing = false;
        if (m_closed)
            return;
        // The window appeared with nothing to focus; now that a panel is up, the keyboard goes
        // where showing the window would have put it (the enrolment panel's code field).
        if (!focusWidget() || !focusWidget()->isVisible())
            focusNextPrevChild(true);
        return;
    }
    QWidget::setVisible(visible);
}

void TForm1::putOnScreen() {
    fillWorkArea();
    keepOffTaskBar(this);
    QWidget::setVisible(true);
    // The lock screen takes the keyboard each time it is shown: what the student types goes to
    // its fields, not to a window beneath it. A window manager does not focus a window that keeps
    // off the task bar by itself, and Qt shows a tool window on Windows without activating it.
    bringToForeground(this);
}
