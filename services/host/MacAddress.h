#pragma once

#include <string>
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <rpc.h>
// clang-format on

namespace win32 {

using UuidGenerator = RPC_STATUS(RPC_ENTRY*)(UUID*);

// Six bytes as upper-case hex pairs joined by '-', e.g. 00-1B-2C-3D-4E-5F.
std::wstring formatMac(const unsigned char bytes[6]);

// The MAC text from the node (bytes 10 to 15) of two time-based UUIDs made by generate: empty
// when either call reports a status other than 0 (RPC_S_UUID_LOCAL_ONLY included, the computer
// has no adapter address) or when the two nodes differ (not a fixed hardware address).
std::wstring macFromUuids(UuidGenerator generate);

// macFromUuids with UuidCreateSequential of rpcrt4.dll, loaded for the call. Never throws;
// every failure gives empty text.
std::wstring GetMacAddress();

} // namespace win32
