#include "services/TextRules.h"

#include "services/ChineseCodePage.h"

#include <algorithm>
#include <optional>

namespace {

bool isBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}

// Bytes that text takes in a code page, or nothing when some character cannot be written in it.
std::optional<qsizetype> encodedLength(QStringView text, ChineseCodePage codePage) {
    const std::optional<QByteArray> bytes = encodeInCodePage(text, codePage);
    if (!bytes)
        return std::nullopt;
    return bytes->size();
}

std::optional<qsizetype> gbkLength(QStringView text) {
    return encodedLength(text, ChineseCodePage::Gbk);
}

// One character (a single UTF-16 unit or a surrogate pair). A character outside GBK takes what
// GB18030 gives it (four bytes); a lone surrogate, which no code page can hold, is charged four
// bytes as well.
qsizetype characterByteLength(QStringView character) {
    if (character.size() == 1 && character.front().isSurrogate())
        return 4;
    if (const auto gbk = gbkLength(character))
        return *gbk;
    return encodedLength(character, ChineseCodePage::Gb18030).value_or(4);
}

} // namespace

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

int codePageByteLength(const QString& text) {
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
