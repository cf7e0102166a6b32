/*
 * Paints the button itself instead of leaving it to the style. The picture and the text come
 * first, shifted one pixel right and down while the button is down or checked. A bevel then goes
 * over them, chosen from the pressed, hovered and framed-at-rest states. The enter and leave
 * handlers keep the hovered flag that paintEvent reads, and every state change asks for a repaint.
 */
#include "screens/FlatButton.h"

#include "screens/Bevel.h"

#include <QEnterEvent>
#include <QPainter>

FlatButton::FlatButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void FlatButton::setFramedAtRest(bool framed) {
    m_framedAtRest = framed;
    update();
}

void FlatButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A checked button draws as pressed too, so a toggled button stays sunken until it is
    // unchecked.
    const bool pressed = isDown() || isChecked();
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);

    // The picture is drawn unscaled and centred; the frame goes over its edge pixels.
    if (!icon().isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap picture = icon().pixmap(iconSize(), devicePixelRatio(), mode);
        const QSize size = picture.deviceIndependentSize().toSize();
        // Centring uses the device-independent size: a 24×24 picture at ratio 2 has 48 device
        // pixels but takes 24, so in a 40-wide button it starts at x 8.
        const QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
        painter.drawPixmap(topLeft + shift, picture);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        painter.drawText(rect().translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

    // Pressed wins over hover and framed-at-rest, so a held button under the mouse draws sunken,
    // never raised.
    if (pressed)
        drawBevel(painter, rect(), false, palette());
    else if (m_hovered || m_framedAtRest)
        drawBevel(painter, rect(), true, palette());
}
