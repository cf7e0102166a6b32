#pragma once

#include <QToolButton>

// A flat button: no frame until the mouse is over it, a sunken frame while pressed,
// never takes the keyboard focus, so no key can click it.
class FlatButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);
};
