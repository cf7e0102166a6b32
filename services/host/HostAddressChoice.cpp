/*
 * Chooses the IPv4 and hardware address that identify this computer from facts gathered about its
 * host, and formats both as text. chooseLocalIp settles the address first; chooseMacAddress
 * prefers the interface carrying that address, so call it with the first's result.
 */
#include "services/host/HostAddressChoice.h"

#include <algorithm>

namespace HostAddress {

namespace {

// Only six bytes with at least one non-zero byte count; an all-zero address counts as none.
bool usableHardwareAddress(const QByteArray& address) {
    return address.size() == 6 &&
           std::any_of(address.cbegin(), address.cend(), [](char b) { return b != 0; });
}

} // namespace

bool isLoopback(Ipv4 address) {
    return (address >> 24) == 127;
}

std::optional<Ipv4> chooseLocalIp(const HostFacts& facts) {
    // Debian-family systems resolve their own host name to 127.0.1.1 through /etc/hosts; a
    // loopback address identifies no computer, so the resolver's answer is taken only when it
    // names a real address.
    for (Ipv4 address : facts.resolvedAddresses) {
        if (!isLoopback(address))
            return address;
    }
    for (const NetworkInterface& nic : facts.interfaces) {
        if (!nic.up || nic.loopback)
            continue;
        for (Ipv4 address : nic.addresses) {
            if (!isLoopback(address))
                return address;
        }
    }
    // With no real address anywhere, a loopback answer of the resolver still beats nothing, then
    // the first address of any up interface.
    if (!facts.resolvedAddresses.isEmpty())
        return facts.resolvedAddresses.first();
    for (const NetworkInterface& nic : facts.interfaces) {
        if (nic.up && !nic.addresses.isEmpty())
            return nic.addresses.first();
    }
    return std::nullopt;
}

QByteArray chooseMacAddress(const HostFacts& facts, std::optional<Ipv4> localIp) {
    if (localIp) {
        for (const NetworkInterface& nic : facts.interfaces) {
            if (nic.addresses.contains(*localIp) && usableHardwareAddress(nic.hardwareAddress))
                return nic.hardwareAddress;
        }
    }
    // Without a chosen address, or when its interface has no usable hardware address, the first up
    // non-loopback interface with one is taken; empty when none.
    for (const NetworkInterface& nic : facts.interfaces) {
        if (nic.up && !nic.loopback && usableHardwareAddress(nic.hardwareAddress))
            return nic.hardwareAddress;
    }
    return QByteArray();
}

QString formatIpv4(Ipv4 address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QString formatMacAddress(const QByteArray& hardwareAddress) {
    if (hardwareAddress.size() != 6)
        return QString();
    // Six bytes become upper-case hex pairs joined by hyphens, for example 0A-1B-2C-3D-4E-5F; any
    // other length gives an empty text.
    return QString::fromLatin1(hardwareAddress.toHex('-').toUpper());
}

} // namespace HostAddress
