#include "workflow/UnitCode.h"

namespace {

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isDecimalDigit(QChar c) {
    // ASCII only: full-width digits are not part of the notation.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

std::optional<qint32> parseUnitCode(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' &&
               (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }

    if (i >= n)
        return std::nullopt; // nothing, a sign or a prefix without digits

    if (hex) {
        quint32 pattern = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int digit = hexDigitValue(text.at(i));
            if (digit < 0)
                return std::nullopt;
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            pattern = (pattern << 4) | quint32(digit);
        }
        // The digits are a two's complement pattern; a minus sign negates it, and negating
        // $80000000 (the smallest value) wraps around to itself, as 32-bit arithmetic does.
        if (negative)
            pattern = 0u - pattern;
        return qint32(pattern);
    }

    qint64 magnitude = 0;
    for (; i < n; ++i) {
        if (!isDecimalDigit(text.at(i)))
            return std::nullopt;
        magnitude = magnitude * 10 + (text.at(i).unicode() - u'0');
        if (magnitude > qint64(2147483648))
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > qint64(2147483647))
        return std::nullopt;
    return qint32(value);
}
