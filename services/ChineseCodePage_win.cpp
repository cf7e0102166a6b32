/*
 * Encodes and decodes the Chinese code pages with the Windows conversion calls. Each call is made
 * twice: once to measure the output length, then once to fill a buffer of exactly that length.
 */
#include "services/ChineseCodePage.h"

#include <qt_windows.h>

namespace {

UINT windowsCodePage(ChineseCodePage codePage) {
    return codePage == ChineseCodePage::Gbk ? 936 : 54936;
}

} // namespace

std::optional<QByteArray> encodeInCodePage(QStringView text, ChineseCodePage codePage) {
    // Empty text returns at once, because a measuring call given zero characters returns zero,
    // which the check below would treat as failure.
    if (text.isEmpty())
        return QByteArray();
    const UINT page = windowsCodePage(codePage);
    const auto* wide = reinterpret_cast<LPCWCH>(text.utf16());
    // GB18030 can write every character and takes no question about a default character; for
    // GBK, a character that would be replaced means the text cannot be written.
    const bool gb18030 = codePage == ChineseCodePage::Gb18030;
    const DWORD flags = gb18030 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = gb18030 ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(page, flags, wide, int(text.size()), nullptr, 0, nullptr, askDefault);
    // A length of zero or less means the call failed; for GBK, a set usedDefault means some
    // character has no GBK form.
    if (length <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(page, flags, wide, int(text.size()), bytes.data(), length, nullptr,
                        askDefault);
    if (usedDefault)
        return std::nullopt;
    return bytes;
}

QString decodeGbk(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QString();
    const int size = int(bytes.size());
    const int length = MultiByteToWideChar(windowsCodePage(ChineseCodePage::Gbk), 0,
                                           bytes.constData(), size, nullptr, 0);
    // A failed measuring call returns zero, so input that cannot be decoded gives an empty string.
    QString decoded(length, Qt::Uninitialized);
    MultiByteToWideChar(windowsCodePage(ChineseCodePage::Gbk), 0, bytes.constData(), size,
                        reinterpret_cast<LPWSTR>(decoded.data()), length);
    return decoded;
}
