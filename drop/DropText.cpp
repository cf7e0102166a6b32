/*
 * Turns a DropRegistration into the line-based drop text and back, accepting one spelling only for
 * each registration. encodeDropText checks the id and time, then writes the header, id, time and
 * dwid lines, the seven kTextFields lines percent-encoded in table order, and the end line. parse
 * walks the same order through a LineReader and stops at the first line out of place, with its
 * reason in why. Both sides share kTextFields, the unreserved-byte rule and valueProblem's limits,
 * so a text that encodeDropText returns parses back to an equal registration.
 */
#include "DropText.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::string_view kHeader = "labcard-drop 1";
constexpr std::string_view kEnd = "end";

// The value lines after dwid, in their order, and where each value lives.
struct TextField {
    std::string_view key;
    // The std::string member that receives the decoded value, so encode and parse share one loop
    // over the table.
    std::string DropRegistration::*member;
};
// The order of this table is the order of the lines in the text; moving an entry changes the
// format both ways.
constexpr std::array<TextField, 7> kTextFields{{
    {"ip", &DropRegistration::ip},
    {"mac", &DropRegistration::mac},
    {"class", &DropRegistration::className},
    {"jsjbh", &DropRegistration::jsjbh},
    {"name", &DropRegistration::name},
    {"zdy1", &DropRegistration::zdy1},
    {"zdy2", &DropRegistration::zdy2},
}};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLowerHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

// The value of an uppercase hex digit, or -1.
int upperHexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes a value carries as they are; every other byte is written %XX. Plain ASCII ranges,
// never the C locale's idea of a letter.
bool isUnreserved(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Dashes must sit at 8, 13, 18 and 23 and every other byte must be lowercase hex, so an uppercase
// digit or surrounding braces fail.
bool isId(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isLowerHex(text[i]))
            return false;
    }
    return true;
}

// Checks the shape only, digit by digit: "9999-99-99 99:99:99" passes, since no field's range is
// checked.
bool isTime(std::string_view text) {
    constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (shape[i] == 'd' ? !isDigit(text[i]) : text[i] != shape[i])
            return false;
    }
    return true;
}

// A decimal int32 written one way only: no plus sign, no leading zeros, no "-0".
std::optional<std::int32_t> parseDwid(std::string_view text) {
    // Examples: "-2147483648" has ten digits, sums to 2147483648 in int64 without overflow,
    // negates to the int32 minimum and is accepted; "2147483648" fails the range check; "007",
    // "-0" and "+5" fail.
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    // A leading zero is allowed only for "0" itself.
    if (digits.front() == '0' && (digits.size() > 1 || negative))
        return std::nullopt;
    // At most ten digits keep the sum below 10^10, well inside int64.
    std::int64_t value = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The sequence length, the payload bits of the lead byte, and the least code point this
        // length may carry; anything smaller is an overlong form.
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            least = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the text is refused.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Examples: C0 80 decodes to 0, below 0x80, so it is overlong; ED A0 80 decodes to 0xD800,
        // a surrogate; F4 90 80 80 is past U+10FFFF.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// What keeps a decoded value out of a drop file, or empty when nothing does.
std::string valueProblem(std::string_view value) {
    // Checks the decoded bytes, so the limit counts bytes, not the escaped text's length.
    if (value.size() > kMaxDropValueBytes)
        return "is longer than " + std::to_string(kMaxDropValueBytes) + " bytes";
    if (value.find('\0') != std::string_view::npos)
        return "holds a NUL byte";
    if (!isValidUtf8(value))
        return "is not valid UTF-8";
    return {};
}

// Example: a space becomes %20, and the two bytes of "é" become %C3%A9; the reserve is only a
// lower bound, since each escaped byte takes three.
std::string percentEncode(std::string_view value) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

// Each byte has one spelling: an unreserved one as it is, any other as %XX in uppercase hex.
std::optional<std::string> percentDecode(std::string_view text, std::string& why) {
    // why is set only on failure; on success it is left as it was.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isUnreserved(c)) {
            out += c;
            continue;
        }
        if (c != '%') {
            why = "holds a byte that must be written %XX";
            return std::nullopt;
        }
        // Both hex digits must exist, so a "%" among the last two bytes fails.
        const bool twoFollow = i + 2 < text.size();
        const int high = twoFollow ? upperHexValue(text[i + 1]) : -1;
        const int low = twoFollow ? upperHexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            why = "holds a % not followed by two uppercase hex digits";
            return std::nullopt;
        }
        const auto byte = static_cast<char>(high * 16 + low);
        // Example: "%41" decodes to "A", which is unreserved and so is refused, giving "A" one
        // spelling; a lowercase "%c3" already fails the uppercase check.
        if (isUnreserved(byte)) {
            why = "escapes a byte that is written as it is";
            return std::nullopt;
        }
        out += byte;
        i += 2;
    }
    return out;
}

// The text's lines one by one, each without its "\n"; a last piece without one is no line.
class LineReader {
public:
    // number() counts the lines returned so far, so after next() it is that line's number, from 1,
    // for messages.
    explicit LineReader(std::string_view text) : m_rest(text) {}

    std::optional<std::string_view> next() {
        const auto end = m_rest.find('\n');
        // Remaining bytes without a newline are not a line; atEnd then tells parse whether any are
        // left.
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = m_rest.substr(0, end);
        m_rest.remove_prefix(end + 1);
        ++m_number;
        return line;
    }
    bool atEnd() const { return m_rest.empty(); }
    int number() const { return m_number; }

private:
    std::string_view m_rest;
    int m_number = 0;
};

std::optional<DropRegistration> parse(std::string_view text, std::string& why) {
    // The size is checked first, so an oversized text gets no further work.
    if (text.size() > kMaxDropTextBytes) {
        why = "the text is longer than " + std::to_string(kMaxDropTextBytes) + " bytes";
        return std::nullopt;
    }
    LineReader lines(text);
    // The line that must come next, whole (header, end) or as "key value" (the rest).
    const auto expectLine = [&](std::string_view line) {
        const auto got = lines.next();
        if (got && *got == line)
            return true;
        why =
            got ? "line " + std::to_string(lines.number()) + " is not \"" + std::string(line) + "\""
                : "the text ends before the \"" + std::string(line) + "\" line";
        return false;
    };
    // Example: for the key "ip", the line "ip " gives an empty value, while "ip" and "ipx 1" are
    // refused; the value is everything after the single space, so extra spaces are left for the
    // value's own check.
    const auto valueOf = [&](std::string_view key) -> std::optional<std::string_view> {
        const auto got = lines.next();
        if (got && got->size() > key.size() && got->substr(0, key.size()) == key &&
            (*got)[key.size()] == ' ')
            return got->substr(key.size() + 1);
        why = got ? "line " + std::to_string(lines.number()) + " is not the \"" + std::string(key) +
                        "\" line"
                  : "the text ends before the \"" + std::string(key) + "\" line";
        return std::nullopt;
    };

    // Filled field by field; it is returned only when every line has passed.
    DropRegistration registration;
    if (!expectLine(kHeader))
        return std::nullopt;
    const auto id = valueOf("id");
    if (!id)
        return std::nullopt;
    if (!isId(*id)) {
        why = "the id is not 36 lowercase hex digits and dashes in 8-4-4-4-12 groups";
        return std::nullopt;
    }
    registration.id = *id;
    const auto time = valueOf("time");
    if (!time)
        return std::nullopt;
    if (!isTime(*time)) {
        why = "the time is not yyyy-MM-dd HH:mm:ss";
        return std::nullopt;
    }
    registration.time = *time;
    const auto dwidText = valueOf("dwid");
    if (!dwidText)
        return std::nullopt;
    const auto dwid = parseDwid(*dwidText);
    if (!dwid) {
        why = "the dwid is not a decimal 32-bit whole number";
        return std::nullopt;
    }
    registration.dwid = *dwid;
    for (const TextField& field : kTextFields) {
        const auto encoded = valueOf(field.key);
        if (!encoded)
            return std::nullopt;
        std::string problem;
        // One reason string serves both steps: a decode failure leaves value empty with problem
        // set, so valueProblem runs only on a decoded value.
        auto value = percentDecode(*encoded, problem);
        if (value)
            problem = valueProblem(*value);
        if (!problem.empty()) {
            why = "the " + std::string(field.key) + " value " + problem;
            return std::nullopt;
        }
        registration.*field.member = std::move(*value);
    }
    if (!expectLine(kEnd))
        return std::nullopt;
    // The text must end right after "end\n": a missing final newline fails in expectLine, and
    // extra bytes fail here.
    if (!lines.atEnd()) {
        why = "bytes follow the end line";
        return std::nullopt;
    }
    return registration;
}

} // namespace

// Its checks match those of parse, so whatever it returns parses back; dwid needs no check, since
// to_string writes the one spelling that parseDwid accepts.
std::string encodeDropText(const DropRegistration& registration) {
    if (!isId(registration.id))
        throw std::invalid_argument("the registration id is not 36 lowercase hex digits and "
                                    "dashes in 8-4-4-4-12 groups");
    if (!isTime(registration.time))
        throw std::invalid_argument("the registration time is not yyyy-MM-dd HH:mm:ss");
    std::string text;
    text.append(kHeader).append("\n");
    text.append("id ").append(registration.id).append("\n");
    text.append("time ").append(registration.time).append("\n");
    text.append("dwid ").append(std::to_string(registration.dwid)).append("\n");
    for (const TextField& field : kTextFields) {
        const std::string& value = registration.*field.member;
        const std::string problem = valueProblem(value);
        if (!problem.empty())
            throw std::invalid_argument("the " + std::string(field.key) + " value " + problem);
        text.append(field.key).append(" ").append(percentEncode(value)).append("\n");
    }
    text.append(kEnd).append("\n");
    // Checked only after building, since escapes can triple a value: seven values of 1024 escaped
    // bytes each make 21504 bytes, over 16384.
    if (text.size() > kMaxDropTextBytes)
        throw std::invalid_argument("the registration's text is longer than " +
                                    std::to_string(kMaxDropTextBytes) + " bytes");
    return text;
}

// A given why is cleared on success and gets the reason on failure.
std::optional<DropRegistration> parseDropText(std::string_view text, std::string* why) {
    std::string reason;
    auto registration = parse(text, reason);
    if (why)
        *why = registration ? std::string() : reason;
    return registration;
}
