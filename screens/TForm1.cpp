#include "screens/TForm1.h"

#include "screens/FlatButton.h"
#include "screens/LockScreenHandlers.h"
#include "services/Dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

template <typename T> T* named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

bool isInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// Edit6Click fires on a mouse click inside the class field.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            m_onClick();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    Image1 = named<QLabel>(this, "Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    buildRegistrationPanel();
    buildEnrolmentPanel();
    buildRetryPanel();

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (isInside(now, Panel2) && !isInside(old, Panel2))
            Panel2Enter();
    });
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildRegistrationPanel() {
    Panel1 = named<QFrame>(this, "Panel1");
    Panel1->hide();
    Image2 = named<QLabel>(Panel1, "Image2");
    Label3 = named<QLabel>(Panel1, "Label3");
    Label3->setText(QStringLiteral("上机登记"));
    Label6 = named<QLabel>(Panel1, "Label6");
    Label6->setText(QStringLiteral("------"));
    Label7 = named<QLabel>(Panel1, "Label7");
    Label7->setText(QStringLiteral("------"));
    SpeedButton2 = named<FlatButton>(Panel1, "SpeedButton2");
    Edit1 = named<QLineEdit>(Panel1, "Edit1");
    Edit2 = named<QLineEdit>(Panel1, "Edit2");
    Edit5 = named<QLineEdit>(Panel1, "Edit5");
    Edit4 = named<QLineEdit>(Panel1, "Edit4");
    Edit6 = named<QLineEdit>(Panel1, "Edit6");
    ListBox1 = named<QListWidget>(Panel1, "ListBox1");
    ListBox1->hide();

    connect(SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    Edit6->installEventFilter(new ClickFilter(Edit6, [this] { Edit6Click(); }));
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox1Click);
}

void TForm1::buildEnrolmentPanel() {
    Panel2 = named<QFrame>(this, "Panel2");
    Panel2->hide();
    Label8 = named<QLabel>(Panel2, "Label8");
    Label8->setText(QStringLiteral("若没有单位标识码请点此获取"));
    Label8->installEventFilter(new ClickFilter(Label8, [this] { Label8Click(); }));
    Shape1 = named<QFrame>(Panel2, "Shape1");
    SpeedButton1 = named<FlatButton>(Panel2, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("确定"));
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);
    Label5 = named<QLabel>(Panel2, "Label5");
    Label5->setText(QStringLiteral("首次运行请在下列文本框中输入单位识别码"));
    Edit3 = named<QLineEdit>(Panel2, "Edit3");
    Memo1 = named<QPlainTextEdit>(Panel2, "Memo1");
    Memo1->hide();
}

void TForm1::buildRetryPanel() {
    RetryPanel = named<QFrame>(this, "RetryPanel");
    RetryPanel->hide();
    RetryLabel = named<QLabel>(RetryPanel, "RetryLabel");
    RetryLabel->setWordWrap(true);
    RetryButton = named<FlatButton>(RetryPanel, "RetryButton");
    RetryButton->setText(QStringLiteral("重试"));
    connect(RetryButton, &QAbstractButton::clicked, this, [this] {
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

void TForm1::CaptureScreen() {}

void TForm1::CenterPanels(int displayWidth, int displayHeight) {
    Panel1->move(displayWidth / 2 - 252, displayHeight / 2 - 120);
    Panel2->move(displayWidth / 2 - 200, displayHeight / 2 - 90);
}

void TForm1::CenterPanels() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        CenterPanels(screen->geometry().width(), screen->geometry().height());
}

void TForm1::showStartUpFailure(const QString& text) {
    RetryLabel->setText(text);
    RetryPanel->show();
    RetryPanel->raise();
}

void TForm1::hideStartUpFailure() {
    RetryPanel->hide();
}

void TForm1::FormShow() {
    if (m_handlers)
        runHandler([this] { m_handlers->FormShow(); });
}

void TForm1::Panel2Enter() {
    if (m_handlers)
        runHandler([this] { m_handlers->Panel2Enter(); });
}

void TForm1::Label8Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->Label8Click(); });
}

void TForm1::SpeedButton1Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->SpeedButton1Click(); });
}

void TForm1::SpeedButton2Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->SpeedButton2Click(); });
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
    m_closeRequested = true;
    if (m_closed)
        return;
    m_closed = true;
    QWidget::hide();
    emit closed();
}

void TForm1::setVisible(bool visible) {
    // The start-up sequence runs each time the window goes from hidden to shown, before it is
    // put on the screen; it may end the program instead.
    if (visible && isHidden() && !m_showing && !m_closed) {
        m_closeRequested = false;
        m_showing = true;
        FormShow();
        m_showing = false;
        if (m_closeRequested || m_closed)
            return;
    }
    QWidget::setVisible(visible);
}
