/*
 * Checks two text rules against tables of inputs and expected results. trimBlanks removes spaces
 * and control codes below the space from both ends, but keeps DEL, the no-break space and the
 * full-width space. codePageByteLength counts the bytes a text takes in the code page, where a
 * Chinese character takes two.
 */
#include "services/TextRules.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestTextRules : public QObject {
    Q_OBJECT
private slots:
    void trimBlanks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks around") << u"  张 三  "_s << u"张 三"_s;
        QTest::newRow("control characters") << u"\t\r\n\x01 A01\x1f\n"_s << u"A01"_s;
        // Text made only of blanks trims to an empty string, the same as an empty input does.
        QTest::newRow("blanks only") << u" \t \r\n"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("full-width space kept") << u"\u3000张三\u3000"_s << u"\u3000张三\u3000"_s;
        QTest::newRow("no-break space kept") << u"\u00a0x\u00a0"_s << u"\u00a0x\u00a0"_s;
        QTest::newRow("DEL kept") << u"\x7f"
                                     "a"_s
                                  << u"\x7f"
                                     "a"_s;
        // Code 0 counts as a blank, so a NUL at either end is removed like any other control code.
        QTest::newRow("code 0 at the ends") << QString(QChar(0)) + u"a"_s + QChar(0) << u"a"_s;
    }
    void trimBlanks() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(::trimBlanks(text), trimmed);
    }

    // The computer number may hold at most 10 bytes once trimmed.
    void codePageByteLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ten single-byte") << u"A123456789"_s << 10;
        QTest::newRow("five Chinese") << u"一二三四五"_s << 10;
        // The input is trimmed before it is counted, so the blanks around it add nothing and the
        // ten characters count 10.
        QTest::newRow("ten with blanks around, trimmed")
            << ::trimBlanks(u"  A123456789 \t"_s) << 10;
        QTest::newRow("eleven single-byte") << u"A1234567890"_s << 11;
        QTest::newRow("six Chinese") << u"一二三四五六"_s << 12;
        // Five Chinese characters at 2 bytes each plus one digit make 11, one over the limit.
        QTest::newRow("five Chinese and a digit") << u"一二三四五6"_s << 11;
        QTest::newRow("full-width digits") << u"１２３"_s << 6;
        // The euro sign takes a single byte, so the length is not simply two for every character
        // beyond ASCII.
        QTest::newRow("euro sign is one GBK byte") << u"€"_s << 1;
        // Characters outside GBK cost their GB18030 length, so they cannot pass a byte limit
        // cheaper than they are.
        QTest::newRow("emoji") << u"😀"_s << 4;
        QTest::newRow("emoji between letters") << u"a😀b"_s << 6;
        QTest::newRow("BMP character outside GBK") << u"\u1e9e"_s << 4;
        // Each emoji counts 4 and the Chinese character 2, so 4 + 4 + 2 = 10, exactly the limit.
        QTest::newRow("two emoji and a Chinese character") << u"😀😀一"_s << 10;
        // A lone high surrogate costs 4 bytes like a character outside GBK, plus 1 for the letter,
        // which makes 5.
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + u"a"_s << 5;
    }
    void codePageByteLength() {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(::codePageByteLength(text), bytes);
    }
};

QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
