// The Windows-only code against the real thing: the registry, rpcrt4, the resolver and the shell
// (under wine on Linux). Plain C++ with a small check harness; the last line says
// "N passed, N failed" and the exit code is 0 only when nothing failed.

#include "services/Win32Error.h"
#include "services/browser/BrowserLauncher.h"
#include "services/host/LocalAddress.h"
#include "services/host/MacAddress.h"
#include "services/machine/RegistryKey.h"
#include "tests/services/machine/StoreCases.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts kept by check() across the whole run; main prints them and exits with 1 when g_failed is
// not zero.
int g_passed = 0;
int g_failed = 0;

// Flushing after each line keeps everything printed so far in the output even if a later step
// crashes the process.
void check(bool ok, const std::string& what, const std::string& detail = {}) {
    if (ok) {
        ++g_passed;
        std::printf("PASS   %s\n", what.c_str());
    } else {
        ++g_failed;
        std::printf("FAIL!  %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    std::fflush(stdout);
}

void checkEqual(const std::string& actual, const std::string& expected, const std::string& what) {
    check(actual == expected, what, "got \"" + actual + "\", expected \"" + expected + "\"");
}

// Every registry test here works under this key of HKEY_LOCAL_MACHINE and deletes it again.
const wchar_t* const kKeyPath = L"SOFTWARE\\quorin";

// Return codes are ignored, so calling this when the key is already missing does nothing. The tree
// is emptied first and then the key itself is removed.
void deleteKey() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKeyPath);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKeyPath);
}

bool keyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Two lower-case digits per byte, high nibble first: {0x0a, 0xff} gives "0aff".
std::string toHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Reads two digits at a time; a trailing single digit is ignored, so "0af" gives the one byte
// 0x0a.
std::vector<unsigned char> fromHex(const char* hex) {
    std::vector<unsigned char> bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(std::string(p, 2), nullptr, 16)));
    return bytes;
}

// Text cases become the UTF-16 bytes the registry stores for a string, including the terminating
// zero: "A-1" gives four wchar_t, 8 bytes. Other cases use their hex bytes, or none.
std::vector<unsigned char> caseData(const storecases::Case& c) {
    if (c.text) {
        const std::wstring text = win32::wide(c.text);
        const auto* begin = reinterpret_cast<const unsigned char*>(text.c_str());
        return std::vector<unsigned char>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
    }
    return fromHex(c.hex ? c.hex : "");
}

// Sets a value with exactly this type and these bytes.
void setRaw(const std::wstring& name, DWORD type, const std::vector<unsigned char>& data) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    // An empty value is written with a null data pointer and size 0, so a zero-length value of any
    // type can be planted.
    RegSetValueExW(key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                   DWORD(data.size()));
    RegCloseKey(key);
}

// Queries twice, first for the size and then for the bytes; a value of size 0 skips the second
// query and leaves data empty. Returns false when the key or the value is missing.
bool getRaw(const std::wstring& name, DWORD& type, std::vector<unsigned char>& data) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    data.assign(size, 0);
    if (result == ERROR_SUCCESS && size > 0)
        result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The table the store file backend runs too.
void registryCases() {
    using storecases::Op;
    for (const storecases::Case& c : storecases::kCases) {
        const std::string title = std::string("registry: ") + c.title;
        const bool writes = c.op == Op::WriteInteger || c.op == Op::WriteString;
        const std::wstring name = win32::wide(c.valueName);
        // Each case starts from a deleted key. Read cases create the key and, unless the case has
        // no value, plant its exact type and bytes. Write cases start with nothing, so their
        // OpenKey must create the key.
        deleteKey();
        if (!writes) {
            HKEY key = nullptr;
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr);
            RegCloseKey(key);
            if (c.type != storecases::kNoValue)
                setRaw(win32::wide(c.valueName), DWORD(c.type), caseData(c));
        }

        // The access asked for follows the operation, so read cases also show that read access is
        // enough for them.
        win32::RegistryKey registry(HKEY_LOCAL_MACHINE, writes ? KEY_ALL_ACCESS : KEY_READ);
        // A case with keyOpen false runs its operation with no key open, to see how each operation
        // fails then.
        if (c.keyOpen && !registry.OpenKey(kKeyPath, true)) {
            check(false, title, "OpenKey failed");
            continue;
        }
        std::string result;
        std::string failure;
        try {
            switch (c.op) {
            case Op::ValueExists:
                result = registry.ValueExists(name) ? "true" : "false";
                break;
            case Op::ReadInteger:
                result = std::to_string(registry.ReadInteger(name));
                break;
            case Op::ReadString:
                result = win32::utf8(registry.ReadString(name));
                break;
            case Op::WriteInteger:
                // The argument is parsed as a 64-bit number and then converted to int32_t.
                registry.WriteInteger(name, int32_t(std::stoll(c.argument)));
                break;
            case Op::WriteString:
                registry.WriteString(name, win32::wide(c.argument));
                break;
            }
        } catch (const win32::Error& e) {
            failure = win32::utf8(e.text());
        }
        // A case names either the exact failure text it expects or a result; an unexpected failure
        // fails the case and shows its text.
        if (c.failure) {
            checkEqual(failure, c.failure, title);
        } else if (!failure.empty()) {
            check(false, title, "failed: " + failure);
        } else {
            checkEqual(result, c.result, title);
        }
        // Write cases are also checked in the raw registry after CloseKey. The stored type and
        // bytes must equal the case's type and data, or nothing may be stored when the case has no
        // value.
        if (writes) {
            registry.CloseKey();
            DWORD type = REG_NONE;
            std::vector<unsigned char> data;
            const bool exists = getRaw(name, type, data);
            if (c.type == storecases::kNoValue) {
                check(!exists, title + " (nothing stored)");
            } else {
                check(exists && type == c.type, title + " (stored type)",
                      "type " + std::to_string(type));
                checkEqual(toHex(data), toHex(caseData(c)), title + " (stored bytes)");
            }
        }
    }
}

// Gives the text of the win32::Error the action throws, or "(no failure)" when it returns
// normally; other exceptions pass through.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const win32::Error& e) {
        return win32::utf8(e.text());
    }
    return "(no failure)";
}

// Takes one RegistryKey through its states in order (missing key, created key, closed, failed
// open, reopened), so each check depends on the ones before it.
void registryKeyLife() {
    deleteKey();
    {
        win32::RegistryKey registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        check(!registry.OpenKey(kKeyPath, false) && !keyExists(),
              "registry: OpenKey without create leaves a missing key missing");
        check(registry.OpenKey(kKeyPath, true) && keyExists(),
              "registry: OpenKey with create makes the key");
        check(!registry.ValueExists(L"dwid"), "registry: a new key has no dwid");
        registry.WriteInteger(L"dwid", 1001);
        registry.CloseKey();
        // After CloseKey no key is open, so ValueExists is false even though dwid is stored.
        check(!registry.ValueExists(L"dwid"), "registry: nothing exists after CloseKey");
        checkEqual(failureOf([&] { registry.WriteInteger(L"dwid", 1); }),
                   "Failed to set data for 'dwid'", "registry: writing after CloseKey");
        check(!registry.OpenKey(L"SOFTWARE\\quorin\\missing", false) &&
                  registry.CurrentPath().empty(),
              "registry: a failed OpenKey opens nothing");
        // A write with no key open names why the key could not be opened.
        checkEqual(failureOf([&] { registry.WriteInteger(L"dwid", 1); }),
                   "Failed to set data for 'dwid': " +
                       win32::utf8(win32::systemMessage(ERROR_FILE_NOT_FOUND)),
                   "registry: writing after a failed OpenKey");
        // Leading and trailing backslashes are stripped, so CurrentPath equals kKeyPath.
        check(registry.OpenKey(L"\\SOFTWARE\\quorin\\", true) && registry.CurrentPath() == kKeyPath,
              "registry: surrounding backslashes are ignored");
        // 1001 was written before CloseKey, so this read also shows that the earlier write reached
        // the registry.
        check(registry.ReadInteger(L"dwid") == 1001, "registry: the written dwid is read back");
    }
    {
        // Read access is enough to read, and refuses to write.
        win32::RegistryKey reader(HKEY_LOCAL_MACHINE, KEY_READ);
        check(reader.OpenKey(kKeyPath, true) && reader.ReadInteger(L"dwid") == 1001,
              "registry: read access reads dwid");
        // The refusal carries the system's reason.
        const std::string denied = ": " + win32::utf8(win32::systemMessage(ERROR_ACCESS_DENIED));
        checkEqual(failureOf([&] { reader.WriteInteger(L"dwid", 7); }),
                   "Failed to set data for 'dwid'" + denied,
                   "registry: read access cannot write dwid");
        checkEqual(failureOf([&] { reader.WriteString(L"regjsjbh", L"A-1"); }),
                   "Failed to set data for 'regjsjbh'" + denied,
                   "registry: read access cannot write regjsjbh");
        check(reader.refusalCode() == ERROR_ACCESS_DENIED, "registry: the refusal's code is kept");
    }
    {
        win32::RegistryKey reader(HKEY_LOCAL_MACHINE, KEY_READ);
        reader.OpenKey(kKeyPath, false);
        win32::RegistryKey writer(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        writer.OpenKey(kKeyPath, false);
        writer.WriteInteger(L"dwid", 1002);
        // Two keys are open on the same path: the reader must see the writer's later value, not
        // one held from when it opened the key.
        check(reader.ReadInteger(L"dwid") == 1002, "registry: an open key sees a later write");
    }
    deleteKey();
}

// Scripted UUID generator for macFromUuids.
struct Generated {
    // status is what the scripted call returns; bytes are copied into the UUID as they are.
    RPC_STATUS status;
    unsigned char bytes[16];
};
// The script for the current row, and how many UUIDs the code under test has asked for; both are
// reset for each row.
std::vector<Generated> g_script;
size_t g_calls = 0;

RPC_STATUS RPC_ENTRY scriptedUuid(UUID* out) {
    // at() throws std::out_of_range if the code asks for more UUIDs than the row scripted.
    const Generated& next = g_script.at(g_calls++);
    std::memcpy(out, next.bytes, sizeof next.bytes);
    return next.status;
}

// The last six bytes of a UUID hold the node; timeLow changes the first byte, so two UUIDs with
// the same node still differ.
Generated uuidWithNode(RPC_STATUS status, const std::vector<unsigned char>& node,
                       unsigned char timeLow) {
    Generated g{status, {timeLow, 1, 2, 3, 4, 5, 0x16, 7, 0x88, 9}};
    std::memcpy(g.bytes + 10, node.data(), 6);
    return g;
}

void macAddress() {
    const std::vector<unsigned char> node{0x00, 0x0a, 0x1b, 0x2c, 0xd3, 0xf5};
    const std::vector<unsigned char> other{0x00, 0x0a, 0x1b, 0x2c, 0xd3, 0xf6};
    struct Row {
        const char* title;
        std::vector<Generated> script;
        const char* mac;
        size_t calls;
    };
    // Equal nodes give the node as upper-case hex with dashes: 00 0a 1b 2c d3 f5 gives
    // 00-0A-1B-2C-D3-F5. Differing nodes or a failed call give empty text, and
    // RPC_S_UUID_LOCAL_ONLY on the first call stops after that one call.
    const Row rows[] = {
        {"same node twice",
         {uuidWithNode(0, node, 1), uuidWithNode(0, node, 2)},
         "00-0A-1B-2C-D3-F5",
         2},
        {"nodes differ", {uuidWithNode(0, node, 1), uuidWithNode(0, other, 2)}, "", 2},
        {"no adapter address (RPC_S_UUID_LOCAL_ONLY)",
         {uuidWithNode(RPC_S_UUID_LOCAL_ONLY, node, 1), uuidWithNode(0, node, 2)},
         "",
         1},
        {"second call fails",
         {uuidWithNode(0, node, 1), uuidWithNode(RPC_S_UUID_NO_ADDRESS, node, 2)},
         "",
         2},
    };
    for (const Row& row : rows) {
        g_script = row.script;
        g_calls = 0;
        const std::string mac = win32::utf8(win32::macFromUuids(scriptedUuid));
        checkEqual(mac, row.mac, std::string("mac: ") + row.title);
        check(g_calls == row.calls, std::string("mac: ") + row.title + " (calls)",
              std::to_string(g_calls));
    }

    // The real generator: a computer's adapter address, or empty without one.
    const std::string real = win32::utf8(win32::GetMacAddress());
    // Seventeen characters are six two-digit pairs and five dashes. Positions 2, 5, 8, 11 and 14
    // (i % 3 == 2) must be dashes, and all others upper-case hex digits.
    bool wellFormed = real.empty() || real.size() == 17;
    for (size_t i = 0; wellFormed && i < real.size(); ++i) {
        const char c = real[i];
        wellFormed = i % 3 == 2 ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }
    check(wellFormed, "mac: rpcrt4's UuidCreateSequential gives a MAC or empty text", real);
}

// Accepts exactly four parts, each of one to three digits, with no leading zero and at most 255;
// the length is checked before stoi, so it cannot overflow.
bool isDottedIpv4(const std::string& text) {
    int parts = 0;
    size_t at = 0;
    // The loop runs while at <= size, so a trailing dot yields an empty last part and is rejected:
    // for "1.2.3." the part after the last dot is empty.
    while (at <= text.size()) {
        const size_t dot = std::min(text.find('.', at), text.size());
        const std::string part = text.substr(at, dot - at);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

void localAddress() {
    const unsigned char a[4] = {192, 168, 1, 23};
    const unsigned char b[4] = {10, 0, 0, 1};
    const unsigned char c[4] = {255, 255, 255, 255};
    // formatIpv4 prints each byte in decimal without padding.
    checkEqual(win32::utf8(win32::formatIpv4(a)), "192.168.1.23", "ip: format");
    checkEqual(win32::utf8(win32::formatIpv4(b)), "10.0.0.1", "ip: format without leading zeros");
    checkEqual(win32::utf8(win32::formatIpv4(c)), "255.255.255.255", "ip: format highest");
    checkEqual(win32::utf8(win32::firstIpv4Of("localhost")), "127.0.0.1",
               "ip: loopback is not filtered out");
    // The .invalid top-level domain is reserved and never resolves, so this lookup fails on any
    // machine.
    const std::string unresolved = failureOf([] { win32::firstIpv4Of("no-such-host.invalid"); });
    check(unresolved.rfind("Socket error # ", 0) == 0 &&
              unresolved.find("no-such-host.invalid") != std::string::npos,
          "ip: an unknown host name fails with the sockets error", unresolved);
    std::string local;
    const std::string failure = failureOf([&] { local = win32::utf8(win32::GetLocalIp()); });
    check(failure == "(no failure)" && isDottedIpv4(local),
          "ip: the computer's own name resolves to dotted IPv4", local + " " + failure);
}

void browser() {
    struct Row {
        const wchar_t* command;
        const wchar_t* url;
        const char* program;
        const char* parameters;
    };
    // browserCall splits the command into program and parameters: leading blanks go, and a quoted
    // program keeps its blanks. Each %u becomes the address, and without %u the address is
    // appended. An address with a blank is quoted and an empty one becomes "", and inside quotes a
    // quote mark or backslash gets a backslash before it. An address that is itself %u is put in
    // as it is, not substituted again.
    const Row rows[] = {
        {L"\"C:\\Program Files\\Browser\\browser.exe\" -new-window %u",
         L"https://example.org/a?b=1&c=2", "C:\\Program Files\\Browser\\browser.exe",
         "-new-window https://example.org/a?b=1&c=2"},
        {L"browser.exe", L"https://example.org/", "browser.exe", "https://example.org/"},
        {L"  browser.exe --kiosk", L"https://example.org/x y", "browser.exe",
         "--kiosk \"https://example.org/x y\""},
        {L"browser.exe %u", L"", "browser.exe", "\"\""},
        {L"browser.exe %u", L"a\"b\\", "browser.exe", "\"a\\\"b\\\\\""},
        {L"browser.exe --url=%u --again=%u", L"%u", "browser.exe", "--url=%u --again=%u"},
    };
    for (const Row& row : rows) {
        const win32::ProgramCall call = win32::browserCall(row.command, row.url);
        const std::string title = "browser: " + win32::utf8(row.command);
        checkEqual(win32::utf8(call.program), row.program, title + " (program)");
        checkEqual(win32::utf8(call.parameters), row.parameters, title + " (parameters)");
    }

    // openInBrowser fails for a program that does not exist, and its message starts by naming that
    // program in quotes.
    const std::string missing = failureOf(
        [] { win32::openInBrowser(L"https://example.org/", L"C:\\no\\such\\browser.exe %u"); });
    check(missing.rfind("Cannot start the web browser \"C:\\no\\such\\browser.exe\": ", 0) == 0,
          "browser: a missing program fails naming it", missing);

    // A real program started through the shell gets the address as its argument.
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring out = std::wstring(folder) + L"labcard-browser-test.txt";
    DeleteFileW(out.c_str());
    // cmd.exe echoes the address it received into a file in the temp folder, so the file shows
    // what the started program got.
    const std::string started = failureOf([&] {
        win32::openInBrowser(L"https://example.org/start", L"cmd.exe /c echo %u>\"" + out + L"\"");
    });
    std::string seen;
    // Polls every 100 ms for up to 600 tries, about 60 seconds, until the address shows up. The
    // file is re-read each time, since it may be read before echo has written it.
    for (int i = 0; i < 600 && seen.find("https://example.org/start") == std::string::npos; ++i) {
        Sleep(100);
        if (FILE* f = _wfopen(out.c_str(), L"rb")) {
            char buffer[256] = {};
            seen.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, f));
            std::fclose(f);
        }
    }
    check(started == "(no failure)" && seen.find("https://example.org/start") != std::string::npos,
          "browser: the command is started with the address", started + " / " + seen);
    DeleteFileW(out.c_str());
}

// A store file written by the store file backend (tests/win32/write_store.sh), imported with the
// registry editor, gives the registry backend the same values.
void checkImportedStore(const std::string& storeFile) {
    // regedit /S imports the file without asking; the process is waited for, so the values are in
    // place before they are read.
    deleteKey();
    std::wstring command = L"regedit.exe /S \"" + win32::wide(storeFile) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    check(started, "store file: regedit starts", storeFile);
    if (!started)
        return;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    win32::RegistryKey registry(HKEY_LOCAL_MACHINE, KEY_READ);
    check(registry.OpenKey(kKeyPath, false), "store file: regedit imported the key");
    std::string unit;
    std::string number;
    const std::string failure = failureOf([&] {
        unit = std::to_string(registry.ReadInteger(L"dwid"));
        number = win32::utf8(registry.ReadString(L"regjsjbh"));
    });
    checkEqual(failure, "(no failure)", "store file: imported values read");
    // The expected values check that a negative integer, and a string with quotes, blanks and a
    // backslash, survive the store file's escaping.
    checkEqual(unit, "-1001", "store file: imported dwid");
    checkEqual(number, "L \"B\" \\ 7", "store file: imported regjsjbh");
    deleteKey();
}

} // namespace

int main(int argc, char* argv[]) {
    // COM is set up for this thread before any test and torn down after the summary line.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // An optional first argument is a store file to import. It is checked first and deletes the
    // key again, so the registry tests still start clean.
    if (argc > 1)
        checkImportedStore(argv[1]);
    registryCases();
    registryKeyLife();
    macAddress();
    localAddress();
    browser();
    // Not covered here: a user without rights to HKEY_LOCAL_MACHINE (wine lets every user write
    // it), so OpenKey being false for lack of rights is only tested on the store file.
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    CoUninitialize();
    return g_failed == 0 ? 0 : 1;
}
