/*
 * Checks parseUnitCode, which turns text into a 32-bit code or gives no value. Accepted spellings
 * have leading spaces, at most one sign, and either decimal digits or hexadecimal digits after $,
 * 0x, 0X, x or X, with any number of leading zeros. Refused are trailing or inner blanks, tabs,
 * other kinds of space, line breaks, empty digit parts, a sign after a hexadecimal prefix,
 * full-width digits, fractions, exponents and values beyond 32 bits. Row names come from rowName,
 * so odd characters stay readable in test output.
 */
#include "workflow/UnitCode.h"

#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// A readable row name: control characters spelt out.
QByteArray rowName(const QString& text) {
    // Each character below code 32 becomes \x and two hex digits, so "42\r\n" is named
    // [42\x0d\x0a]. The brackets keep leading and trailing spaces visible, so " 42" and "42 " get
    // different names.
    QString name;
    for (QChar c : text)
        name +=
            c.unicode() < 32 ? u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QChar(u'0')) : QString(c);
    return (u"["_s + name + u"]"_s).toUtf8();
}
} // namespace

class TestUnitCode : public QObject {
    Q_OBJECT
private slots:
    void accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("code");
        const auto row = [](const QString& text, qint32 code) {
            QTest::newRow(rowName(text).constData()) << text << code;
        };
        for (const QString& spelling :
             {u"42"_s, u" 42"_s, u"   +42"_s, u"+42"_s, u"042"_s, u"$2A"_s, u"0x2a"_s, u"0X2A"_s,
              u"x2a"_s, u"X2a"_s, u"+$2A"_s, u"0000000000042"_s})
            row(spelling, 42);
        row(u"-42"_s, -42);
        row(u"0"_s, 0);
        row(u"-0"_s, 0);
        // These are the two ends of the decimal range; one past either end appears among the
        // refused rows.
        row(u"2147483647"_s, std::numeric_limits<qint32>::max());
        row(u"-2147483648"_s, std::numeric_limits<qint32>::min());
        row(u"$7FFFFFFF"_s, std::numeric_limits<qint32>::max());
        // Hexadecimal digits are a 32-bit two's complement pattern; a minus sign negates it.
        row(u"$FFFFFFFF"_s, -1);
        row(u"-$1"_s, -1);
        // $FFFFFFFF reads as -1, and the minus sign turns that into 1.
        row(u"-$FFFFFFFF"_s, 1);
        row(u"$80000000"_s, std::numeric_limits<qint32>::min());
        // Negating the smallest value wraps around to itself, as 32-bit arithmetic does.
        row(u"-$80000000"_s, std::numeric_limits<qint32>::min());
        row(u"$000000001"_s, 1);     // leading zeros are free
        row(u"0x00000000FF"_s, 255); // ... also after 0x
    }
    // A row passes only when the parse gives a value and that value equals the expected code
    // exactly.
    void accepted() {
        QFETCH(QString, text);
        QFETCH(qint32, code);
        const std::optional<qint32> parsed = parseUnitCode(text);
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, code);
    }

    void refused_data() {
        QTest::addColumn<QString>("text");
        // The hexadecimal limit is on value, not length. $100000000 is refused, while $000000001,
        // also nine digits, is accepted above.
        for (const QString& text : {u"42 "_s,
                                    u"4 2"_s,
                                    u"42a"_s,
                                    u"++42"_s,
                                    u"+-42"_s,
                                    u"- 42"_s,
                                    u""_s,
                                    u"   "_s,
                                    u"-"_s,
                                    u"+"_s,
                                    u"$"_s,
                                    u"0x"_s,
                                    u"x"_s,
                                    u"-$"_s,
                                    u"$ 2A"_s,
                                    u"$-1"_s,
                                    u"0x-1"_s,
                                    u"$2G"_s,
                                    u"４２"_s,
                                    u"42\r\n"_s,
                                    u"42\n"_s,
                                    u"\t42"_s,
                                    u"\u3000"
                                    "42"_s,
                                    u"\u00a0"
                                    "42"_s,
                                    u"42.0"_s,
                                    u"1e3"_s,
                                    u"2147483648"_s,
                                    u"-2147483649"_s,
                                    u"99999999999999999999"_s,
                                    u"$100000000"_s,
                                    u"0x123456789"_s,
                                    u"$$1"_s,
                                    u"0$1"_s})
            QTest::newRow(rowName(text).constData()) << text;
    }
    void refused() {
        QFETCH(QString, text);
        const std::optional<qint32> parsed = parseUnitCode(text);
        // If text is wrongly accepted, the message shows the value it parsed to. value_or(0) keeps
        // the expression valid when there is no value.
        QVERIFY2(!parsed.has_value(), qPrintable(QString::number(parsed.value_or(0))));
    }
};

QTEST_APPLESS_MAIN(TestUnitCode)
#include "tst_unitcode.moc"
