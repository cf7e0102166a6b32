/*
 * Reads and writes the store's text, which takes the form of a registry export: a header line,
 * "[key]" lines, and value lines whose data is a quoted string, a dword, or a hex/hex(N) byte list
 * that may go on over several lines. parseStoreText splits the bytes into numbered lines (UTF-16LE
 * after an FF FE mark, otherwise UTF-8 with an optional mark), rejects control characters and
 * broken encodings, and builds a StoreDocument. Every fault raises Failure naming the file and the
 * line. formatStoreText first checks that every name would read back unchanged through the same
 * parser, then writes UTF-8 with CRLF line ends. sealedStoreCopy and unsealStoreCopy add and check
 * a length-and-SHA-256 trailer, so a copy that is incomplete or changed is recognised.
 */
#include "services/machine/MachineStoreFileFormat.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <QtEndian>

namespace {

// number counts from 1 in the file. It is kept with the text so a failure names the file's own
// line even after continuation lines have been joined.
struct Line {
    int number;
    QString text;
};

// Every parse fault goes through here, so each message has the same form: store name, line number,
// then the reason.
[[noreturn]] void failAt(const QString& fileName, int line, const QString& reason) {
    throw Failure(QCoreApplication::translate("MachineStoreFileFormat",
                                              "Machine settings store \"%1\", line %2: %3")
                      .arg(fileName, QString::number(line), reason));
}

// UTF-16 code units taken as they are. QString::fromUtf16 would read a leading U+FEFF or U+FFFE
// as a byte order mark: drop it, or swap every unit after it.
QString fromUtf16Units(const char* data, qsizetype units) {
    return QStringView(reinterpret_cast<const char16_t*>(data), units).toString();
}

// Tab is the only character below 0x20 that is allowed. A CR that is not at the end of a line is
// therefore rejected as control character 13.
bool isControl(QChar c) {
    return c.unicode() < 0x20 && c != QLatin1Char('\t');
}

// Surrogates must come as a high unit followed by a low one, and the pair is skipped together. A
// lone low unit, or a high unit at the end of the line, fails as broken UTF-16.
void checkLineCharacters(const QString& fileName, const Line& line) {
    for (qsizetype i = 0; i < line.text.size(); ++i) {
        const QChar c = line.text.at(i);
        if (c.isNull())
            failAt(fileName, line.number,
                   QCoreApplication::translate("MachineStoreFileFormat",
                                               "binary data (a zero character)"));
        if (isControl(c))
            failAt(fileName, line.number,
                   QCoreApplication::translate("MachineStoreFileFormat",
                                               "binary data (control character %1)")
                       .arg(c.unicode()));
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < line.text.size() &&
                line.text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            failAt(fileName, line.number,
                   QCoreApplication::translate("MachineStoreFileFormat", "broken UTF-16 text"));
        }
    }
}

QList<Line> splitLines(const QByteArray& bytes, const QString& fileName) {
    QList<Line> lines;
    // Only the little-endian mark chooses UTF-16. Any other file is read as UTF-8.
    if (bytes.startsWith("\xFF\xFE")) {
        // UTF-16LE, as the Windows registry editor exports.
        const QByteArray body = bytes.mid(2);
        // Dividing by 2 drops an odd last byte. That byte is reported only after all lines have
        // been checked, against the number of the last line.
        const QString text = fromUtf16Units(body.constData(), body.size() / 2);
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            Line line{int(i + 1), parts.at(i)};
            // Lines are split on LF and one trailing CR is removed, so both CRLF and LF endings
            // are read.
            if (line.text.endsWith(QLatin1Char('\r')))
                line.text.chop(1);
            checkLineCharacters(fileName, line);
            lines.append(line);
        }
        if (body.size() % 2 != 0)
            failAt(fileName, int(parts.size()),
                   QCoreApplication::translate("MachineStoreFileFormat",
                                               "UTF-16 text cut in the middle"));
        return lines;
    }
    // Only a UTF-8 mark at the very start of the file is dropped.
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Like split, this keeps an empty last piece after a final newline: "a\n" gives "a" and "", so
    // line numbers match the file.
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = view.indexOf('\n', start);
            if (end < 0) {
                out.append(view.sliced(start));
                return out;
            }
            out.append(view.sliced(start, end - start));
            start = end + 1;
        }
    }();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArrayView raw = parts.at(i);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // The zero byte is checked before decoding, so the message says binary data rather than
        // bad UTF-8.
        if (raw.contains('\0'))
            failAt(
                fileName, int(i + 1),
                QCoreApplication::translate("MachineStoreFileFormat", "binary data (a zero byte)"));
        // A U+FEFF at a line's start is text; only the file's own mark was dropped above.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        // A new stateless decoder is made for each line, so a sequence cut off at the end of one
        // line cannot run into the next.
        Line line{int(i + 1), decoder(raw)};
        if (decoder.hasError())
            failAt(fileName, line.number,
                   QCoreApplication::translate("MachineStoreFileFormat", "not UTF-8 text"));
        checkLineCharacters(fileName, line);
        lines.append(line);
    }
    return lines;
}

// Reads a quoted text starting at text[pos] == '"'; leaves pos after the closing quote.
QString readQuoted(const QString& text, qsizetype& pos, const QString& fileName, int line) {
    QString out;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c == QLatin1Char('\\')) {
            if (pos + 1 >= text.size())
                failAt(fileName, line,
                       QCoreApplication::translate("MachineStoreFileFormat",
                                                   "broken escape \"\\\" at the end of the line"));
            const QChar next = text.at(pos + 1);
            if (next != QLatin1Char('\\') && next != QLatin1Char('"'))
                failAt(fileName, line,
                       QCoreApplication::translate(
                           "MachineStoreFileFormat",
                           "broken escape \"\\%1\" (only \\\\ and \\\" are allowed)")
                           .arg(next));
            out.append(next);
            pos += 2;
            continue;
        }
        out.append(c);
        ++pos;
    }
    // Reached only when the line ends before a closing quote. failAt does not return, so the
    // function needs no return value here.
    failAt(fileName, line,
           QCoreApplication::translate("MachineStoreFileFormat", "missing closing quote"));
}

// The length bounds are inclusive. No sign and no 0x prefix are accepted, so "dword:0x1" is
// rejected.
bool isHexDigits(QStringView text, int minDigits, int maxDigits) {
    if (text.size() < minDigits || text.size() > maxDigits)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// Callers compare against these names without regard to case, and the key keeps the spelling found
// in the file.
const QStringList& rootKeyNames() {
    static const QStringList names{
        QStringLiteral("HKEY_LOCAL_MACHINE"),  QStringLiteral("HKEY_CURRENT_USER"),
        QStringLiteral("HKEY_CLASSES_ROOT"),   QStringLiteral("HKEY_USERS"),
        QStringLiteral("HKEY_CURRENT_CONFIG"),
    };
    return names;
}

QString escaped(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return out;
}

// True when a REG_SZ's data can be written as a quoted text and read back to the same bytes.
bool isQuotableText(const QByteArray& data) {
    // REG_SZ data is UTF-16 followed by one zero unit, so it needs an even length of at least two
    // bytes, ending in two zero bytes.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    if (data.at(data.size() - 1) != 0 || data.at(data.size() - 2) != 0)
        return false;
    // One unit is subtracted to leave out the terminator. A zero or control character before it
    // means the data cannot be quoted and is written as hex instead.
    const QString text = fromUtf16Units(data.constData(), data.size() / 2 - 1);
    for (QChar c : text) {
        if (c.isNull() || isControl(c))
            return false;
    }
    // QString::fromUtf8 would drop a leading U+FEFF; this decoder keeps it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Lone surrogates do not survive the round trip through UTF-8, so such text also falls back to
    // hex.
    return QString(utf8.decode(text.toUtf8())) == text;
}

QString formatValue(const StoreValue& value) {
    QString line = value.name.isEmpty() ? QStringLiteral("@")
                                        : QLatin1Char('"') + escaped(value.name) + QLatin1Char('"');
    line += QLatin1Char('=');
    if (value.type == RegistryType::String && isQuotableText(value.data))
        return line + QLatin1Char('"') + escaped(textFromRegistryData(value.data)) +
               QLatin1Char('"');
    // A dword becomes 8 lower-case hex digits from little-endian data: 2A 00 00 00 gives
    // dword:0000002a. A Dword value of any other size falls through to the hex(N) form.
    if (value.type == RegistryType::Dword && value.data.size() == 4) {
        const quint32 number = qFromLittleEndian<quint32>(value.data.constData());
        return line + QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0'));
    }
    // Binary data uses a plain "hex:". Every other type uses hex(N), with N in lower-case hex and
    // no padding.
    line += value.type == RegistryType::Binary ? QStringLiteral("hex:")
                                               : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    // Wrapped like the registry editor's exports: a trailing backslash, the rest indented.
    QString current = line;
    QString out;
    // A break is made only after a comma, once the line has reached 76 characters. The break is a
    // backslash and CRLF, and the next line starts with two blanks. The last byte gets no comma.
    // Empty data leaves the line ending at the colon.
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        current += QStringLiteral("%1").arg(quint8(value.data.at(i)), 2, 16, QLatin1Char('0'));
        if (i + 1 < value.data.size()) {
            current += QLatin1Char(',');
            if (current.size() >= 76) {
                out += current + QStringLiteral("\\\r\n");
                current = QStringLiteral("  ");
            }
        }
    }
    return out + current;
}

// The key name of a trimmed line that begins with "[".
QString keyNameOfLine(const QString& text, const QString& fileName, int number) {
    if (!text.endsWith(QLatin1Char(']')))
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat",
                                           "a key line must end with \"]\""));
    QString name = text.mid(1, text.size() - 2).trimmed();
    if (name.startsWith(QLatin1Char('-')))
        failAt(
            fileName, number,
            QCoreApplication::translate("MachineStoreFileFormat",
                                        "removing a key (\"[-\") is not supported in this file"));
    while (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    // A doubled backslash produces an empty part and is rejected. An empty name splits into one
    // empty part and fails as an unknown root key.
    const QStringList parts = name.split(QLatin1Char('\\'));
    if (!rootKeyNames().contains(parts.first(), Qt::CaseInsensitive))
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat", "unknown root key \"%1\"")
                   .arg(parts.first()));
    if (parts.contains(QString()))
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat", "empty part in the key name"));
    return name;
}

// The writer keeps to what its own reader takes: a name that would not be read back exactly as
// it is (a line break or other control character in it, broken UTF-16, blanks or a backslash at
// the end of a key name, an unknown root key) is refused before anything is written.
[[noreturn]] void refuseName(const QString& what, const QString& name) {
    // formatStoreText checks every name before it builds any text, so this refusal leaves the
    // caller with no partial output.
    throw Failure(
        QCoreApplication::translate("MachineStoreFileFormat",
                                    "Machine settings store: the %1 \"%2\" cannot be kept in the "
                                    "store file; nothing was written")
            .arg(what, name));
}

// Wraps the name in brackets, runs it through the reader's own checks, and requires the result to
// equal the name exactly. A reader's parse failure is caught and becomes a refusal that names the
// key. For example, a name ending in a backslash reads back without it, so it is refused. The
// empty file name is never shown because those failures are caught.
void checkWritableKeyName(const QString& name) {
    const QString fileName;
    const Line line{1, QLatin1Char('[') + name + QLatin1Char(']')};
    try {
        checkLineCharacters(fileName, line);
        if (keyNameOfLine(line.text.trimmed(), fileName, line.number) == name)
            return;
    } catch (const Failure&) {
    }
    refuseName(QCoreApplication::translate("MachineStoreFileFormat", "key name"), name);
}

// Escapes the name, reads it back with readQuoted, and requires both the same text and that the
// closing quote ends the line. A name containing a line break fails the control character check.
void checkWritableValueName(const QString& name) {
    if (name.isEmpty())
        return; // the default value, written as @
    const QString fileName;
    const Line line{1, QLatin1Char('"') + escaped(name) + QLatin1Char('"')};
    try {
        checkLineCharacters(fileName, line);
        qsizetype pos = 0;
        if (readQuoted(line.text, pos, fileName, line.number) == name && pos == line.text.size())
            return;
    } catch (const Failure&) {
    }
    refuseName(QCoreApplication::translate("MachineStoreFileFormat", "value name"), name);
}

} // namespace

// Value names are compared without regard to case. The returned pointer points into values and
// holds only until that list changes.
const StoreValue* StoreKey::findValue(const QString& valueName) const {
    for (const StoreValue& value : values) {
        if (value.name.compare(valueName, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

// An existing value keeps its stored spelling and takes the new type and data. A new value goes to
// the end, so values stay in the order they first appeared.
void StoreKey::setValue(const QString& valueName, quint32 type, const QByteArray& data) {
    for (StoreValue& value : values) {
        if (value.name.compare(valueName, Qt::CaseInsensitive) == 0) {
            value.type = type;
            value.data = data;
            return;
        }
    }
    values.append(StoreValue{valueName, type, data});
}

const StoreKey* StoreDocument::findKey(const QString& keyName) const {
    for (const StoreKey& key : keys) {
        if (key.name.compare(keyName, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

// The key is found without regard to case, or else a new key with no values is appended. The
// returned reference holds only until keys next changes.
StoreKey& StoreDocument::ensureKey(const QString& keyName) {
    for (StoreKey& key : keys) {
        if (key.name.compare(keyName, Qt::CaseInsensitive) == 0)
            return key;
    }
    keys.append(StoreKey{keyName, {}});
    return keys.last();
}

// Holds the string's UTF-16 units as they lie in memory, followed by two zero bytes as the
// terminator. "ab" gives 6 bytes.
QByteArray registryTextData(const QString& text) {
    QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    data.append(2, '\0');
    return data;
}

// Stops at the first zero unit, so the terminator and anything after it are dropped. An odd last
// byte is ignored.
QString textFromRegistryData(const QByteArray& data) {
    QString text = fromUtf16Units(data.constData(), data.size() / 2);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

namespace {

// The data after "=" of a quoted string value.
void readStringData(const QString& data, const QString& fileName, int number, StoreValue& value) {
    // readQuoted leaves end after the closing quote. Anything other than blanks after that quote
    // is an error.
    qsizetype end = 0;
    const QString content = readQuoted(data, end, fileName, number);
    if (!data.mid(end).trimmed().isEmpty())
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat",
                                           "unexpected text after the closing quote"));
    value.type = RegistryType::String;
    value.data = registryTextData(content);
}

// The caller has already matched "dword:" (6 characters, in any case). At most 8 hex digits always
// fit in 32 bits, so toUInt cannot overflow. For example, dword:2a is stored as 2A 00 00 00.
void readDwordData(const QString& data, const QString& fileName, int number, StoreValue& value) {
    const QString digits = data.mid(6).trimmed();
    if (!isHexDigits(digits, 1, 8))
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat",
                                           "a dword needs 1 to 8 hexadecimal digits, not \"%1\"")
                   .arg(digits));
    value.type = RegistryType::Dword;
    value.data.resize(4);
    qToLittleEndian<quint32>(digits.toUInt(nullptr, 16), value.data.data());
}

// hex: and hex(N): data, a list of bytes that may go on over lines ending in "\\"; `i` moves
// past the lines it takes.
void readHexData(const QString& data, const QList<Line>& lines, qsizetype& i,
                 const QString& fileName, int number, StoreValue& value) {
    // The form is the text before the first colon. The caller has already checked that it starts
    // with "hex" in some case.
    qsizetype colon = data.indexOf(QLatin1Char(':'));
    const QString form = data.left(colon < 0 ? data.size() : colon);
    if (colon < 0)
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat", "missing \":\" after \"%1\"")
                   .arg(form));
    // "hex" means Binary. "hex(N)" with 1 to 8 hex digits takes N as the type, so "hex(a)" gives
    // type 10. "hex()" is rejected because it is only 5 characters long.
    if (form.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0) {
        value.type = RegistryType::Binary;
    } else if (form.size() > 5 && form.at(3) == QLatin1Char('(') &&
               form.endsWith(QLatin1Char(')')) &&
               isHexDigits(QStringView(form).mid(4, form.size() - 5), 1, 8)) {
        value.type = form.mid(4, form.size() - 5).toUInt(nullptr, 16);
    } else {
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat", "unknown value type \"%1\"")
                   .arg(form));
    }
    QString list = data.mid(colon + 1).trimmed();
    // Each trailing backslash pulls in the next line, trimmed, and advances i so the main loop
    // skips that line. A blank line or the end of the file at that point is an error. Errors
    // report the value's first line.
    while (list.endsWith(QLatin1Char('\\'))) {
        list.chop(1);
        if (i + 1 >= lines.size() || lines.at(i + 1).text.trimmed().isEmpty())
            failAt(
                fileName, number,
                QCoreApplication::translate("MachineStoreFileFormat",
                                            "the value ends with \"\\\" but no line continues it"));
        ++i;
        list += lines.at(i).text.trimmed();
    }
    if (list.trimmed().isEmpty())
        return;
    // A trailing comma leaves an empty item, which fails as not being a hexadecimal byte.
    // "01,02,\" followed by "03" joins into three bytes.
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString byte = item.trimmed();
        if (!isHexDigits(byte, 1, 2))
            failAt(fileName, number,
                   QCoreApplication::translate("MachineStoreFileFormat",
                                               "\"%1\" is not a hexadecimal byte")
                       .arg(byte));
        value.data.append(char(byte.toUInt(nullptr, 16)));
    }
}

// A value line of the current key: "name"=data or @=data (the key's default value).
StoreValue readValueLine(const QString& text, const QList<Line>& lines, qsizetype& i,
                         const QString& fileName, int number) {
    StoreValue value;
    qsizetype pos = 0;
    // "@" names the default value, whose name is empty, just as checkWritableValueName expects.
    if (text.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (text.startsWith(QLatin1Char('"'))) {
        value.name = readQuoted(text, pos, fileName, number);
    } else {
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat",
                                           "a value line must begin with a quoted name or @"));
    }
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    if (pos >= text.size() || text.at(pos) != QLatin1Char('='))
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat",
                                           "missing \"=\" after the value name"));
    ++pos;
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    const QString data = text.mid(pos);

    // The data type is chosen by how the data begins. A dword is checked before hex because both
    // start with letters, and "-" alone is a removal request that is refused.
    if (data.startsWith(QLatin1Char('"'))) {
        readStringData(data, fileName, number, value);
    } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        readDwordData(data, fileName, number, value);
    } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        readHexData(data, lines, i, fileName, number, value);
    } else if (data == QLatin1String("-")) {
        failAt(
            fileName, number,
            QCoreApplication::translate("MachineStoreFileFormat",
                                        "removing a value (\"=-\") is not supported in this file"));
    } else {
        // Shows the type text before the colon when that colon falls within the first 20
        // characters, and otherwise the first 20 characters, so the message stays short.
        const qsizetype colon = data.indexOf(QLatin1Char(':'));
        failAt(fileName, number,
               QCoreApplication::translate("MachineStoreFileFormat", "unknown value type \"%1\"")
                   .arg(colon > 0 && colon <= 20 ? data.left(colon) : data.left(20)));
    }
    return value;
}

} // namespace

StoreDocument parseStoreText(const QByteArray& bytes, const QString& fileName) {
    // The size is checked before any splitting, so an oversized file is refused without being
    // decoded.
    if (bytes.size() > kMaxStoreFileSize)
        throw Failure(
            QCoreApplication::translate("MachineStoreFileFormat",
                                        "Machine settings store \"%1\" is too large (more than %2 "
                                        "bytes); it cannot be a settings file")
                .arg(fileName, QString::number(kMaxStoreFileSize)));
    const QList<Line> lines = splitLines(bytes, fileName);
    StoreDocument document;
    bool headerSeen = false;
    qsizetype currentKey = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = lines.at(i).number;
        const QString text = lines.at(i).text.trimmed();
        if (text.isEmpty())
            continue;
        // The first line that is not blank must be exactly the header after trimming. Comment
        // lines starting with ';' are accepted only after the header.
        if (!headerSeen) {
            if (text != kStoreFileHeader)
                failAt(fileName, number,
                       QCoreApplication::translate("MachineStoreFileFormat",
                                                   "the file must begin with the line \"%1\"")
                           .arg(kStoreFileHeader));
            headerSeen = true;
            continue;
        }
        if (text.startsWith(QLatin1Char(';')))
            continue;
        if (text.startsWith(QLatin1Char('['))) {
            const QString name = keyNameOfLine(text, fileName, number);
            // A repeated key line reuses the existing key, found without regard to case. The loop
            // finds its index, and the index is kept rather than a reference because appending a
            // later key can move the list.
            document.ensureKey(name);
            for (qsizetype k = 0; k < document.keys.size(); ++k) {
                if (document.keys.at(k).name.compare(name, Qt::CaseInsensitive) == 0)
                    currentKey = k;
            }
            continue;
        }
        if (currentKey < 0)
            failAt(fileName, number,
                   QCoreApplication::translate("MachineStoreFileFormat",
                                               "a value before the first key line"));

        // readValueLine may advance i past continuation lines, and the loop then carries on after
        // them.
        const StoreValue value = readValueLine(text, lines, i, fileName, number);
        StoreKey& key = document.keys[currentKey];
        // A value name that appears twice in the same key fails, even when the two appear under
        // separate sections of a repeated key.
        if (key.findValue(value.name))
            failAt(fileName, number,
                   QCoreApplication::translate("MachineStoreFileFormat",
                                               "value \"%1\" appears twice in [%2]")
                       .arg(value.name, key.name));
        key.values.append(value);
    }
    if (!headerSeen)
        failAt(fileName, 1,
               QCoreApplication::translate("MachineStoreFileFormat",
                                           "the file is empty; it must begin with the line \"%1\"")
                   .arg(kStoreFileHeader));
    return document;
}

QByteArray formatStoreText(const StoreDocument& document) {
    // The output has no byte order mark and uses CRLF line ends, with a blank line after the
    // header and after each key.
    QString text = kStoreFileHeader + QStringLiteral("\r\n\r\n");
    for (const StoreKey& key : document.keys) {
        checkWritableKeyName(key.name);
        for (const StoreValue& value : key.values)
            checkWritableValueName(value.name);
    }
    for (const StoreKey& key : document.keys) {
        // The key name is written without escapes. checkWritableKeyName has already made sure it
        // reads back unchanged.
        text += QLatin1Char('[') + key.name + QStringLiteral("]\r\n");
        for (const StoreValue& value : key.values)
            text += formatValue(value) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

namespace {
// The trailer starts with ';', so the sealed copy still parses as store text, with the trailer
// read as a comment line.
constexpr char kSealPrefix[] = "; complete copy: ";
}

QByteArray sealedStoreCopy(const QByteArray& text) {
    // The trailer records the text's byte count and its lower-case hex SHA-256. Text from
    // formatStoreText ends in CRLF, so the trailer gets its own line.
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    return text + kSealPrefix + QByteArray::number(text.size()) + " bytes, sha256 " + digest +
           "\r\n";
}

std::optional<QByteArray> unsealStoreCopy(const QByteArray& bytes) {
    // A copy that was cut off loses its final CRLF and is rejected here straight away.
    if (!bytes.endsWith("\r\n"))
        return std::nullopt;
    // The last occurrence of the prefix is used, so the same words inside the text itself cannot
    // be taken as the seal.
    const qsizetype sealStart = bytes.lastIndexOf(kSealPrefix);
    if (sealStart < 0)
        return std::nullopt;
    const QByteArray text = bytes.left(sealStart);
    // The seal is rebuilt from the text in front of it and must match byte for byte. A changed
    // byte, a wrong length or extra bytes after the seal all give nullopt.
    if (sealedStoreCopy(text) != bytes)
        return std::nullopt;
    return text;
}
