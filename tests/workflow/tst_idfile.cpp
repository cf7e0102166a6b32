/*
 * Checks readIdFile against files written byte for byte into one temporary folder. A missing path
 * or a folder at the path gives no value. Any readable file gives its text with each line break
 * turned into CR LF and nothing else changed. A file the process cannot open throws a Failure that
 * names the path and the reason.
 */
#include "UnreadableFile.h"
#include "services/Failure.h"
#include "workflow/IdFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestIdFile : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. A file or a folder may be left at the shared path
    // (folderCountsAsNoFile leaves a folder), so both removals are needed for each test to start
    // with nothing there.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"id.txt"_s);
        QFile::remove(m_path);
        QDir(m_path).removeRecursively();
    }

    void noFile() { QVERIFY(!readIdFile(m_path).has_value()); }

    // A folder at the path reads as an absent file, not as a failure to open.
    void folderCountsAsNoFile() {
        QVERIFY(QDir().mkdir(m_path));
        QVERIFY(!readIdFile(m_path).has_value());
    }

    void content_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits alone") << "345"_ba << u"345"_s;
        QTest::newRow("empty file") << ""_ba << u""_s;
        QTest::newRow("CR LF kept") << "345\r\n"_ba << u"345\r\n"_s;
        QTest::newRow("lone LF") << "345\n"_ba << u"345\r\n"_s;
        QTest::newRow("lone CR") << "345\r"_ba << u"345\r\n"_s;
        QTest::newRow("several lines, mixed breaks") << "1\n2\r3\r\n4"_ba << u"1\r\n2\r\n3\r\n4"_s;
        // CR LF counts as one break. In "\r\r\n" the first CR stands alone, so it gives two
        // breaks. "\n\r" is LF then a lone CR, so it also gives two.
        QTest::newRow("CR before CR LF") << "\r\r\n"_ba << u"\r\n\r\n"_s;
        QTest::newRow("LF CR is two breaks") << "\n\r"_ba << u"\r\n\r\n"_s;
        QTest::newRow("nothing trimmed") << " \t345 "_ba << u" \t345 "_s;
        // The same text comes back from UTF-8 bytes and from GBK bytes; the GBK row also shows its
        // LF becoming CR LF.
        QTest::newRow("UTF-8") << "\xe5\xad\xa6\xe5\x8f\xb7 12"_ba << u"学号 12"_s;
        QTest::newRow("GBK") << "\xd1\xa7\xba\xc5\n12"_ba << u"学号\r\n12"_s;
        // Bytes that no encoding reads whole show as U+FFFD; none is dropped.
        QTest::newRow("UTF-8 cut off at the end") << "1001\xcb"_ba << u"1001\ufffd"_s;
        QTest::newRow("paragraph separator is no line break") << "12\xe2\x80\xa9"
                                                                 "34"_ba
                                                              << u"12\u2029"
                                                                 "34"_s;
        QTest::newRow("byte-order mark kept") << "\xef\xbb\xbf"
                                                 "345"_ba
                                              << u"\ufeff"
                                                 "345"_s;
    }
    // Writes the row's bytes raw through QFile, so readIdFile sees them with no text or line-break
    // translation.
    void content() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const std::optional<QString> read = readIdFile(m_path);
        QVERIFY(read.has_value());
        QCOMPARE(*read, text);
    }

    void unreadableFile() {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("345");
        file.close();

        // The file stays unreadable while this object lives. Where the platform cannot do that,
        // the test is skipped rather than failed.
        const UnreadableFile unreadable(m_path);
        if (!unreadable.active())
            QSKIP("cannot make a file unreadable for this process");
        try {
            readIdFile(m_path);
            QFAIL("an unreadable file was read");
        } catch (const Failure& failure) {
            // The expected message is built from the path and the reason text that UnreadableFile
            // reports.
            QCOMPARE(failure.message(),
                     u"Cannot open file \"%1\". %2"_s.arg(m_path, unreadable.reason()));
        }
    }

private:
    // One folder serves every test and is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_APPLESS_MAIN(TestIdFile)
#include "tst_idfile.moc"
