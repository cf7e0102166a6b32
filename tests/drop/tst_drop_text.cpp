/*
 * Tests the drop text format in both directions. encodeDropText turns a DropRegistration into a
 * header line, one "key value" line per field in a fixed order, and an end line, throwing
 * std::invalid_argument for anything the format cannot carry. parseDropText reads such a text
 * back, and on refusal returns a result that tests false and, when asked, fills a reason string.
 * The tests start from one sample registration and its expected text, then check exact encoding,
 * round trips of awkward values, the per-value and whole-text size limits, and many malformed
 * texts made by swapping single lines of the sample.
 */
#include "DropText.h"

#include <QtTest>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

using Member = std::string DropRegistration::*;

// The seven value lines' members, in the text's order.
const Member kValueMembers[] = {&DropRegistration::ip,        &DropRegistration::mac,
                                &DropRegistration::className, &DropRegistration::jsjbh,
                                &DropRegistration::name,      &DropRegistration::zdy1,
                                &DropRegistration::zdy2};

// Fills every field except zdy1 and zdy2, which stay as constructed; kSampleText expects both as
// empty value lines, so sampleText only passes if they are empty.
DropRegistration sample() {
    DropRegistration r;
    r.id = "0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4b5";
    r.time = "2026-12-16 01:12:44";
    r.dwid = 1001;
    r.ip = "10.0.0.5";
    r.mac = "00-11-22-33-44-55";
    r.className = "计算机 一班";
    r.jsjbh = "A-12";
    r.name = "张三";
    return r;
}

// sample()'s text as the format spells it.
const QByteArray kSampleText = "labcard-drop 1\n"
                               "id 0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4b5\n"
                               "time 2026-12-16 01:12:44\n"
                               "dwid 1001\n"
                               "ip 10.0.0.5\n"
                               "mac 00-11-22-33-44-55\n"
                               "class %E8%AE%A1%E7%AE%97%E6%9C%BA%20%E4%B8%80%E7%8F%AD\n"
                               "jsjbh A-12\n"
                               "name %E5%BC%A0%E4%B8%89\n"
                               "zdy1 \n"
                               "zdy2 \n"
                               "end\n";

// Wraps the bytes without copying and takes the length from size() rather than a terminating NUL,
// so an embedded NUL still reaches the parser; the view lives only as long as bytes.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// A text (kSampleText unless given) with its line starting `key ` (or equal to key) replaced by
// `line` (which may be several lines, or empty to drop it).
QByteArray sampleWithLine(const QByteArray& key, const QByteArray& line,
                          const QByteArray& text = kSampleText) {
    QByteArray out;
    // Splitting after the final newline yields a trailing empty piece; skipping empty pieces drops
    // it, so each kept line gets exactly one '\n' back.
    for (const QByteArray& original : text.split('\n')) {
        if (original.isEmpty())
            continue;
        // Requiring the key alone or followed by a space keeps "zdy1" from matching "zdy12"; every
        // matching line is replaced, and a replacement without '\n' (as in "end") leaves the text
        // unterminated.
        if (original == key || original.startsWith(key + ' '))
            out += line;
        else
            out += original + '\n';
    }
    return out;
}

QByteArray withValue(const QByteArray& key, const QByteArray& encoded,
                     const QByteArray& text = kSampleText) {
    // The value goes in exactly as given, unescaped, after a single space, so rows can plant raw
    // or badly escaped bytes.
    return sampleWithLine(key, key + ' ' + encoded + '\n', text);
}

// 1024 bytes of valid UTF-8 in three-byte characters (and one 'a').
std::string longChinese() {
    std::string value;
    // Adds three-byte characters while one more still fits; with a limit of 1024 that is 341
    // characters, 1023 bytes, and the remaining byte is one 'a'.
    while (value.size() + 3 <= kMaxDropValueBytes)
        value += "汉";
    value.append(kMaxDropValueBytes - value.size(), 'a');
    return value;
}

} // namespace

// Each *_data slot fills a table that the slot of the same name runs once per row.
class TestDropText : public QObject {
    Q_OBJECT

private slots:
    // The encoder writes the format byte for byte, and the parser reads it back.
    void sampleText() {
        // The encoding is compared byte for byte, so any change in spacing, order or hex case
        // fails here.
        QCOMPARE(QByteArray::fromStdString(encodeDropText(sample())), kSampleText);
        std::string why;
        const auto parsed = parseDropText(view(kSampleText), &why);
        QVERIFY2(parsed, why.c_str());
        QVERIFY(*parsed == sample());
        // A successful parse must leave the reason string untouched.
        QVERIFY(why.empty());
    }

    // Rows cover what escaping must handle: a value containing an "end" line, '%' that must itself
    // be escaped, raw control bytes, four-byte UTF-8 and values at exactly the 1024-byte limit.
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("Chinese") << QByteArray("机房 三楼·计算机一班");
        QTest::newRow("spaces") << QByteArray("  two  spaces  ");
        QTest::newRow("percent") << QByteArray("100% %41 %%");
        QTest::newRow("newline") << QByteArray("line one\nend\nline three");
        QTest::newRow("tab and CR") << QByteArray("a\tb\r\n");
        QTest::newRow("quotes") << QByteArray("\"double\" 'single' `back`");
        QTest::newRow("every unreserved") << QByteArray("AZaz09-._~");
        QTest::newRow("reserved ASCII") << QByteArray("!#$&()*+,/:;=?@[]{}|\\^<>");
        QTest::newRow("four-byte character")
            << QByteArray("\xF0\x9F\x98\x80 U+10FFFF \xF4\x8F\xBF\xBF");
        QTest::newRow("1024 ASCII bytes") << QByteArray(1024, 'x');
        QTest::newRow("1024 bytes of Chinese") << QByteArray::fromStdString(longChinese());
    }

    // Each value line carries the awkward value, and the rest of the text stays as it was.
    void roundTrip() {
        QFETCH(QByteArray, value);
        // Each value member in turn takes the awkward value while the others keep the sample's, so
        // every line's escaping is checked on its own.
        for (const Member member : kValueMembers) {
            DropRegistration registration = sample();
            registration.*member = value.toStdString();
            const std::string text = encodeDropText(registration);
            QVERIFY(text.size() <= kMaxDropTextBytes);
            std::string why;
            const auto parsed = parseDropText(text, &why);
            // On failure the message shows the encoded text followed by the parser's reason.
            QVERIFY2(parsed, (text + why).c_str());
            QVERIFY(*parsed == registration);
        }
    }

    void unitRoundTrip_data() {
        QTest::addColumn<int>("dwid");
        // The int32 extremes check that dwid survives decimal writing and reading, including the
        // minimum, whose magnitude does not fit a positive int32.
        QTest::newRow("zero") << 0;
        QTest::newRow("minus one") << -1;
        QTest::newRow("largest") << std::numeric_limits<std::int32_t>::max();
        QTest::newRow("smallest") << std::numeric_limits<std::int32_t>::min();
    }

    void unitRoundTrip() {
        QFETCH(int, dwid);
        DropRegistration registration = sample();
        registration.dwid = dwid;
        const auto parsed = parseDropText(encodeDropText(registration));
        QVERIFY(parsed);
        QCOMPARE(parsed->dwid, dwid);
    }

    // A text of exactly the largest size is taken; one byte more is not, either way round.
    void textAtTheLimit() {
        // Clearing the seven values leaves only the fixed overhead, so left is the budget those
        // values can share.
        DropRegistration registration = sample();
        for (const Member member : kValueMembers)
            (registration.*member).clear();
        std::size_t left = kMaxDropTextBytes - encodeDropText(registration).size();
        for (const Member member : kValueMembers) {
            std::string& value = registration.*member;
            // Each '/' costs three encoded bytes and each 'a' one; e.g. with 5000 left and a 1024
            // limit, the first value takes 1024 slashes (3072), leaving 1928; the next takes 642
            // slashes (1926) and 2 'a's, reaching zero.
            const std::size_t escaped = std::min(kMaxDropValueBytes, left / 3); // "/" is %2F
            value.assign(escaped, '/');
            left -= 3 * escaped;
            const std::size_t plain = std::min(kMaxDropValueBytes - escaped, left);
            value.append(plain, 'a');
            left -= plain;
        }
        // Zero means the seven values could exactly fill the text; otherwise the setup itself
        // failed and the limit checks below would prove nothing.
        QCOMPARE(left, std::size_t(0));
        const std::string text = encodeDropText(registration);
        QCOMPARE(text.size(), kMaxDropTextBytes);
        QVERIFY(parseDropText(text));

        // One more byte puts the text one over the limit, which the encoder must refuse rather
        // than write.
        registration.zdy2 += 'a';
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeDropText(registration));
        // Skipping "zdy2 " (five bytes) inserts a raw 'a' at the start of that value, making a
        // text one byte over the limit for the parser.
        const std::size_t at = text.find("zdy2 ") + 5;
        const std::string longer = text.substr(0, at) + 'a' + text.substr(at);
        QVERIFY(!parseDropText(longer));
    }

    // Rows hold values the format's rules forbid: ids must be lowercase bare hex with dashes, time
    // needs a space separator, and text values must be UTF-8 without NUL and at most 1024 bytes.
    void encodeRefuses_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("id in uppercase")
            << QByteArray("id") << QByteArray("0B1F6F3E-2C4D-4E5F-8A9B-C0D1E2F3A4B5");
        QTest::newRow("id with braces")
            << QByteArray("id") << QByteArray("{0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4b5}");
        QTest::newRow("time with a T") << QByteArray("time") << QByteArray("2026-12-16T01:12:44");
        QTest::newRow("empty time") << QByteArray("time") << QByteArray();
        QTest::newRow("not UTF-8") << QByteArray("name") << QByteArray("\xD5\xC5\xC8\xFD"); // GBK
        QTest::newRow("surrogate") << QByteArray("name") << QByteArray("\xED\xA0\x80");
        QTest::newRow("NUL") << QByteArray("zdy1") << QByteArray("a\0b", 3);
        QTest::newRow("1025 bytes") << QByteArray("zdy2") << QByteArray(1025, 'x');
    }

    // What the format cannot carry is refused, not written into a text the parser would refuse.
    void encodeRefuses() {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        DropRegistration registration = sample();
        // Any field not named here falls through to zdy2, which is where the 1025-byte row lands.
        if (field == "id")
            registration.id = value.toStdString();
        else if (field == "time")
            registration.time = value.toStdString();
        else if (field == "name")
            registration.name = value.toStdString();
        else if (field == "zdy1")
            registration.zdy1 = value.toStdString();
        else
            registration.zdy2 = value.toStdString();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeDropText(registration));
    }

    // Seven values of 1024 bytes each are fine one by one but too long together.
    void encodeRefusesALongText() {
        // Each value passes the per-value limit, but escaped it grows to about 3070 bytes, and
        // seven of those exceed the text limit.
        DropRegistration registration = sample();
        for (const Member member : kValueMembers)
            registration.*member = longChinese();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeDropText(registration));
    }

    void parseRefuses_data() {
        QTest::addColumn<QByteArray>("text");
        // Kept as whole lines so the reorder and duplicate rows can find and repeat them.
        const QByteArray ip = "ip 10.0.0.5\n";
        const QByteArray mac = "mac 00-11-22-33-44-55\n";

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no header") << sampleWithLine("labcard-drop", {});
        QTest::newRow("another version") << sampleWithLine("labcard-drop", "labcard-drop 2\n");
        QTest::newRow("missing line") << sampleWithLine("mac", {});
        QTest::newRow("missing last value line") << sampleWithLine("zdy2", {});
        QTest::newRow("extra line") << sampleWithLine("zdy2", "zdy2 \nzdy3 \n");
        QTest::newRow("extra line before the header")
            << QByteArray("labcard-drop 1\n") + kSampleText;
        QTest::newRow("reordered lines") << QByteArray(kSampleText).replace(ip + mac, mac + ip);
        QTest::newRow("duplicated line") << sampleWithLine("ip", ip + ip);
        QTest::newRow("no end line") << sampleWithLine("end", {});
        QTest::newRow("end without a newline") << sampleWithLine("end", "end");
        QTest::newRow("bytes after end") << kSampleText + "x";
        QTest::newRow("empty line after end") << kSampleText + "\n";
        QTest::newRow("CRLF line ends") << QByteArray(kSampleText).replace("\n", "\r\n");
        QTest::newRow("CR before one newline") << sampleWithLine("dwid", "dwid 1001\r\n");
        QTest::newRow("empty value without its space") << sampleWithLine("zdy1", "zdy1\n");
        QTest::newRow("two spaces after the key") << withValue("ip", " 10.0.0.5");
        QTest::newRow("key in uppercase") << sampleWithLine("ip", "IP 10.0.0.5\n");
        // toPercentEncoding escapes every byte of the Chinese text, so each value line is about
        // 3070 bytes while its decoded value stays at 1024; only the total can be the cause of
        // refusal.
        QTest::newRow("text over 16 KiB") << [] {
            QByteArray text = kSampleText;
            for (const char* key : {"ip", "mac", "class", "jsjbh", "name", "zdy1", "zdy2"})
                text = withValue(key, QByteArray::fromStdString(longChinese()).toPercentEncoding(),
                                 text);
            return text;
        }();

        // Escaping must be canonical: hex is uppercase only, reserved and non-ASCII bytes must be
        // escaped, unreserved ones must not be, and each '%' needs two hex digits.
        QTest::newRow("lowercase hex") << withValue("name", "%e5%bc%a0%e4%b8%89");
        QTest::newRow("mixed-case hex") << withValue("name", "%E5%Bc%A0");
        QTest::newRow("raw space") << withValue("class", "one two");
        QTest::newRow("raw slash") << withValue("ip", "10.0.0.5/24");
        QTest::newRow("raw plus") << withValue("ip", "a+b");
        QTest::newRow("raw UTF-8") << withValue("name", "张三");
        QTest::newRow("raw tab") << withValue("name", "a\tb");
        QTest::newRow("raw NUL") << withValue("name", QByteArray("a\0b", 3));
        QTest::newRow("escaped unreserved letter") << withValue("jsjbh", "%41-12");
        QTest::newRow("lone percent") << withValue("zdy1", "%");
        QTest::newRow("percent and one digit") << withValue("zdy1", "a%4");
        QTest::newRow("percent not hex") << withValue("zdy1", "%G0");

        // Fixed fields are checked strictly: the id's exact shape and case, time's exact layout,
        // and dwid as plain decimal without leading zero, '+', "-0" or anything outside int32.
        QTest::newRow("id in uppercase") << withValue("id", "0B1F6F3E-2C4D-4E5F-8A9B-C0D1E2F3A4B5");
        QTest::newRow("id one short") << withValue("id", "0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4b");
        QTest::newRow("id one long") << withValue("id", "0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4b55");
        QTest::newRow("id dashes moved") << withValue("id", "0b1f6f3e2-c4d-4e5f-8a9b-c0d1e2f3a4b5");
        QTest::newRow("id not hex") << withValue("id", "0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4bg");
        QTest::newRow("id empty") << withValue("id", "");
        QTest::newRow("time with a T") << withValue("time", "2026-12-16T01:12:44");
        QTest::newRow("time without seconds") << withValue("time", "2026-12-16 01:12");
        QTest::newRow("time one-digit hour") << withValue("time", "2026-12-16 1:12:44");
        QTest::newRow("time with letters") << withValue("time", "2026-12-1a 01:12:44");
        QTest::newRow("time with a zone") << withValue("time", "2026-12-16 01:12:44Z");
        QTest::newRow("dwid above int32") << withValue("dwid", "2147483648");
        QTest::newRow("dwid below int32") << withValue("dwid", "-2147483649");
        QTest::newRow("dwid far above") << withValue("dwid", "99999999999999999999");
        QTest::newRow("dwid leading zero") << withValue("dwid", "01001");
        QTest::newRow("dwid minus zero") << withValue("dwid", "-0");
        QTest::newRow("dwid plus sign") << withValue("dwid", "+1001");
        QTest::newRow("dwid lone minus") << withValue("dwid", "-");
        QTest::newRow("dwid empty") << withValue("dwid", "");
        QTest::newRow("dwid with a space") << withValue("dwid", "1001 ");
        QTest::newRow("dwid hex") << withValue("dwid", "0x3E9");

        // Decoded values must be strict UTF-8, so overlong forms, surrogates, code points above
        // U+10FFFF and cut-off sequences fail; NUL fails even escaped, and 1025 bytes fails
        // whether raw or escaped, so the limit counts decoded bytes.
        QTest::newRow("overlong NUL") << withValue("name", "%C0%80");
        QTest::newRow("overlong slash") << withValue("name", "%E0%80%AF");
        QTest::newRow("overlong four-byte") << withValue("name", "%F0%8F%BF%BF");
        QTest::newRow("surrogate") << withValue("name", "%ED%A0%80");
        QTest::newRow("above U+10FFFF") << withValue("name", "%F4%90%80%80");
        QTest::newRow("five-byte lead") << withValue("name", "%F8%88%80%80%80");
        QTest::newRow("stray continuation") << withValue("name", "a%80");
        QTest::newRow("cut-off character") << withValue("name", "%E4%B8");
        QTest::newRow("GBK bytes") << withValue("name", "%D5%C5%C8%FD");
        QTest::newRow("escaped NUL") << withValue("zdy2", "a%00b");
        QTest::newRow("value of 1025 bytes") << withValue("zdy2", QByteArray(1025, 'x'));
        QTest::newRow("escaped value of 1025 bytes")
            << withValue("zdy2", QByteArray(1025, '/').toPercentEncoding());
    }

    void parseRefuses() {
        QFETCH(QByteArray, text);
        // Guards against a row whose key matched nothing and so left the sample unchanged, which
        // would rightly parse.
        QVERIFY(text != kSampleText);
        std::string why;
        QVERIFY(!parseDropText(view(text), &why));
        QVERIFY(!why.empty());
        // The reason argument is optional; refusal must not depend on it being passed.
        QVERIFY(!parseDropText(view(text))); // without asking why
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestDropText)
#include "tst_drop_text.moc"
