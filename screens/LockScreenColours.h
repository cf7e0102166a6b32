#pragma once

#include <QColor>

// The lock screen's colours. The panel picture is drawn with the same field colours, so the
// borderless edits merge with the boxes painted under them.
namespace LockScreenColours {

inline const QColor kPanel1Background(0xFC, 0xFE, 0xFD);
inline const QColor kFieldBackground(0xF1, 0xE4, 0xC4);
inline const QColor kFieldText(0x52, 0x37, 0x1D);
inline const QColor kListText(0x59, 0x28, 0x28);
inline const QColor kPanel2Background(0xD6, 0xD3, 0xCC);
inline const QColor kHeaderBand(0x97, 0x7A, 0x72);
inline const QColor kHeaderText(0xE4, 0xE4, 0xE4);
inline const QColor kUnitCodeBackground(0xDE, 0xDE, 0xDE);
inline const QColor kOkText(0x2C, 0x41, 0x32);
inline const QColor kLinkText(0x28, 0x3C, 0x2E);
// Shown when the platform refuses a screen grab.
inline const QColor kPlainBackdrop(0x3A, 0x3A, 0x3A);

} // namespace LockScreenColours
