/*
 * Collects the facts about this computer's addresses from the system and passes them to the
 * HostAddress choice functions. It resolves the computer's own host name to IPv4 addresses and
 * lists the interfaces that getifaddrs reports. Each call to GetLocalIp or GetMacAddress collects
 * the facts afresh, and nothing is kept between calls. GetLocalIp raises Failure when no address
 * can be chosen, while GetMacAddress turns any exception into empty text.
 */
#include "services/host/HostIdentity.h"

#include "services/Failure.h"
#include "services/host/HostAddressChoice.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace HostAddress;

// hostName and resolverError are used only for the failure text of GetLocalIp.
struct CollectedFacts {
    HostFacts facts;
    QString hostName;
    QString resolverError; // empty when the host name resolved
};

// An address label such as eth0:1 belongs to the interface eth0.
QString interfaceKey(const char* name) {
    // An address label such as "eth0:1" gives "eth0", and a label without a colon is kept whole,
    // so all of an interface's addresses land on one entry.
    const QString label = QString::fromLocal8Bit(name);
    const qsizetype colon = label.indexOf(u':');
    return colon < 0 ? label : label.left(colon);
}

// Matches the exact name, or else appends an empty interface with that name. The reference is used
// at once, before the list can grow again.
NetworkInterface& interfaceNamed(QList<NetworkInterface>& list, const QString& name) {
    for (NetworkInterface& nic : list) {
        if (nic.name == name)
            return nic;
    }
    list.append(NetworkInterface{});
    list.last().name = name;
    return list.last();
}

void resolveHostName(CollectedFacts& out) {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // cut short.
    if (gethostname(name, sizeof name - 1) != 0) {
        out.resolverError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    out.hostName = QString::fromLocal8Bit(name);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0) {
        out.resolverError = QString::fromLocal8Bit(gai_strerror(rc));
        return;
    }
    // Several socket entries can carry the same address, so duplicates are dropped while the
    // resolver's order is kept.
    for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        const Ipv4 address = ntohl(in->sin_addr.s_addr);
        if (!out.facts.resolvedAddresses.contains(address))
            out.facts.resolvedAddresses.append(address);
    }
    freeaddrinfo(result);
}

void listInterfaces(CollectedFacts& out) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_name)
            continue;
        NetworkInterface& nic = interfaceNamed(out.facts.interfaces, interfaceKey(ifa->ifa_name));
        // getifaddrs gives one entry for each address of an interface, so the flags are OR-ed: if
        // any entry is up, the interface counts as up.
        nic.up = nic.up || (ifa->ifa_flags & IFF_UP);
        nic.loopback = nic.loopback || (ifa->ifa_flags & IFF_LOOPBACK);
        if (!ifa->ifa_addr)
            continue;
        if (ifa->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
            nic.addresses.append(ntohl(in->sin_addr.s_addr));
        } else if (ifa->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
            // The length is clamped to the size of sll_addr. An interface with no link-layer
            // address gets an empty hardware address.
            const int length = std::min<int>(ll->sll_halen, sizeof ll->sll_addr);
            nic.hardwareAddress = QByteArray(reinterpret_cast<const char*>(ll->sll_addr), length);
        }
    }
    freeifaddrs(list);
}

CollectedFacts collect() {
    CollectedFacts out;
    resolveHostName(out);
    listInterfaces(out);
    return out;
}

class UnixHostIdentity final : public HostIdentity {
public:
    QString GetLocalIp() override {
        const CollectedFacts collected = collect();
        const std::optional<Ipv4> address = chooseLocalIp(collected.facts);
        if (!address) {
            QString text =
                QCoreApplication::translate("HostIdentity", "No IPv4 address found for host \"%1\"")
                    .arg(collected.hostName);
            // The resolver's reason is added only when resolving failed. When resolving worked but
            // no address was usable, only the host is named.
            if (!collected.resolverError.isEmpty())
                text += QStringLiteral(": %1").arg(collected.resolverError);
            throw Failure(text);
        }
        return formatIpv4(*address);
    }

    QString GetMacAddress() override {
        try {
            const CollectedFacts collected = collect();
            // Passing the chosen local IP makes the MAC come from the interface that carries the
            // address GetLocalIp would return.
            return formatMacAddress(
                chooseMacAddress(collected.facts, chooseLocalIp(collected.facts)));
        } catch (...) {
            // Having no MAC address is a normal outcome; nothing here may end a registration.
            return QString();
        }
    }
};

} // namespace

std::unique_ptr<HostIdentity> createHostIdentity() {
    return std::make_unique<UnixHostIdentity>();
}
