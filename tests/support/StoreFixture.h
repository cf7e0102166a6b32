#pragma once

#include "TestFiles.h"

#include "services/machine/MachineStoreFileFormat.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

inline const QString kSection = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin]");

// A store file's text with the key SOFTWARE\quorin holding the given value lines.
inline QByteArray storeText(const QStringList& valueLines) {
    QString text =
        kStoreFileHeader + QStringLiteral("\r\n\r\n") + kSection + QStringLiteral("\r\n");
    for (const QString& line : valueLines)
        text += line + QStringLiteral("\r\n");
    return text.toUtf8();
}

// The raw value as the store file holds it, or nullopt when missing.
inline std::optional<StoreValue> storedValue(const QString& path, const QString& name) {
    const StoreDocument document = parseStoreText(readFile(path), path);
    const StoreKey* key = document.findKey(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin"));
    const StoreValue* value = key ? key->findValue(name) : nullptr;
    if (!value)
        return std::nullopt;
    return *value;
}
