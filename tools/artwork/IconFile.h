#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// A Windows icon file (.ico) holding one picture per size, as windres puts it into a program.
// Pictures up to 255 pixels go in as 32-bit bitmaps with their transparency mask, which every
// reader of icons takes; a 256 pixel one as PNG, the form Windows expects at that size.
QByteArray iconFileData(const QList<QImage>& pictures);
