#include "services/browser/WebAddress.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

bool isWebScheme(const QString& scheme) {
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// "localhost:8080/x" or "example.org:8080": a host and a port, not a scheme and its path. A name
// without a dot could be either ("tel:123"), so only localhost and dotted names count as hosts.
bool isHostAndPort(const QString& name, const QString& rest) {
    static const QRegularExpression port(QStringLiteral("^[0-9]{1,5}([/?#]|$)"));
    if (!port.match(rest).hasMatch())
        return false;
    return name.contains(QLatin1Char('.')) ||
           name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void refuse(const QString& address) {
    throw Failure(QCoreApplication::translate(
                      "WebAddress", "The address \"%1\" is not a web page (http or https)")
                      .arg(address));
}

} // namespace

QString webAddressForBrowser(const QString& address) {
    if (address.isEmpty())
        return address;
    // Blanks before the scheme are the browser's to drop; they make no address scheme-less.
    static const QRegularExpression schemed(
        QStringLiteral("^[\\x{1}-\\x{20}]*([A-Za-z][A-Za-z0-9+.-]*):(//)?(.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = schemed.match(address);
    const bool hasScheme =
        match.hasMatch() &&
        !(match.captured(2).isEmpty() && isHostAndPort(match.captured(1), match.captured(3)));
    if (!hasScheme) {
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
    // Without "//" as much as with it: mailto:, tel: and file:/ are no web pages either.
    if (!isWebScheme(match.captured(1)))
        refuse(address);
    return address;
}
