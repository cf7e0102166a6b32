#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The smoothing filter's interior rows with AVX-512, for the processors that have it (the caller
// checks at run time). Not built for Windows, where GCC does not align the stack for 64-byte
// registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define LABCARD_BACKDROP_AVX512 1

// Smooths the rows of an image that have a row above and a row below, one after the other from
// the second row down, with exactly the bytes of the plain rule. It keeps the rows it needs in a
// transposed layout of its own from one row to the next, so the rows must come in order, the
// first of them with `first` set.
class InteriorRowsAvx512 {
public:
    // Narrower rows are not worth the set-up: the caller takes its plain path for them.
    static constexpr int kMinWidth = 128;

    explicit InteriorRowsAvx512(int width);

    // `row` is smoothed in place; the rows at row - bytesPerLine (finished) and row + bytesPerLine
    // (untouched) must exist. `afterBelow` is the row after the one below, fetched into the cache
    // on the way, or null.
    void run(std::uint8_t* row, std::ptrdiff_t bytesPerLine, const std::uint8_t* afterBelow,
             bool first);

private:
    std::uint8_t& at(std::uint8_t* plane, std::ptrdiff_t element) const;
    void transpose(const std::uint8_t* row, std::uint8_t* plane);
    void finishPlane(std::uint8_t* plane);
    void repair(std::uint8_t* row, std::ptrdiff_t bytesPerLine);

    std::size_t m_bytes; // bytes (elements) per row
    std::size_t m_lane;  // elements per lane
    std::size_t m_blocks;
    std::size_t m_lastLane; // the lane holding the row's end
    std::vector<std::uint8_t> m_storage;
    // The row above (smoothed), the row itself and the row below (both unsmoothed), and the
    // smoothed result, which becomes the next row's `above`.
    std::uint8_t* m_above;
    std::uint8_t* m_row;
    std::uint8_t* m_below;
    std::uint8_t* m_result;
    std::vector<std::uint8_t> m_tail;
    std::vector<std::uint8_t> m_zeros;
    std::vector<std::uint8_t> m_spare;
    alignas(64) std::uint16_t m_guessed[3][32];
};

#endif
