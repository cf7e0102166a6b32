/*
 * Encodes and decodes the Chinese code pages through Qt's named converters, refusing an encoding
 * whenever the converter is missing or reports an error.
 */
#include "services/ChineseCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* codecName(ChineseCodePage codePage) {
    return codePage == ChineseCodePage::Gbk ? "GBK" : "GB18030";
}

} // namespace

std::optional<QByteArray> encodeInCodePage(QStringView text, ChineseCodePage codePage) {
    QStringEncoder encoder(codecName(codePage));
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    // Non-empty text that gives no bytes also counts as a failure, even when the encoder sets no
    // error flag.
    if (encoder.hasError() || (bytes.isEmpty() && !text.isEmpty()))
        return std::nullopt;
    return bytes;
}

QString decodeGbk(const QByteArray& bytes) {
    QStringDecoder gbk(codecName(ChineseCodePage::Gbk));
    if (gbk.isValid())
        return gbk.decode(bytes);
    // A Qt without ICU: the locale's own code page is the best guess left.
    return QString::fromLocal8Bit(bytes);
}
