#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>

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
// context menu, a middle click pastes) and a press dragged off the widget are no click.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const auto* widget = qobject_cast<const QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton && widget &&
                widget->rect().contains(mouse->position().toPoint()))
                m_onClick();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace WidgetSupport
