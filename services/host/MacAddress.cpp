/*
 * Builds MAC text from the node field of time-based UUIDs. GetMacAddress loads rpcrt4.dll for each
 * call, looks up UuidCreateSequential and hands it to macFromUuids.
 */
#include "services/host/MacAddress.h"

#include <cstring>

namespace win32 {

std::wstring formatMac(const unsigned char bytes[6]) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            text += L'-';
        // The high nibble comes first, then the low one: a byte of 0x1B gives "1B".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::wstring macFromUuids(UuidGenerator generate) {
    UUID first{};
    UUID second{};
    if (generate(&first) != 0 || generate(&second) != 0)
        return {};
    unsigned char a[16];
    unsigned char b[16];
    std::memcpy(a, &first, sizeof a);
    std::memcpy(b, &second, sizeof b);
    // Two matching nodes show that the generator uses a fixed address rather than a random node.
    if (std::memcmp(a + 10, b + 10, 6) != 0)
        return {};
    return formatMac(a + 10);
}

std::wstring GetMacAddress() {
    HMODULE library = LoadLibraryW(L"rpcrt4.dll");
    if (!library)
        return {};
    std::wstring mac;
    if (FARPROC entry = GetProcAddress(library, "UuidCreateSequential")) {
        // Through void(*)() so the compiler accepts the change of signature.
        const auto generate = reinterpret_cast<UuidGenerator>(reinterpret_cast<void (*)()>(entry));
        try {
            mac = macFromUuids(generate);
        } catch (...) {
            mac.clear();
        }
    }
    // The library is freed only after the generator has finished, so its entry point is never used
    // once it is unloaded.
    FreeLibrary(library);
    return mac;
}

} // namespace win32
