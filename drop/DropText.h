#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One queued registration as a drop file carries it: the text a user's labcard hands the drop
// helper and the delivery reads back. Plain C++ so the set-group-id helper needs no Qt.
struct DropRegistration {
    std::string id;   // lowercase hex in 8-4-4-4-12 groups
    std::string time; // yyyy-MM-dd HH:mm:ss
    std::int32_t dwid = 0;
    // The registration's own values, decoded UTF-8.
    std::string ip, mac, className, jsjbh, name, zdy1, zdy2;

    friend bool operator==(const DropRegistration&, const DropRegistration&) = default;
};

// The largest drop file, in bytes; the helper reads one byte more to tell a longer one.
inline constexpr std::size_t kMaxDropTextBytes = 16384;
// The largest value (decoded) a drop file carries.
inline constexpr std::size_t kMaxDropValueBytes = 1024;

// The drop file's text for a registration. Throws std::invalid_argument for what the format
// cannot carry: a malformed id or time, a value that is not UTF-8, holds a NUL or is too long,
// or a text over kMaxDropTextBytes. What it returns, parseDropText accepts.
std::string encodeDropText(const DropRegistration& registration);

// The registration in a drop file's text, or nothing when the text is not exactly the format
// (why, when given, then says what is wrong).
std::optional<DropRegistration> parseDropText(std::string_view text, std::string* why = nullptr);
