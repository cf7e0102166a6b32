#include "workflow/TextRules.h"

#include <QStringEncoder>

#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

bool isBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}

// Bytes that text takes in a code page, or nothing when some character cannot be written in it.
// Qt knows GBK and GB18030 when it is built with ICU; elsewhere Windows' own code pages
// (936 is GBK, 54936 is GB18030) give the answer.
std::optional<qsizetype> encodedLength(QStringView text, const char* name,
                                       unsigned windowsCodePage) {
    QStringEncoder encoder(name);
    if (encoder.isValid()) {
        const QByteArray bytes = encoder.encode(text);
        if (encoder.hasError() || (bytes.isEmpty() && !text.isEmpty()))
            return std::nullopt;
        return bytes.size();
    }
#ifdef Q_OS_WIN
    if (text.isEmpty())
        return 0;
    const auto* wide = reinterpret_cast<LPCWCH>(text.utf16());
    BOOL usedDefault = FALSE;
    // GB18030 accepts no default-character query; it can write every character.
    const bool gb18030 = windowsCodePage == 54936;
    const int length = WideCharToMultiByte(windowsCodePage, gb18030 ? 0 : WC_NO_BEST_FIT_CHARS,
                                           wide, int(text.size()), nullptr, 0, nullptr,
                                           gb18030 ? nullptr : &usedDefault);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    return length;
#else
    Q_UNUSED(windowsCodePage);
    return std::nullopt;
#endif
}

std::optional<qsizetype> gbkLength(QStringView text) {
    return encodedLength(text, "GBK", 936);
}

// One character (a single UTF-16 unit or a surrogate pair). A character outside GBK takes what
// GB18030 gives it (four bytes); a lone surrogate, which no code page can hold, is charged four
// bytes as well.
qsizetype characterByteLength(QStringView character) {
    if (character.size() == 1 && character.front().isSurrogate())
        return 4;
    if (const auto gbk = gbkLength(character))
        return *gbk;
    return encodedLength(character, "GB18030", 54936).value_or(4);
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
        if (const auto whole = gbkLength(text))
            return int(*whole);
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
