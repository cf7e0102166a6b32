/*
 * Chooses once per process the installed family for each of two Chinese type styles, trying a list
 * in order of preference, and builds fonts of a given pixel size and weight from it. The kai style
 * falls back to the song family, and the song style to a fixed name.
 */
#include "screens/ScreenFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// First installed family of the list; the list is in order of preference.
QString firstInstalled(const QStringList& preferred) {
    // Matching ignores case but returns the list's own spelling of the family.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    // An empty string means no family on the list is installed.
    return {};
}

QFont make(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

namespace ScreenFonts {

QString songFamily() {
    // Computed at first call only; fonts installed later are not seen.
    static const QString family = [] {
        QString found = firstInstalled({
            QStringLiteral("宋体"),
            QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),
            QStringLiteral("新宋体"),
            QStringLiteral("AR PL UMing CN"),
            QStringLiteral("AR PL SungtiL GB"),
            QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Source Han Serif SC"),
            QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback"),
        });
        // Nothing Chinese at all: let the font matcher substitute per character.
        return found.isEmpty() ? QStringLiteral("SimSun") : found;
    }();
    return family;
}

QString kaiFamily() {
    static const QString family = [] {
        QString found = firstInstalled({
            QStringLiteral("楷体"),
            QStringLiteral("KaiTi"),
            QStringLiteral("楷体_GB2312"),
            QStringLiteral("KaiTi_GB2312"),
            QStringLiteral("STKaiti"),
            QStringLiteral("AR PL UKai CN"),
            QStringLiteral("AR PL KaitiM GB"),
            QStringLiteral("AR PL UKai TW"),
        });
        // Without a kai font the song family is used, which may itself be the fixed fallback.
        return found.isEmpty() ? songFamily() : found;
    }();
    return family;
}

QFont song(int pixelSize, bool bold) {
    return make(songFamily(), pixelSize, bold);
}

QFont kai(int pixelSize, bool bold) {
    return make(kaiFamily(), pixelSize, bold);
}

} // namespace ScreenFonts
