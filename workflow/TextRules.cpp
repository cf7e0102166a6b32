#include "workflow/TextRules.h"

#include <QStringEncoder>

#include <algorithm>

namespace {

bool isBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}

// Bytes one character (a single UTF-16 unit or a surrogate pair) takes in the Chinese code page.
// A character outside GBK takes what GB18030 gives it (four bytes for anything beyond the BMP);
// a lone surrogate, which no code page can hold, is charged four bytes as well.
qsizetype characterByteLength(QStringView character) {
    if (character.size() == 1 && character.front().isSurrogate())
        return 4;
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(character);
    if (!gbk.hasError() && !bytes.isEmpty())
        return bytes.size();
    QStringEncoder gb18030("GB18030");
    const QByteArray wide = gb18030.encode(character);
    if (!gb18030.hasError() && !wide.isEmpty())
        return wide.size();
    return 4;
}

} // namespace

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

int CodePageByteLength(const QString& text) {
    const bool hasSurrogates =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    if (!hasSurrogates) {
        QStringEncoder gbk("GBK");
        const QByteArray bytes = gbk.encode(text);
        if (!gbk.hasError())
            return int(bytes.size());
    }
    // Some character is outside GBK: count character by character.
    qsizetype total = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        total += characterByteLength(QStringView(text).mid(i, width));
        i += width;
    }
    return int(total);
}
