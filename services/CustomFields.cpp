#include "services/CustomFields.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// The markers around the five values, in their order.
const std::array<QString, 6> kMarkers = {QStringLiteral("z!"), QStringLiteral("z@"),
                                         QStringLiteral("z#"), QStringLiteral("z$"),
                                         QStringLiteral("z%"), QStringLiteral("z&")};

// One value of the zdy text, cut by the positions of its two markers alone. Positions are counted
// in characters (not code page bytes: a GBK trail byte can be 'z' or '@', so a byte search
// would find markers inside Chinese characters). Writing an absent marker as position -1, the value
// starts two characters after the opening marker and runs up to the closing marker; a negative
// length gives empty text. Besides the ordinary cases (both markers in order: the text between
// them; closing marker missing or first: empty) this also settles a missing opening marker with
// a present closing one: the value then runs from the second character of the text up to the
// closing marker.
QString cutValue(const QString& zdy, QStringView opening, QStringView closing) {
    const qsizetype open = zdy.indexOf(opening);
    const qsizetype close = zdy.indexOf(closing);
    const qsizetype start = open + 2;
    const qsizetype length = close - open - 2;
    if (close < 0 || length <= 0)
        return QString();
    return zdy.mid(start, length);
}

bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

CustomFields ParseCustomFields(const QString& zdy) {
    CustomFields fields;
    fields.Custom1Caption = cutValue(zdy, u"z!", u"z@");
    fields.Custom2Caption = cutValue(zdy, u"z@", u"z#");
    fields.LinkCaption = cutValue(zdy, u"z#", u"z$");
    fields.LinkUrl = cutValue(zdy, u"z$", u"z%");
    fields.StartPageUrl = cutValue(zdy, u"z%", u"z&");
    return fields;
}

QString formatCustomFields(const CustomFields& fields) {
    const std::array<std::pair<const char*, const QString*>, 5> values = {{
        {"--custom1", &fields.Custom1Caption},
        {"--custom2", &fields.Custom2Caption},
        {"--link-caption", &fields.LinkCaption},
        {"--link-url", &fields.LinkUrl},
        {"--start-page", &fields.StartPageUrl},
    }};
    QString zdy = kMarkers[0];
    for (size_t i = 0; i < values.size(); ++i) {
        for (const QString& marker : kMarkers) {
            if (values[i].second->contains(marker))
                throw Failure(
                    QCoreApplication::translate("CustomFields", "%1 must not hold the marker %2")
                        .arg(QLatin1String(values[i].first), marker));
        }
        zdy += *values[i].second + kMarkers[i + 1];
    }
    return zdy;
}

QStringList SplitCommaText(const QString& text) {
    // The text ends at its first character of code 0.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QStringView s = nul < 0 ? QStringView(text) : QStringView(text).left(nul);
    const qsizetype n = s.size();

    QStringList items;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(s[i]))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        QString item;
        if (s[i] == u'"') {
            // Quoted: runs to the next quote that is not doubled; a doubled quote is one quote.
            ++i;
            while (i < n) {
                if (s[i] == u'"') {
                    if (i + 1 < n && s[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                item += s[i];
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(s[i]) && s[i] != u',')
                ++i;
            item = s.mid(start, i - start).toString();
        }
        items.append(item);

        skipBlanks();
        if (i < n && s[i] == u',') {
            if (i == n - 1)
                items.append(QString());
            ++i;
            skipBlanks();
        }
    }
    return items;
}

QString joinCommaText(const QStringList& items) {
    QStringList written;
    for (const QString& item : items) {
        const bool quoted = item.isEmpty() || item.contains(u',') || item.contains(u'"') ||
                            std::any_of(item.begin(), item.end(), isBlank);
        written << (quoted ? QLatin1Char('"') +
                                 QString(item).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                                 QLatin1Char('"')
                           : item);
    }
    return written.join(QLatin1Char(','));
}
