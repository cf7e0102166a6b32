#pragma once

#include <QString>
#include <optional>

// Reads the whole file at path. Returns nothing when no regular file is there (a folder of that
// name counts as none). Otherwise the content, decoded as UTF-8 or, when the bytes are not valid
// UTF-8, as GBK (when neither reads every byte: as UTF-8 with U+FFFD for each byte that could not
// be read), with every line break (CR LF, lone CR, lone LF) written as CR LF; nothing is
// trimmed and no byte-order mark is dropped. Raises Failure "Cannot open file "<path>". <reason>"
// when the file is there but cannot be read.
std::optional<QString> readIdFile(const QString& path);
