#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// The Simplified Chinese code pages the lab computers use: GBK (Windows code page 936) and
// GB18030 (54936). Linux builds take them from Qt's ICU-backed converters; Windows builds, whose
// Qt has no ICU, from the system's own code pages.
enum class ChineseCodePage { Gbk, Gb18030 };

// `text` written in the code page, or nothing when some character cannot be written in it.
std::optional<QByteArray> encodeInCodePage(QStringView text, ChineseCodePage codePage);

// `bytes` read as GBK; a byte sequence GBK does not have becomes a replacement character.
QString decodeGbk(const QByteArray& bytes);
