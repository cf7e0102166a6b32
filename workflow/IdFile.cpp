#include "workflow/IdFile.h"

#include "services/ChineseCodePage.h"
#include "services/Failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString decodeContent(const QByteArray& bytes) {
    // Stateless: a sequence cut off at the end is an error, not something held back for more
    // bytes that never come. ConvertInitialBom keeps a leading byte-order mark as a character, as
    // the file holds it.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QString gbk = decodeGbk(bytes);
    if (encodeInCodePage(gbk, ChineseCodePage::Gbk) == bytes)
        return gbk;
    // Neither encoding reads every byte. The text still shows each byte that could not be read,
    // as U+FFFD, so no part of the file is lost and no damaged text passes for a code.
    return text;
}

QString normaliseLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void cannotOpen(const QString& path, const QString& reason) {
    throw Failure(
        QCoreApplication::translate("IdFile", "Cannot open file \"%1\". %2").arg(path, reason));
}

} // namespace

std::optional<QString> readIdFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotOpen(path, file.errorString());
    return normaliseLineBreaks(decodeContent(bytes));
}
