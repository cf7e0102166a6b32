/*
 * Exercises the store-file backend of machine settings the way the program reaches it, through
 * createMachineSettings with LABCARD_MACHINE_STORE pointed by init at a file inside a fresh
 * temporary folder. The shared case table drives storeCases: for reads it seeds the file with the
 * case's line, first checking that the parser gives the same type and bytes as the registry form,
 * then runs one operation and compares the result or the Failure message; for writes it checks the
 * stored bytes and the exact line afterwards. The other slots cover damaged and hand-made files,
 * names the file cannot hold, exact written text, file and lock rights, the sealed ".new" copy,
 * read-only access and later writes.
 */
#include "StoreCases.h"
#include "StoreFixture.h"
#include "services/Failure.h"
#include "services/machine/MachineSettings.h"
#include "services/machine/MachineStoreFile.h"

#include <QtTest>
#include <sys/stat.h>

namespace {

// The table's UTF-8 texts, a leading U+FEFF included (QString::fromUtf8 would drop it).
QString utf8Text(const char* text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // QByteArrayView built from a const char* stops at the terminating zero, so table texts cannot
    // carry a zero character; the "cut at the first zero character" case gives its bytes as hex
    // instead.
    return decoder.decode(QByteArrayView(text));
}

} // namespace

// The store file backend, reached the way the program reaches it: createMachineSettings with
// LABCARD_MACHINE_STORE pointing at a file of the test's own.
class TestMachineSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The store sits one folder below the temporary directory ("state"), so that folder is absent
    // until something creates it; openKeyCreatesFolderAndFile depends on that, and the tests that
    // write files first mkpath it.
    QString m_path;

    // Opens the machine key with creation allowed and returns null when that fails, so every
    // caller QVERIFYs the pointer before using it.
    std::unique_ptr<MachineSettings> openStore(SettingsAccess access) {
        auto settings = createMachineSettings(access);
        if (!settings->OpenKey(kMachineKeyPath, true))
            return nullptr;
        return settings;
    }

private slots:
    // Runs before every row. removeRecursively deletes the temporary folder itself, so mkpath
    // restores it empty; no store file or ".lock"/".new" file from an earlier row remains.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("state/machine.reg"));
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        qputenv("LABCARD_MACHINE_STORE", m_path.toUtf8());
    }

    // The table both backends share (the registry runs it under wine).
    void storeCases_data() {
        // Rows carry only an index into the table, so the row title is the case title and the slot
        // reads the shared Case directly.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(storecases::kCases)); ++i)
            QTest::newRow(storecases::kCases[i].title) << i;
    }
    void storeCases() {
        using storecases::Op;
        QFETCH(int, index);
        const storecases::Case& c = storecases::kCases[index];
        // Write cases start from no store file at all, and their type, text and hex describe the
        // value after the write; read cases describe the value that must be there before.
        const bool writes = c.op == Op::WriteInteger || c.op == Op::WriteString;
        const QString name = utf8Text(c.valueName);
        // Text cases are turned into registry text bytes by registryTextData; hex cases decode two
        // digits per byte, e.g. "2a000000" gives 2a 00 00 00, the little-endian dword 42; a
        // missing value has neither and gives empty bytes.
        const QByteArray rawData =
            c.text ? registryTextData(utf8Text(c.text)) : QByteArray::fromHex(c.hex ? c.hex : "");

        // A read case's file holds the key and at most one value line. For "no key open" cases the
        // value is present, which shows that the operation answers without looking at it.
        if (!writes) {
            QDir().mkpath(QFileInfo(m_path).path());
            QStringList lines;
            if (c.type != storecases::kNoValue)
                lines << utf8Text(c.regLine);
            writeFile(m_path, storeText(lines));
            // The table's two forms of the value must agree, or the registry run tests
            // something else.
            if (c.type != storecases::kNoValue) {
                // In the letter-case rows this looks up "DWID" or "DwId" against a line written as
                // "dwid", so the parser's lookup must ignore letter case for the check to pass.
                const auto parsed = storedValue(m_path, utf8Text(c.valueName));
                QVERIFY(parsed);
                QCOMPARE(parsed->type, quint32(c.type));
                // Comparing hex forms prints readable bytes on a mismatch; e.g. hex(4):2a must
                // parse to the single byte 2a, not to a padded dword.
                QCOMPARE(parsed->data.toHex(), rawData.toHex());
            }
        }

        // Writes need Full access; reads use Read access, which readAccessRefusesWrites shows is
        // refused for writes.
        auto settings = createMachineSettings(writes ? SettingsAccess::Full : SettingsAccess::Read);
        // When keyOpen is false OpenKey is never called, so the operation runs on an accessor with
        // no key.
        if (c.keyOpen)
            QVERIFY(settings->OpenKey(kMachineKeyPath, true));

        QString result;
        QString failure;
        // Every operation reports failure by throwing Failure; result stays empty for writes,
        // matching the table's "" result for them.
        try {
            switch (c.op) {
            case Op::ValueExists:
                result =
                    settings->ValueExists(name) ? QStringLiteral("true") : QStringLiteral("false");
                break;
            case Op::ReadInteger:
                // Printed as a signed int, so the bytes 00 00 00 80 read as -2147483648 and ff ff
                // ff ff as -1.
                result = QString::number(settings->ReadInteger(name));
                break;
            case Op::ReadString:
                result = settings->ReadString(name);
                break;
            case Op::WriteInteger:
                // toInt parses the table's decimal text; "-2147483648" fits an int, so the lowest
                // value reaches the backend unchanged.
                settings->WriteInteger(name, QByteArray(c.argument).toInt());
                break;
            case Op::WriteString:
                settings->WriteString(name, utf8Text(c.argument));
                break;
            }
        } catch (const Failure& f) {
            failure = f.message();
        }
        // Compared even when no failure is expected (against ""), so an unexpected Failure fails
        // the row and shows its message.
        QCOMPARE(failure, utf8Text(c.failure ? c.failure : ""));
        if (!c.failure)
            QCOMPARE(result, utf8Text(c.result));

        if (writes) {
            // The accessor is destroyed before the file is inspected, so the checks see the file
            // as the write left it once nothing holds it open.
            settings.reset();
            // A write case with no value is one that must fail; since OpenKey was skipped the file
            // may not exist, and if it does it must not hold the name.
            if (c.type == storecases::kNoValue) {
                if (QFile::exists(m_path))
                    QVERIFY(!storedValue(m_path, name));
                return;
            }
            const auto stored = storedValue(m_path, name);
            QVERIFY(stored);
            QCOMPARE(stored->type, quint32(c.type));
            QCOMPARE(stored->data.toHex(), rawData.toHex());
            const QString text = QString::fromUtf8(readFile(m_path));
            // The line must sit between two CRLFs, i.e. be a whole line of its own; e.g. writing
            // -1 must yield exactly "dwid"=dword:ffffffff.
            QVERIFY2(text.contains(QStringLiteral("\r\n") + utf8Text(c.regLine) +
                                   QStringLiteral("\r\n")),
                     qPrintable(text));
        }
    }

    void damagedFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason"); // %1 stands for the file name

        // The reason is completed per row and %1 is later filled with m_path by damagedFile.
        const QString at = QStringLiteral("Machine settings store \"%1\", line ");
        QTest::newRow("unknown type") << storeText({QStringLiteral("\"dwid\"=dwrod:0000002a")})
                                      << at + QStringLiteral("4: unknown value type \"dwrod\"");
        QTest::newRow("unknown hex type")
            << storeText({QStringLiteral("\"dwid\"=hex(zz):2a")})
            << at + QStringLiteral("4: unknown value type \"hex(zz)\"");
        QTest::newRow("broken escape")
            << storeText(
                   {QStringLiteral("\"dwid\"=dword:1"), QStringLiteral("\"regjsjbh\"=\"a\\qb\"")})
            << at + QStringLiteral("5: broken escape \"\\q\" (only \\\\ and \\\" are allowed)");
        QTest::newRow("backslash at the end")
            << storeText({QStringLiteral("\"regjsjbh\"=\"ab\\")})
            << at + QStringLiteral("4: broken escape \"\\\" at the end of the line");
        QTest::newRow("missing closing quote") << storeText({QStringLiteral("\"regjsjbh\"=\"A-12")})
                                               << at + QStringLiteral("4: missing closing quote");
        QTest::newRow("text after the value")
            << storeText({QStringLiteral("\"regjsjbh\"=\"A\"B\"")})
            << at + QStringLiteral("4: unexpected text after the closing quote");
        QTest::newRow("wrong header")
            << QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]\r\n\"dwid\"="
                          "dword:2a\r\n")
            << at + QStringLiteral("1: the file must begin with the line \"Windows Registry Editor "
                                   "Version 5.00\"");
        QTest::newRow("empty file") << QByteArray()
                                    << at + QStringLiteral("1: the file is empty; it must begin "
                                                           "with the line \"Windows Registry "
                                                           "Editor Version 5.00\"");
        QByteArray junk = storeText({QStringLiteral("\"dwid\"=dword:2a")});
        junk.append("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\xff\xfe", 12);
        QTest::newRow("binary junk") << junk << at + QStringLiteral("5: binary data (a zero byte)");
        QTest::newRow("not UTF-8") << storeText({QStringLiteral("\"dwid\"=dword:2a")}) +
                                          QByteArray("\"regjsjbh\"=\"\xc3\x28\"\r\n")
                                   << at + QStringLiteral("5: not UTF-8 text");
        // The escape character here is code 27, matching the reported "control character 27".
        QTest::newRow("control character")
            << storeText({QStringLiteral("\"regjsjbh\"=\"a\x1b[31mb\"")})
            << at + QStringLiteral("4: binary data (control character 27)");
        // Ten hexadecimal digits are two more than a dword's eight, so the value is refused rather
        // than cut.
        QTest::newRow("dword too long")
            << storeText({QStringLiteral("\"dwid\"=dword:1000000000")})
            << at +
                   QStringLiteral("4: a dword needs 1 to 8 hexadecimal digits, not \"1000000000\"");
        QTest::newRow("dword not hex") << storeText({QStringLiteral("\"dwid\"=dword:42x")})
                                       << at + QStringLiteral("4: a dword needs 1 to 8 hexadecimal "
                                                              "digits, not \"42x\"");
        QTest::newRow("bad hex byte")
            << storeText({QStringLiteral("\"dwid\"=hex(4):2a,\\"), QStringLiteral("  00,zz,00")})
            << at + QStringLiteral("4: \"zz\" is not a hexadecimal byte");
        QTest::newRow("continued past the end")
            << storeText({QStringLiteral("\"dwid\"=hex(4):2a,00,\\")})
            << at + QStringLiteral("4: the value ends with \"\\\" but no line continues it");
        QTest::newRow("value before any key")
            << QByteArray("Windows Registry Editor Version 5.00\r\n\r\n\"dwid\"=dword:2a\r\n")
            << at + QStringLiteral("3: a value before the first key line");
        QTest::newRow("value twice")
            << storeText({QStringLiteral("\"dwid\"=dword:2a"), QStringLiteral("\"DWID\"=dword:2b")})
            << at + QStringLiteral("5: value \"DWID\" appears twice in "
                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]");
        QTest::newRow("missing equals sign") << storeText({QStringLiteral("\"dwid\" dword:2a")})
                                             << at + QStringLiteral("4: missing \"=\" after the "
                                                                    "value name");
        QTest::newRow("unquoted name") << storeText({QStringLiteral("dwid=dword:2a")})
                                       << at + QStringLiteral("4: a value line must begin with a "
                                                              "quoted name or @");
        QTest::newRow("value removal") << storeText({QStringLiteral("\"dwid\"=-")})
                                       << at + QStringLiteral("4: removing a value (\"=-\") is not "
                                                              "supported in this file");
        QTest::newRow("unclosed key line")
            << QByteArray("Windows Registry Editor Version "
                          "5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin\r\n")
            << at + QStringLiteral("3: a key line must end with \"]\"");
        QTest::newRow("key removal")
            << QByteArray("Windows Registry Editor Version "
                          "5.00\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]\r\n")
            << at + QStringLiteral("3: removing a key (\"[-\") is not supported in this file");
        QTest::newRow("unknown root key")
            << QByteArray(
                   "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\SOFTWARE\\quorin]\r\n")
            << at + QStringLiteral("3: unknown root key \"HKLM\"");
        QByteArray utf16("\xff\xfe", 2);
        const QString header = kStoreFileHeader + QStringLiteral("\r\n");
        utf16.append(reinterpret_cast<const char*>(header.utf16()), header.size() * 2);
        utf16.append('[');
        QTest::newRow("UTF-16 cut in the middle")
            << utf16 << at + QStringLiteral("2: UTF-16 text cut in the middle");
        // Comment lines of 1004 bytes each are appended until the size exceeds kMaxStoreFileSize;
        // the expected message names 1048576 bytes, so the limit must be that number.
        QByteArray huge = storeText({QStringLiteral("\"dwid\"=dword:2a")});
        while (huge.size() <= kMaxStoreFileSize)
            huge.append("; " + QByteArray(1000, 'x') + "\r\n");
        QTest::newRow("huge file")
            << huge
            << QStringLiteral(
                   "Machine settings store \"%1\" is too large (more than 1048576 bytes); "
                   "it cannot be a settings file");
    }
    // A damaged file is reported by every operation that needs its content, naming the file and
    // the line, and no write ever replaces it.
    void damagedFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QDir().mkpath(QFileInfo(m_path).path());
        writeFile(m_path, content);
        const QString expected = reason.arg(m_path);

        auto reader = createMachineSettings(SettingsAccess::Read);
        QVERIFY(reader->OpenKey(kMachineKeyPath, true));
        // All three reads must fail with the same message even in rows like "value twice" whose
        // bad line comes after the value asked for, so a read cannot stop parsing once it finds
        // its value.
        const std::function<void()> operations[] = {
            [&] { reader->ValueExists(kUnitIdValue); },
            [&] { reader->ReadInteger(kUnitIdValue); },
            [&] { reader->ReadString(kComputerNoValue); },
        };
        for (const auto& operation : operations) {
            try {
                operation();
                QFAIL("a damaged file was read without a failure");
            } catch (const Failure& f) {
                QCOMPARE(f.message(), expected);
            }
        }

        // The write must fail before it changes anything: the bytes stay identical and no
        // "<store>.tmp" is left beside the store.
        auto writer = createMachineSettings(SettingsAccess::Full);
        QVERIFY(writer->OpenKey(kMachineKeyPath, true));
        try {
            writer->WriteInteger(kUnitIdValue, 7);
            QFAIL("a damaged file was overwritten");
        } catch (const Failure& f) {
            QCOMPARE(f.message(), expected);
        }
        QVERIFY(readFile(m_path) == content);
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".tmp")));
    }

    // A name that the store file cannot give back as it is, is refused at the write, with a
    // clear error; the file stays as it was and readable.
    void writerRefusesNamesItCannotReadBack_data() {
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<QString>("valueName");
        const QString key = kMachineKeyPath;
        QTest::newRow("line break in a value name") << key << QStringLiteral("a\nb");
        QTest::newRow("control character in a value name") << key << QStringLiteral("a\x01b");
        // 0xD800 is a high surrogate with no low one after it, which UTF-8 cannot encode.
        QTest::newRow("unpaired surrogate in a value name")
            << key << QStringLiteral("a") + QChar(0xD800);
        QTest::newRow("line break in a key name")
            << key + QStringLiteral("\na") << QStringLiteral("v");
        QTest::newRow("blank at the end of a key name")
            << key + QStringLiteral(" ") << QStringLiteral("v");
        // The doubled backslash gives an empty part between SOFTWARE and quorin.
        QTest::newRow("empty part in a key name")
            << QStringLiteral("SOFTWARE\\\\quorin") << QStringLiteral("v");
    }
    void writerRefusesNamesItCannotReadBack() {
        QFETCH(QString, keyPath);
        QFETCH(QString, valueName);
        QDir().mkpath(QFileInfo(m_path).path());
        const QByteArray before = storeText({QStringLiteral("\"dwid\"=dword:000003e9")});
        writeFile(m_path, before);

        auto settings = createMachineSettings(SettingsAccess::Full);
        // The result is not checked: whether or not OpenKey accepts these key names, the refusal
        // is expected at the write.
        settings->OpenKey(keyPath, true);
        try {
            settings->WriteString(valueName, QStringLiteral("A-12"));
            QFAIL("the name was written");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(QLatin1String("cannot be kept in the store file")),
                     qPrintable(failure.message()));
        }
        QVERIFY(readFile(m_path) == before);
        // A fresh reader shows the file still parses and gives 1001, the 0x3e9 written before.
        auto reader = openStore(SettingsAccess::Read);
        QVERIFY(reader);
        QCOMPARE(reader->ReadInteger(kUnitIdValue), 1001);
    }

    void writesGiveRegistryExportText() {
        auto settings = openStore(SettingsAccess::Full);
        QVERIFY(settings);
        // The first write adds the dwid line, the second the regjsjbh line; writing 1002 (0x3ea)
        // afterwards must change the dwid line where it stands, so the file keeps dwid first.
        settings->WriteInteger(kUnitIdValue, 1001);
        settings->WriteString(kComputerNoValue, QStringLiteral("机房-01"));
        settings->WriteInteger(kUnitIdValue, 1002); // replaced in place, not appended
        QCOMPARE(QString::fromUtf8(readFile(m_path)),
                 QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                "\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]\r\n"
                                "\"dwid\"=dword:000003ea\r\n"
                                "\"regjsjbh\"=\"机房-01\"\r\n"
                                "\r\n"));
        // Qt keeps one hex digit per class, and 0x7777 masks all four; the expected set is rw for
        // the owner (Owner and User both name the file owner) and read for group and others, i.e.
        // 0644.
        QCOMPARE(QFileInfo(m_path).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ReadUser | QFile::WriteUser |
                                                               QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".tmp")));
    }

    // What an administrator added by hand, or another program keeps there, survives a write.
    void writeKeepsEverythingElse() {
        QDir().mkpath(QFileInfo(m_path).path());
        // Values of kinds this program never writes: a default value (@), a multi-string continued
        // over two lines, an expandable text, a text holding CR and LF, and a qword in a subkey,
        // plus a text dwid and a comment line.
        const QByteArray before = "Windows Registry Editor Version 5.00\r\n"
                                  "; edited by hand\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]\r\n"
                                  "\"dwid\"=\"1001\"\r\n"
                                  "@=\"default value\"\r\n"
                                  "\"note\"=hex(7):6c,00,61,00,62,00,20,00,31,00,00,00,6c,00,61,00,"
                                  "62,00,20,00,32,00,\\\r\n"
                                  "  00,00,6c,00,61,00,62,00,20,00,33,00,00,00,00,00\r\n"
                                  "\"path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
                                  "\"lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin\\Extra]\r\n"
                                  "\"big\"=hex(b):01,02,03,04,05,06,07,08\r\n";
        writeFile(m_path, before);
        auto settings = openStore(SettingsAccess::Full);
        QVERIFY(settings);
        settings->WriteString(kComputerNoValue, QStringLiteral("A-12"));
        settings->WriteInteger(kUnitIdValue, 1001); // a text dwid becomes a dword
        settings.reset();

        // The expected document is the original parsed and changed by the same two writes; 1001 is
        // 0x3e9, stored little-endian as e9 03 00 00.
        StoreDocument expected = parseStoreText(before, m_path);
        expected.keys[0].setValue(kComputerNoValue, RegistryType::String,
                                  registryTextData(QStringLiteral("A-12")));
        expected.keys[0].setValue(kUnitIdValue, RegistryType::Dword, QByteArray("\xe9\x03\0\0", 4));
        const StoreDocument after = parseStoreText(readFile(m_path), m_path);
        // Key names and value counts must match, and each value is found by name, so nothing may
        // be lost or added while order within a key is not compared.
        QCOMPARE(after.keys.size(), expected.keys.size());
        for (qsizetype k = 0; k < expected.keys.size(); ++k) {
            QCOMPARE(after.keys[k].name, expected.keys[k].name);
            QCOMPARE(after.keys[k].values.size(), expected.keys[k].values.size());
            for (const StoreValue& value : expected.keys[k].values) {
                const StoreValue* kept = after.keys[k].findValue(value.name);
                QVERIFY2(kept, qPrintable(value.name));
                QCOMPARE(kept->type, value.type);
                QCOMPARE(kept->data.toHex(), value.data.toHex());
            }
        }
    }

    // An export from a Windows registry editor (UTF-16LE), and hand-made files in other forms.
    void readsOtherTextForms_data() {
        QTest::addColumn<QByteArray>("content");
        // The same two values in every form: dword 3e9 is 1001.
        const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]\r\n"
                                            "\"dwid\"=dword:000003e9\r\n"
                                            "\"regjsjbh\"=\"机房-01\"\r\n\r\n");
        QByteArray utf16("\xff\xfe", 2);
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QTest::newRow("UTF-16LE export") << utf16;
        QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xef\xbb\xbf") + text.toUtf8();
        // Blank lines before the header, LF line ends, a ';' comment, a lower-case root and key,
        // blanks around '=' and at the end, and upper-case DWORD and hex digits.
        QTest::newRow("LF line ends, blanks, comments, lower-case key")
            << QByteArray("\n\nWindows Registry Editor Version 5.00\n; labcard\n"
                          "[hkey_local_machine\\software\\QUORIN]\n"
                          "  \"dwid\" = DWORD:3E9  \n\"regjsjbh\"=\"机房-01\"\n");
    }
    void readsOtherTextForms() {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(m_path).path());
        writeFile(m_path, content);
        auto settings = openStore(SettingsAccess::Read);
        QVERIFY(settings);
        QCOMPARE(settings->ReadInteger(kUnitIdValue), 1001);
        QCOMPARE(settings->ReadString(kComputerNoValue), QStringLiteral("机房-01"));
    }

    // Every user must see the values, whatever umask the creating process runs with.
    void openKeyCreatesFolderAndFile_data() {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
    }

    // Under umask 077 the expected 0755 folder and 0644 file cannot come from the umask alone, so
    // the backend must set these rights itself.
    void openKeyCreatesFolderAndFile() {
        QFETCH(int, umask);
        const QString folder = QFileInfo(m_path).path();
        QVERIFY(!QFile::exists(folder));
        auto settings = createMachineSettings(SettingsAccess::Full);
        // Without creation an absent store makes OpenKey fail and leaves no folder behind.
        QVERIFY(!settings->OpenKey(kMachineKeyPath, false));
        QVERIFY(!QFile::exists(folder));

        // The umask is process-wide, so it is set only around the creating OpenKey and restored
        // before any check can fail.
        const mode_t previous = ::umask(mode_t(umask));
        const bool opened = settings->OpenKey(kMachineKeyPath, true);
        ::umask(previous);
        QVERIFY(opened);
        // A newly made store is the header and empty key that storeText gives, plus the closing
        // blank line a written store also ends with.
        QCOMPARE(readFile(m_path), storeText({}) + "\r\n");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0755u);
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0644u);
        // Only those who may write the store may open its lock: here its owner.
        QCOMPARE(::stat(QFile::encodeName(m_path + QStringLiteral(".lock")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QVERIFY(!settings->ValueExists(kUnitIdValue));

        // Another key of the same file, and the first one again without creating it.
        QVERIFY(!settings->OpenKey(QStringLiteral("SOFTWARE\\other"), false));
        QVERIFY(settings->OpenKey(kMachineKeyPath, false));
        settings->WriteInteger(kUnitIdValue, 5);
        QCOMPARE(settings->ReadInteger(kUnitIdValue), 5);

        // After CloseKey, ValueExists answers false instead of throwing, while both the write and
        // the read throw Failure.
        settings->CloseKey();
        QVERIFY(!settings->ValueExists(kUnitIdValue));
        QVERIFY_THROWS_EXCEPTION(Failure, settings->WriteInteger(kUnitIdValue, 6));
        QVERIFY_THROWS_EXCEPTION(Failure, settings->ReadInteger(kUnitIdValue));
    }

    // The lock takes the store's writers as its only users: read and write rights for each class
    // that may write the store, none for the others (a reader who could open the lock could hold
    // a lock on it, and every writer would wait). A lock left with other rights, as an earlier
    // labcard made it, is set right by the next write of its owner.
    void lockRightsFollowTheStore_data() {
        // Worked rows: store 0664 gives a lock of 0660 (read and write for owner and group, none
        // for others), 0644 gives 0600, 0666 gives 0666; a lock already at 0644 is narrowed the
        // same way.
        QTest::addColumn<int>("storeMode");
        QTest::addColumn<int>("lockModeBefore"); // 0: no lock file yet
        QTest::addColumn<int>("lockModeAfter");
        QTest::newRow("store for its owner") << 0644 << 0 << 0600;
        QTest::newRow("store for a group") << 0664 << 0 << 0660;
        QTest::newRow("store for everyone") << 0666 << 0 << 0666;
        QTest::newRow("an earlier readable lock") << 0644 << 0644 << 0600;
        QTest::newRow("an earlier readable lock, group store") << 0664 << 0644 << 0660;
    }
    void lockRightsFollowTheStore() {
        QFETCH(int, storeMode);
        QFETCH(int, lockModeBefore);
        QFETCH(int, lockModeAfter);
        const QByteArray store = QFile::encodeName(m_path);
        const QByteArray lock = store + ".lock";
        QDir().mkpath(QFileInfo(m_path).path());
        writeFile(m_path, storeText({}));
        // The store's rights are set after writing it, so they do not depend on the process umask.
        QCOMPARE(::chmod(store.constData(), mode_t(storeMode)), 0);
        if (lockModeBefore != 0) {
            writeFile(QFile::decodeName(lock), {});
            QCOMPARE(::chmod(lock.constData(), mode_t(lockModeBefore)), 0);
        }
        auto settings = openStore(SettingsAccess::Full);
        QVERIFY(settings);
        settings->WriteInteger(kUnitIdValue, 3);
        struct stat st {};
        QCOMPARE(::stat(lock.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), lockModeAfter);
        QCOMPARE(::stat(store.constData(), &st), 0);
        // The write must leave the store's own rights as they were, e.g. a group store stays 0664.
        QCOMPARE(int(st.st_mode & 07777), storeMode);
    }

    // A member's write rewrites the store in place after a sealed copy of the new text went to
    // "<store>.new": readers, and the next write, take the copy when it is whole, and only then,
    // so a write stopped while the store was half rewritten loses nothing. The owner's write
    // (a replacing one) starts from the copy's values and leaves a new, empty copy file.
    void sealedCopyStandsInForAHalfRewrittenStore_data() {
        const QByteArray whole = storeText(
            {QStringLiteral("\"dwid\"=dword:000003e9"), QStringLiteral("\"regjsjbh\"=\"A-12\"")});
        const QByteArray newer = storeText(
            {QStringLiteral("\"dwid\"=dword:000003e9"), QStringLiteral("\"regjsjbh\"=\"B-99\"")});
        const QByteArray sealed = sealedStoreCopy(newer);
        QByteArray otherDigest = sealed;
        // Flips the character just before the final CRLF between '0' and '1', so the row named for
        // another digest carries a copy whose seal no longer matches its text.
        otherDigest[otherDigest.size() - 3] = otherDigest.endsWith("0\r\n") ? '1' : '0';
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QString>("seen");
        // The store cut after its key line: it parses, without the unit.
        const QByteArray cut = whole.left(whole.indexOf("\"dwid"));
        QTest::newRow("store cut short, whole copy")
            << cut << sealed << QStringLiteral("1001, B-99");
        // The first half of the newer text followed by the second half of the older one, a mix
        // that is neither.
        QTest::newRow("store half rewritten, whole copy")
            << newer.left(newer.size() / 2) + whole.mid(newer.size() / 2) << sealed
            << QStringLiteral("1001, B-99");
        QTest::newRow("whole store, copy half written")
            << whole << sealed.left(sealed.size() / 2) << QStringLiteral("1001, A-12");
        QTest::newRow("whole store, copy without its end")
            << whole << sealed.chopped(2) << QStringLiteral("1001, A-12");
        QTest::newRow("whole store, copy with another digest")
            << whole << otherDigest << QStringLiteral("1001, A-12");
        QTest::newRow("whole store, unsealed copy")
            << whole << newer << QStringLiteral("1001, A-12");
        QTest::newRow("whole store, empty copy")
            << whole << QByteArray() << QStringLiteral("1001, A-12");
    }
    void sealedCopyStandsInForAHalfRewrittenStore() {
        QFETCH(QByteArray, store);
        QFETCH(QByteArray, copy);
        QFETCH(QString, seen);
        QDir().mkpath(QFileInfo(m_path).path());
        writeFile(m_path, store);
        // A group-writable store, so the write checked below is one a group member could make, and
        // the emptied copy must carry the same 0664.
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0664), 0);
        const QString copyPath = m_path + QStringLiteral(".new");
        writeFile(copyPath, copy);
        // Each call opens a fresh Read accessor, so every check reads the files again.
        const auto values = [&] {
            auto reader = openStore(SettingsAccess::Read);
            return QStringLiteral("%1, %2")
                .arg(reader->ReadInteger(kUnitIdValue))
                .arg(reader->ReadString(kComputerNoValue));
        };
        QCOMPARE(values(), seen);

        auto writer = openStore(SettingsAccess::Full);
        QVERIFY(writer);
        writer->WriteInteger(kUnitIdValue, 1002);
        // mid(4) drops "1001" and keeps the text part seen before, e.g. ", B-99" when the copy was
        // accepted, showing the write started from the copy's values.
        QCOMPARE(values(), QStringLiteral("1002") + seen.mid(4));
        QVERIFY(QFile::exists(copyPath));
        // The copy is left in place as an empty file rather than removed.
        QCOMPARE(QFileInfo(copyPath).size(), 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(copyPath).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0664u);
    }

    // Read access is enough to read, and never writes.
    void readAccessRefusesWrites() {
        auto settings = openStore(SettingsAccess::Read);
        QVERIFY(settings);
        // The file as it stands before the refused write; it must match byte for byte afterwards.
        // The message is the same as for a write with no key open.
        const QByteArray before = readFile(m_path);
        try {
            settings->WriteInteger(kUnitIdValue, 1);
            QFAIL("written with read access");
        } catch (const Failure& f) {
            QCOMPARE(f.message(), QStringLiteral("Failed to set data for 'dwid'"));
        }
        QCOMPARE(readFile(m_path), before);
    }

    // A value written by one accessor is seen by another one that already has the key open.
    void openKeySeesLaterWrites() {
        auto reader = openStore(SettingsAccess::Read);
        QVERIFY(reader);
        QVERIFY(!reader->ValueExists(kUnitIdValue));
        auto writer = openStore(SettingsAccess::Full);
        writer->WriteInteger(kUnitIdValue, 77);
        // The reader opened the key before the write yet sees 77 without reopening, so its reads
        // go back to the file.
        QCOMPARE(reader->ReadInteger(kUnitIdValue), 77);
    }
};

QTEST_GUILESS_MAIN(TestMachineSettings)
#include "tst_machinesettings.moc"
