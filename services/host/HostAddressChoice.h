#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// What the system tells about the computer's addresses, and the choice of the two values that
// identify it. The choice is kept apart from collecting the facts so it can be tried on any set.
namespace HostAddress {

// An IPv4 address as a number: the first byte of the address is the highest byte.
using Ipv4 = quint32;

struct NetworkInterface {
    QString name;
    bool up = false;
    bool loopback = false;
    QList<Ipv4> addresses;
    QByteArray hardwareAddress; // empty when the interface has none
};

struct HostFacts {
    QList<Ipv4> resolvedAddresses; // what resolving the host name gave, in its order
    QList<NetworkInterface> interfaces;
};

bool isLoopback(Ipv4 address);

// The first resolved address that is not a loopback address; else the first address of an
// interface that is up and not loopback; else a loopback address (resolved, then from an
// interface that is up). Nothing when there is no address at all.
std::optional<Ipv4> chooseLocalIp(const HostFacts& facts);

// The hardware address of the interface that carries localIp; else that of the first interface
// that is up, not loopback and has a non-zero six-byte hardware address; else empty.
QByteArray chooseMacAddress(const HostFacts& facts, std::optional<Ipv4> localIp);

// Dotted decimal, no leading zeros: 192.168.1.23.
QString formatIpv4(Ipv4 address);
// Six upper-case hex pairs joined by '-' (00-1B-2C-3D-4E-5F); empty unless exactly six bytes.
QString formatMacAddress(const QByteArray& hardwareAddress);

} // namespace HostAddress
