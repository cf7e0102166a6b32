/*
 * Checks how the host-address code picks this computer's local IPv4 address and MAC address, and
 * how it formats them. The choice rows build HostFacts by hand from a list of resolved addresses
 * and a list of interfaces. Each row passes the chosen address to chooseMacAddress, so the MAC
 * checks depend on the IP choice. The formats rows check the dotted and hyphenated text on their
 * own. thisComputer runs the real HostIdentity. On non-Windows systems it compares the result
 * against adapters read straight from getifaddrs.
 */
#include "services/Failure.h"
#include "services/host/HostAddressChoice.h"
#include "services/host/HostIdentity.h"

#include <QRegularExpression>
#include <QtTest>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

using namespace Qt::StringLiterals;
using namespace HostAddress;

namespace {

// Packs four octets high byte first, so ip(192, 168, 1, 23) gives 0xC0A80117 and ip(10, 0, 0, 5)
// gives 0x0A000005.
constexpr Ipv4 ip(int a, int b, int c, int d) {
    return Ipv4(a) << 24 | Ipv4(b) << 16 | Ipv4(c) << 8 | Ipv4(d);
}

// Each int is narrowed to one char, so 0xff is stored as the byte FF. The array holds exactly as
// many bytes as were listed.
QByteArray mac(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

NetworkInterface loopbackInterface() {
    return {u"lo"_s, true, true, {ip(127, 0, 0, 1)}, mac({0, 0, 0, 0, 0, 0})};
}

NetworkInterface ethernet(const QString& name, bool up, QList<Ipv4> addresses, QByteArray hw) {
    return {name, up, false, addresses, hw};
}

const QByteArray kEth0Mac = mac({0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f});
const QByteArray kWlanMac = mac({0x0a, 0x01, 0x02, 0x03, 0x04, 0x05});

} // namespace

// Registers HostFacts as a metatype so addColumn and QFETCH can carry it through the test table.
Q_DECLARE_METATYPE(HostAddress::HostFacts)

class TestHostIdentity : public QObject {
    Q_OBJECT
private slots:
    void choice_data() {
        QTest::addColumn<HostFacts>("facts");
        QTest::addColumn<QString>("localIp"); // empty: no address at all
        QTest::addColumn<QString>("macAddress");

        const NetworkInterface eth0 = ethernet(u"eth0"_s, true, {ip(192, 168, 1, 23)}, kEth0Mac);
        const NetworkInterface wlan0 = ethernet(u"wlan0"_s, true, {ip(10, 0, 0, 5)}, kWlanMac);

        // Only a loopback-range address is resolved, so the expected address and MAC are eth0's,
        // even though lo comes first in the list.
        QTest::newRow("Debian host name resolves to 127.0.1.1")
            << HostFacts{{ip(127, 0, 1, 1)}, {loopbackInterface(), eth0}} << u"192.168.1.23"_s
            << u"00-1B-2C-3D-4E-5F"_s;
        QTest::newRow("resolver's real address wins over interface order")
            << HostFacts{{ip(127, 0, 1, 1), ip(10, 0, 0, 5)}, {loopbackInterface(), eth0, wlan0}}
            << u"10.0.0.5"_s << u"0A-01-02-03-04-05"_s;
        // With nothing resolved, eth1 is skipped because it is down, leaving eth0.
        QTest::newRow("resolution failed: first interface that is up")
            << HostFacts{{},
                         {loopbackInterface(),
                          ethernet(u"eth1"_s, false, {ip(172, 16, 0, 9)}, kWlanMac), eth0}}
            << u"192.168.1.23"_s << u"00-1B-2C-3D-4E-5F"_s;
        QTest::newRow("only loopback: the resolved one, no MAC")
            << HostFacts{{ip(127, 0, 1, 1)}, {loopbackInterface()}} << u"127.0.1.1"_s << QString();
        QTest::newRow("only loopback, nothing resolved")
            << HostFacts{{}, {loopbackInterface()}} << u"127.0.0.1"_s << QString();
        QTest::newRow("nothing at all") << HostFacts{} << QString() << QString();
        // tun0 owns the chosen address but has no hardware bytes. The expected MAC comes from
        // eth0, a later interface that is up.
        QTest::newRow("address on an interface without hardware address (VPN)")
            << HostFacts{{ip(10, 8, 0, 2)},
                         {loopbackInterface(), ethernet(u"tun0"_s, true, {ip(10, 8, 0, 2)}, {}),
                          eth0}}
            << u"10.8.0.2"_s << u"00-1B-2C-3D-4E-5F"_s;
        // dummy0 supplies the address, but its all-zero bytes are not accepted as a MAC. The MAC
        // comes from eth1, which has no address at all.
        QTest::newRow("zero hardware address is none")
            << HostFacts{{},
                         {ethernet(u"dummy0"_s, true, {ip(10, 1, 1, 1)}, mac({0, 0, 0, 0, 0, 0})),
                          ethernet(u"eth1"_s, true, {}, kWlanMac)}}
            << u"10.1.1.1"_s << u"0A-01-02-03-04-05"_s;
        // The only real MAC sits on an interface that is down, so no MAC is expected.
        QTest::newRow("MAC of a down interface is not taken as fallback")
            << HostFacts{{ip(127, 0, 1, 1)},
                         {loopbackInterface(), ethernet(u"eth0"_s, false, {}, kEth0Mac)}}
            << u"127.0.1.1"_s << QString();
        QTest::newRow("loopback address on a non-loopback interface skipped")
            << HostFacts{{},
                         {ethernet(u"br0"_s, true, {ip(127, 0, 0, 2), ip(192, 168, 5, 5)},
                                   kEth0Mac)}}
            << u"192.168.5.5"_s << u"00-1B-2C-3D-4E-5F"_s;
    }
    void choice() {
        QFETCH(HostFacts, facts);
        QFETCH(QString, localIp);
        QFETCH(QString, macAddress);
        const std::optional<Ipv4> chosen = chooseLocalIp(facts);
        // An empty QString stands for no chosen address. This lets the "nothing at all" row
        // compare like the others.
        QCOMPARE(chosen ? formatIpv4(*chosen) : QString(), localIp);
        QCOMPARE(formatMacAddress(chooseMacAddress(facts, chosen)), macAddress);
    }

    void formats_data() {
        QTest::addColumn<Ipv4>("address");
        QTest::addColumn<QByteArray>("hardware");
        QTest::addColumn<QString>("ipText");
        QTest::addColumn<QString>("macText");
        QTest::newRow("small bytes") << ip(10, 0, 0, 5) << mac({0x0a, 0, 1, 0x0f, 0x10, 0xff})
                                     << u"10.0.0.5"_s << u"0A-00-01-0F-10-FF"_s;
        QTest::newRow("large bytes")
            << ip(255, 255, 255, 255) << kEth0Mac << u"255.255.255.255"_s << u"00-1B-2C-3D-4E-5F"_s;
        // Eight hardware bytes must format to empty text, while the IP still formats normally.
        QTest::newRow("not six bytes") << ip(192, 168, 1, 23) << mac({1, 2, 3, 4, 5, 6, 7, 8})
                                       << u"192.168.1.23"_s << QString();
    }
    void formats() {
        QFETCH(Ipv4, address);
        QFETCH(QByteArray, hardware);
        QFETCH(QString, ipText);
        QFETCH(QString, macText);
        QCOMPARE(formatIpv4(address), ipText);
        QCOMPARE(formatMacAddress(hardware), macText);
    }

    // This computer, whatever its network: both values are well formed, and on Linux they
    // identify it: no loopback address while an adapter has a real one (Debian resolves the host
    // name to 127.0.1.1), and a MAC address that one of its adapters has.
    void thisComputer() {
        // This uses the real machine, so the test can only check shapes and consistency, not fixed
        // values.
        const std::unique_ptr<HostIdentity> identity = createHostIdentity();
        const QString localIp = identity->GetLocalIp();
        // Each octet must be 0 to 255 without leading zeros, and there must be exactly four
        // octets.
        static const QRegularExpression dotted(
            u"^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"_s);
        QVERIFY2(dotted.match(localIp).hasMatch(), qPrintable(localIp));
        const QString macAddress = identity->GetMacAddress();
        // Six uppercase hex pairs joined by hyphens. An empty MAC is allowed by the check below.
        static const QRegularExpression hexPairs(u"^[0-9A-F]{2}(-[0-9A-F]{2}){5}$"_s);
        QVERIFY2(macAddress.isEmpty() || hexPairs.match(macAddress).hasMatch(),
                 qPrintable(macAddress));
        qInfo() << "local IP" << localIp << "MAC" << macAddress;
#ifndef Q_OS_WIN
        const AdapterFacts adapters = adapterFacts();
        // The no-loopback rule is asserted only when the kernel reports an up, non-loopback IPv4
        // address.
        if (!adapters.realAddresses.isEmpty())
            QVERIFY2(!localIp.startsWith(u"127."_s),
                     qPrintable(u"%1 given, while the adapters have %2"_s.arg(
                         localIp, adapters.realAddresses.join(u", "_s))));
        if (!macAddress.isEmpty())
            QVERIFY2(adapters.hardwareAddresses.contains(macAddress),
                     qPrintable(u"%1 is none of %2"_s.arg(
                         macAddress, adapters.hardwareAddresses.join(u", "_s))));
#endif
    }

private:
#ifndef Q_OS_WIN
    struct AdapterFacts {
        QStringList realAddresses;     // IPv4 addresses of adapters that are up, not loopback
        QStringList hardwareAddresses; // as MAC text
    };
    // Read here straight from the kernel's list, apart from the code under test.
    static AdapterFacts adapterFacts() {
        AdapterFacts facts;
        ifaddrs* list = nullptr;
        // If getifaddrs fails, empty facts are returned and both checks in thisComputer pass
        // without asserting.
        if (getifaddrs(&list) != 0)
            return facts;
        for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
            // Entries without an address are skipped, since their sa_family cannot be read.
            if (!ifa->ifa_addr)
                continue;
            if (ifa->ifa_addr->sa_family == AF_INET && (ifa->ifa_flags & IFF_UP) &&
                !(ifa->ifa_flags & IFF_LOOPBACK)) {
                char text[INET_ADDRSTRLEN] = {};
                const auto* in = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
                inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
                // A 127.x address on a non-loopback adapter is also excluded, matching the br0
                // row.
                if (!QByteArray(text).startsWith("127."))
                    facts.realAddresses << QString::fromLatin1(text);
            } else if (ifa->ifa_addr->sa_family == AF_PACKET) {
                // AF_PACKET entries carry each adapter's link-layer address. Their zero bytes are
                // listed too.
                const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
                QStringList bytes;
                // The loop stops at eight because sll_addr has eight bytes. A byte 0x0a pads to
                // "0a" and is upper-cased to "0A", as in GetMacAddress's format.
                for (int i = 0; i < ll->sll_halen && i < 8; ++i)
                    bytes << u"%1"_s.arg(ll->sll_addr[i], 2, 16, QLatin1Char('0')).toUpper();
                facts.hardwareAddresses << bytes.join(QLatin1Char('-'));
            }
        }
        // The list is freed only on the success path; the failure return above has nothing to
        // free.
        freeifaddrs(list);
        return facts;
    }
#endif
};

// Appless main: the tests need no QApplication instance.
QTEST_APPLESS_MAIN(TestHostIdentity)
#include "tst_hostidentity.moc"
