#pragma once

#include <QFont>
#include <QString>

// The two Chinese type styles of the windows: the song (Ming) style of "宋体" and the kai
// (brush) style of "楷体". Where these fonts are missing, the nearest installed font of the same
// style stands in; sizes are pixel heights at 96 dots per inch.
namespace ScreenFonts {

QString songFamily();
QString kaiFamily();

QFont song(int pixelSize, bool bold = false);
QFont kai(int pixelSize, bool bold = false);

} // namespace ScreenFonts
