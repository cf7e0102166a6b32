#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The machine store file keeps registry keys in the text form of a Windows registry export
// ("Windows Registry Editor Version 5.00"), so an administrator can read it, edit it and import
// it into a Windows registry. Values keep their registry type and their raw bytes, exactly as
// the registry would hold them (text as UTF-16LE with its terminating zero).

namespace RegistryType {
constexpr quint32 None = 0;
constexpr quint32 String = 1;         // REG_SZ
constexpr quint32 ExpandString = 2;   // REG_EXPAND_SZ
constexpr quint32 Binary = 3;         // REG_BINARY
constexpr quint32 Dword = 4;          // REG_DWORD (little-endian)
constexpr quint32 DwordBigEndian = 5; // REG_DWORD_BIG_ENDIAN
constexpr quint32 MultiString = 7;    // REG_MULTI_SZ
constexpr quint32 Qword = 11;         // REG_QWORD
} // namespace RegistryType

struct StoreValue {
    QString name; // empty for a key's default value ("@")
    quint32 type = RegistryType::None;
    QByteArray data;
};

struct StoreKey {
    QString name; // full name, e.g. HKEY_LOCAL_MACHINE\SOFTWARE\quorin
    QList<StoreValue> values;

    // Value names are case-insensitive, as in the registry.
    const StoreValue* findValue(const QString& valueName) const;
    void setValue(const QString& valueName, quint32 type, const QByteArray& data);
};

struct StoreDocument {
    QList<StoreKey> keys;

    // Key names are case-insensitive, as in the registry.
    const StoreKey* findKey(const QString& keyName) const;
    StoreKey& ensureKey(const QString& keyName);
};

constexpr qint64 kMaxStoreFileSize = qint64{1024} * 1024;
inline const QString kStoreFileHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// Reads the text of a store file (UTF-8, with or without a byte order mark, or UTF-16LE with its
// mark as Windows' registry editor exports it). Raises Failure naming fileName and the line for
// anything it does not understand.
StoreDocument parseStoreText(const QByteArray& bytes, const QString& fileName);

// The file's text: UTF-8 without byte order mark, CRLF line ends, strings in quotes where they
// can be, dword:, hex(2): and hex: forms otherwise.
QByteArray formatStoreText(const StoreDocument& document);

// Registry data of a REG_SZ / REG_EXPAND_SZ text: UTF-16LE followed by one zero character.
QByteArray registryTextData(const QString& text);
// A text value's data read back as the registry accessor does: cut at the first zero character.
QString textFromRegistryData(const QByteArray& data);

// A complete copy of a store text, sealed: the text followed by a comment line with its length
// and SHA-256, so that a copy cut short or partly written is never taken for a whole one. The
// sealed copy is itself a valid store file.
QByteArray sealedStoreCopy(const QByteArray& text);
// The text of a sealed copy, or nullopt when the bytes are not one whole sealed copy.
std::optional<QByteArray> unsealStoreCopy(const QByteArray& bytes);
