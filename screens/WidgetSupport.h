#pragma once

#include <QEvent>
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

// Turns a mouse click (the button's release) on a widget that has no clicked signal of its own,
// a label or an edit, into a call.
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

} // namespace WidgetSupport
