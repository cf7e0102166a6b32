// The sockets headers must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include "services/host/LocalAddress.h"
#include "services/Win32Error.h"

#include <cstring>

namespace win32 {
namespace {

// Keeps the sockets layer started for one call; it counts its users, so this is harmless
// when the program has started it already.
class SocketsLayer {
public:
    SocketsLayer() {
        WSADATA data;
        const int result = WSAStartup(MAKEWORD(2, 2), &data);
        if (result != 0)
            throw Error(L"Cannot start the sockets layer: " + systemMessage(DWORD(result)));
    }
    ~SocketsLayer() { WSACleanup(); }
    SocketsLayer(const SocketsLayer&) = delete;
    SocketsLayer& operator=(const SocketsLayer&) = delete;
};

} // namespace

std::wstring formatIpv4(const unsigned char bytes[4]) {
    std::wstring text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text += L'.';
        text += std::to_wstring(unsigned(bytes[i]));
    }
    return text;
}

std::wstring firstIpv4Of(const std::string& hostName) {
    SocketsLayer sockets;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
    if (result != 0)
        throw Error(L"Socket error # " + std::to_wstring(result) + L": " +
                    systemMessage(DWORD(result)) + L" (host name \"" + wide(hostName) + L"\")");
    std::wstring address;
    for (const addrinfo* entry = found; entry && address.empty(); entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr &&
            entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in ipv4;
            std::memcpy(&ipv4, entry->ai_addr, sizeof ipv4);
            unsigned char bytes[4];
            std::memcpy(bytes, &ipv4.sin_addr, sizeof bytes);
            address = formatIpv4(bytes);
        }
    }
    freeaddrinfo(found);
    if (address.empty())
        throw Error(L"Host name \"" + wide(hostName) + L"\" has no IPv4 address");
    return address;
}

std::wstring GetLocalIp() {
    std::string name;
    {
        SocketsLayer sockets;
        char buffer[250] = {};
        // A failure leaves the name empty, and resolving the empty name fails next.
        if (gethostname(buffer, sizeof buffer - 1) == 0)
            name = buffer;
    }
    return firstIpv4Of(name);
}

} // namespace win32
