#include "screens/TForm2.h"

#include "screens/FlatButton.h"
#include "screens/LockScreenHandlers.h"
#include "services/Dialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

template <typename T> T* named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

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

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    Image1 = named<QLabel>(this, "Image1");
    Label1 = named<QLabel>(this, "Label1");
    Image2 = named<QLabel>(this, "Image2");
    Label4 = named<QLabel>(this, "Label4");
    Image3 = named<QLabel>(this, "Image3");
    Label2 = named<QLabel>(this, "Label2");
    Label5 = named<QLabel>(this, "Label5");
    Label5->setText(QStringLiteral("Label5"));
    Label5->installEventFilter(new ClickFilter(Label5, [this] { Label5Click(); }));
    SpeedButton1 = named<FlatButton>(this, "SpeedButton1");
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TForm2::SpeedButton1Click);
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::setHandlers(StatusBarHandlers* handlers) {
    m_handlers = handlers;
}

void TForm2::FormCreate() {
    resize(584, 41);
    int screenWidth = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenWidth = screen->geometry().width();
    move(screenWidth - 590, 0);
}

void TForm2::relayoutLabels() {}

void TForm2::FormShow() {
    if (m_handlers)
        runHandler([this] { m_handlers->FormShow(); });
}

void TForm2::Label5Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->Label5Click(); });
}

void TForm2::SpeedButton1Click() {
    if (m_handlers)
        runHandler([this] { m_handlers->SpeedButton1Click(); });
}

void TForm2::setVisible(bool visible) {
    // Opening the start page is requested before the bar becomes visible.
    if (visible && isHidden() && !m_showing) {
        m_showing = true;
        FormShow();
        m_showing = false;
    }
    QWidget::setVisible(visible);
}
