#pragma once

#include <QToolButton>

// A flat button: it draws only its text or picture on its parent's surface until the mouse is
// over it, then a thin raised frame, and a sunken one with the content shifted one pixel right
// and down while pressed. It never takes the keyboard focus, so no key can click it.
class FlatButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);

    // Also draw the raised frame while the mouse is elsewhere (for a button that must be seen
    // as one before it is pointed at).
    void setFramedAtRest(bool framed);
    bool isFramedAtRest() const { return m_framedAtRest; }

    // True while the mouse is over the button.
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_framedAtRest = false;
    bool m_hovered = false;
};
