#pragma once

#include <QString>

// Removes every leading and trailing character of code 32 or below (blanks and control
// characters); a full-width space is kept.
QString trimBlanks(const QString& text);

// The length of a text in bytes of the Chinese code page: one per single-byte character, two per
// GBK character; a character GBK cannot encode counts as its four GB18030 bytes, so no text can
// slip past a byte limit.
int codePageByteLength(const QString& text);

// The most bytes of the Chinese code page a computer number may take: the column jl.jsjbh of the
// servers the registrations go to holds 10.
inline constexpr int kComputerNoMaxBytes = 10;
