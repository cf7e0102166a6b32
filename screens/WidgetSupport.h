#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

// Small pieces both windows build their controls with.
namespace WidgetSupport {

// Creates a child widget carrying its own name as objectName, so tests can find it.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Turns a mouse click on a widget that has no clicked signal of its own, a label or an edit,
// into a call: the left button released over the widget. Other buttons (a right click opens a
// context menu, a middle click pastes) and a press dragged off the widget are no click. A double
// click is one click: its second press comes as a double-click event, and the release after it
// is not another click (a link would otherwise open twice, the class list show and hide again).
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_secondOfDoubleClick = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const auto* widget = qobject_cast<const QWidget*>(watched);
            if (mouse->button() != Qt::LeftButton)
                return QObject::eventFilter(watched, event);
            const bool second = std::exchange(m_secondOfDoubleClick, false);
            if (!second && widget && widget->rect().contains(mouse->position().toPoint()))
                m_onClick();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
    bool m_secondOfDoubleClick = false;
};

} // namespace WidgetSupport
