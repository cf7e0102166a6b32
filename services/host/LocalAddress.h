#pragma once

#include <string>

namespace win32 {

// Dotted decimal IPv4 text of four bytes in network order, e.g. 192.168.1.23.
std::wstring formatIpv4(const unsigned char bytes[4]);

// The first IPv4 address that resolving hostName gives, in the resolver's order, with nothing
// filtered out (127.0.0.1 included). Raises win32::Error with the sockets error code and its text
// when the name cannot be resolved, and when it resolves to no IPv4 address.
std::wstring firstIpv4Of(const std::string& hostName);

// firstIpv4Of the computer's own host name.
std::wstring GetLocalIp();

} // namespace win32
