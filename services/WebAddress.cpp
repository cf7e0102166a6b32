#include "services/WebAddress.h"

#include "services/Failure.h"

#include <QRegularExpression>

QString WebAddressForBrowser(const QString& address) {
    if (address.isEmpty())
        return address;
    // Blanks before the scheme are the browser's to drop; they make no address scheme-less.
    static const QRegularExpression schemed(
        QStringLiteral("^[\\x{1}-\\x{20}]*([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch match = schemed.match(address);
    if (!match.hasMatch()) {
        // The scheme goes where the address begins: blanks between it and the host would make
        // the host name invalid, where the browser would have dropped them in front of the
        // address.
        qsizetype start = 0;
        while (start < address.size() && address.at(start).unicode() <= 0x20)
            ++start;
        if (start == address.size())
            return QString();
        return QStringLiteral("http://") + address.mid(start);
    }
    const QString scheme = match.captured(1);
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw Failure(
            QStringLiteral("The address \"%1\" is not a web page (http or https)").arg(address));
    return address;
}
