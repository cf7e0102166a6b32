#pragma once

#include "screens/Bevel.h"

#include <QColor>
#include <QFrame>
#include <QPainter>
#include <QString>

// A panel of the lock screen: a 1-pixel raised bevel, optionally inside a ring of its own
// background colour.
class BevelPanel final : public QFrame {
public:
    BevelPanel(QWidget* parent, const char* name, const QColor& background, int ring)
        : QFrame(parent), m_background(background), m_ring(ring) {
        setObjectName(QString::fromLatin1(name));
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        drawBevel(painter, rect().adjusted(m_ring, m_ring, -m_ring, -m_ring), true, palette());
    }

private:
    QColor m_background;
    int m_ring;
};
