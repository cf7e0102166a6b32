#pragma once

// The cases both machine settings backends must answer alike: the store file (tests/services/
// machine, Qt) and the Windows registry (tests/win32, plain C++ run under wine). So this header
// is plain C++ with UTF-8 texts.
//
// Each case starts from the key SOFTWARE\quorin holding at most one value, runs one operation
// and states the outcome. The value is given twice: as raw registry data (type and bytes) and
// as its line in the store file; both backends check their side, so the two forms must agree.

namespace storecases {

enum class Op { ValueExists, ReadInteger, ReadString, WriteInteger, WriteString };

constexpr unsigned long kNoValue = 0xffffffffUL;

struct Case {
    const char* title;
    bool keyOpen; // false: the operation runs without a successful OpenKey
    Op op;
    const char* valueName;
    const char* argument; // WriteInteger: decimal; WriteString: UTF-8 text; otherwise unused
    // The value in the store: before a read, after a write. kNoValue: no value.
    unsigned long type;
    const char* text;    // non-null: the data is this UTF-8 text as UTF-16LE plus a zero character
    const char* hex;     // otherwise the data bytes, two hex digits each
    const char* regLine; // the value's line in the store file
    const char* result;  // ValueExists: "true" or "false"; reads: the value as text
    const char* failure; // non-null: the failure expected instead of a result
};

// clang-format off
inline const Case kCases[] = {
    // ValueExists
    {"exists: missing value", true, Op::ValueExists, "dwid", nullptr,
     kNoValue, nullptr, nullptr, nullptr, "false", nullptr},
    {"exists: dword", true, Op::ValueExists, "dwid", nullptr,
     4, nullptr, "2a000000", "\"dwid\"=dword:0000002a", "true", nullptr},
    {"exists: empty text", true, Op::ValueExists, "regjsjbh", nullptr,
     1, "", nullptr, "\"regjsjbh\"=\"\"", "true", nullptr},
    {"exists: name in other letter case", true, Op::ValueExists, "DWID", nullptr,
     4, nullptr, "2a000000", "\"dwid\"=dword:0000002a", "true", nullptr},
    {"exists: no key open", false, Op::ValueExists, "dwid", nullptr,
     4, nullptr, "2a000000", "\"dwid\"=dword:0000002a", "false", nullptr},

    // ReadInteger
    {"integer: dword", true, Op::ReadInteger, "dwid", nullptr,
     4, nullptr, "2a000000", "\"dwid\"=dword:0000002a", "42", nullptr},
    {"integer: all bits set is -1", true, Op::ReadInteger, "dwid", nullptr,
     4, nullptr, "ffffffff", "\"dwid\"=dword:ffffffff", "-1", nullptr},
    {"integer: lowest", true, Op::ReadInteger, "dwid", nullptr,
     4, nullptr, "00000080", "\"dwid\"=dword:80000000", "-2147483648", nullptr},
    {"integer: name in other letter case", true, Op::ReadInteger, "DwId", nullptr,
     4, nullptr, "e9030000", "\"dwid\"=dword:000003e9", "1001", nullptr},
    {"integer: dword shorter than 4 bytes", true, Op::ReadInteger, "dwid", nullptr,
     4, nullptr, "2a", "\"dwid\"=hex(4):2a", "42", nullptr},
    {"integer: missing", true, Op::ReadInteger, "dwid", nullptr,
     kNoValue, nullptr, nullptr, nullptr, nullptr, "Failed to get data for 'dwid'"},
    {"integer: no key open", false, Op::ReadInteger, "dwid", nullptr,
     4, nullptr, "2a000000", "\"dwid\"=dword:0000002a", nullptr, "Failed to get data for 'dwid'"},
    {"integer: stored as text", true, Op::ReadInteger, "dwid", nullptr,
     1, "1001", nullptr, "\"dwid\"=\"1001\"", nullptr, "Invalid data type for 'dwid'"},
    {"integer: stored as one-character text", true, Op::ReadInteger, "dwid", nullptr,
     1, "7", nullptr, "\"dwid\"=\"7\"", nullptr, "Invalid data type for 'dwid'"},
    {"integer: stored as expandable text", true, Op::ReadInteger, "dwid", nullptr,
     2, "42", nullptr, "\"dwid\"=hex(2):34,00,32,00,00,00", nullptr, "Invalid data type for 'dwid'"},
    {"integer: dword longer than 4 bytes", true, Op::ReadInteger, "dwid", nullptr,
     4, nullptr, "2a00000000000000", "\"dwid\"=hex(4):2a,00,00,00,00,00,00,00",
     nullptr, "Failed to get data for 'dwid'"},
    {"integer: qword", true, Op::ReadInteger, "dwid", nullptr,
     11, nullptr, "2a00000000000000", "\"dwid\"=hex(b):2a,00,00,00,00,00,00,00",
     nullptr, "Failed to get data for 'dwid'"},
    {"integer: four binary bytes", true, Op::ReadInteger, "dwid", nullptr,
     3, nullptr, "2a000000", "\"dwid\"=hex:2a,00,00,00", nullptr, "Invalid data type for 'dwid'"},
    {"integer: big-endian dword", true, Op::ReadInteger, "dwid", nullptr,
     5, nullptr, "0000002a", "\"dwid\"=hex(5):00,00,00,2a", nullptr, "Invalid data type for 'dwid'"},

    // ReadString
    {"string: text", true, Op::ReadString, "regjsjbh", nullptr,
     1, "A-12", nullptr, "\"regjsjbh\"=\"A-12\"", "A-12", nullptr},
    {"string: Chinese text", true, Op::ReadString, "regjsjbh", nullptr,
     1, "机房-01", nullptr, "\"regjsjbh\"=\"机房-01\"", "机房-01", nullptr},
    {"string: quote and backslash", true, Op::ReadString, "regjsjbh", nullptr,
     1, "a\"b\\c", nullptr, "\"regjsjbh\"=\"a\\\"b\\\\c\"", "a\"b\\c", nullptr},
    {"string: empty", true, Op::ReadString, "regjsjbh", nullptr,
     1, "", nullptr, "\"regjsjbh\"=\"\"", "", nullptr},
    // Marks that UTF-16 readers take for a byte order mark are text here.
    {"string: starts with U+FEFF", true, Op::ReadString, "regjsjbh", nullptr,
     1, "\xEF\xBB\xBF" "A-17", nullptr, "\"regjsjbh\"=\"\xEF\xBB\xBF" "A-17\"", "\xEF\xBB\xBF" "A-17", nullptr},
    {"string: starts with U+FFFE", true, Op::ReadString, "regjsjbh", nullptr,
     1, "\xEF\xBF\xBE" "A-17", nullptr, "\"regjsjbh\"=\"\xEF\xBF\xBE" "A-17\"", "\xEF\xBF\xBE" "A-17", nullptr},
    {"string: missing", true, Op::ReadString, "regjsjbh", nullptr,
     kNoValue, nullptr, nullptr, nullptr, "", nullptr},
    {"string: no key open", false, Op::ReadString, "regjsjbh", nullptr,
     1, "A-12", nullptr, "\"regjsjbh\"=\"A-12\"", "", nullptr},
    {"string: expandable text stays unexpanded", true, Op::ReadString, "regjsjbh", nullptr,
     2, "%SystemRoot%\\lab", nullptr,
     "\"regjsjbh\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,\\\r\n"
     "  00,5c,00,6c,00,61,00,62,00,00,00",
     "%SystemRoot%\\lab", nullptr},
    {"string: cut at the first zero character", true, Op::ReadString, "regjsjbh", nullptr,
     1, nullptr, "610062000000630064000000",
     "\"regjsjbh\"=hex(1):61,00,62,00,00,00,63,00,64,00,00,00", "ab", nullptr},
    {"string: dword", true, Op::ReadString, "regjsjbh", nullptr,
     4, nullptr, "2a000000", "\"regjsjbh\"=dword:0000002a",
     nullptr, "Invalid data type for 'regjsjbh'"},
    {"string: multi-string", true, Op::ReadString, "regjsjbh", nullptr,
     7, nullptr, "610000000000", "\"regjsjbh\"=hex(7):61,00,00,00,00,00",
     nullptr, "Invalid data type for 'regjsjbh'"},
    {"string: binary", true, Op::ReadString, "regjsjbh", nullptr,
     3, nullptr, "6100", "\"regjsjbh\"=hex:61,00", nullptr, "Invalid data type for 'regjsjbh'"},
    {"string: empty binary reads as empty text", true, Op::ReadString, "regjsjbh", nullptr,
     3, nullptr, "", "\"regjsjbh\"=hex:", "", nullptr},

    // WriteInteger
    {"write integer", true, Op::WriteInteger, "dwid", "42",
     4, nullptr, "2a000000", "\"dwid\"=dword:0000002a", "", nullptr},
    {"write integer: -1", true, Op::WriteInteger, "dwid", "-1",
     4, nullptr, "ffffffff", "\"dwid\"=dword:ffffffff", "", nullptr},
    {"write integer: lowest", true, Op::WriteInteger, "dwid", "-2147483648",
     4, nullptr, "00000080", "\"dwid\"=dword:80000000", "", nullptr},
    {"write integer: no key open", false, Op::WriteInteger, "dwid", "42",
     kNoValue, nullptr, nullptr, nullptr, nullptr, "Failed to set data for 'dwid'"},

    // WriteString
    {"write string", true, Op::WriteString, "regjsjbh", "A-12",
     1, "A-12", nullptr, "\"regjsjbh\"=\"A-12\"", "", nullptr},
    {"write string: Chinese", true, Op::WriteString, "regjsjbh", "机房-01",
     1, "机房-01", nullptr, "\"regjsjbh\"=\"机房-01\"", "", nullptr},
    {"write string: quote and backslash", true, Op::WriteString, "regjsjbh", "a\"b\\c",
     1, "a\"b\\c", nullptr, "\"regjsjbh\"=\"a\\\"b\\\\c\"", "", nullptr},
    {"write string: percent sign stays plain text", true, Op::WriteString, "regjsjbh", "%TEMP%",
     1, "%TEMP%", nullptr, "\"regjsjbh\"=\"%TEMP%\"", "", nullptr},
    {"write string: empty", true, Op::WriteString, "regjsjbh", "",
     1, "", nullptr, "\"regjsjbh\"=\"\"", "", nullptr},
    {"write string: starts with U+FEFF", true, Op::WriteString, "regjsjbh", "\xEF\xBB\xBF" "A-17",
     1, "\xEF\xBB\xBF" "A-17", nullptr, "\"regjsjbh\"=\"\xEF\xBB\xBF" "A-17\"", "", nullptr},
    {"write string: starts with U+FFFE", true, Op::WriteString, "regjsjbh", "\xEF\xBF\xBE" "A-17",
     1, "\xEF\xBF\xBE" "A-17", nullptr, "\"regjsjbh\"=\"\xEF\xBF\xBE" "A-17\"", "", nullptr},
    {"write string: no key open", false, Op::WriteString, "regjsjbh", "A-12",
     kNoValue, nullptr, nullptr, nullptr, nullptr, "Failed to set data for 'regjsjbh'"},
};
// clang-format on

} // namespace storecases
