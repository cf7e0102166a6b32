#include "screens/backdrop/BackdropAvx512.h"

#ifdef LABCARD_BACKDROP_AVX512

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>

// How the rows are laid out, and why.
//
// Per channel, pixel (r, c) of an interior row becomes
//   out[c] = (V[c-1] + U[c] + U[c+1] + out[c-1]) / 9,   V = above + below,  U = V + row
// (columns of one channel; in bytes c-1 is three elements back). Only the left neighbour carries a
// dependency, so the row is cut into 32 lanes that run in lock step, one per 16-bit word of a
// register; every lane but the first starts from a guess, made by running the lane before's last
// 16 elements from their steady state (each step shrinks the error ninefold). Afterwards each guess
// is compared with the true end of the lane before; a wrong one is rare, and that lane is redone
// from the true value until it agrees with what the lanes gave (from there on every step is the
// same).
//
// The lanes want the row transposed: a register per element position, a word per lane. Rather
// than transposing sums for every row, each row's pixels are transposed once, when the row is
// first needed as the row below, and kept: as the row itself for the next row, and the smoothed
// result, already in that layout, becomes the next row's row above. A plane holds one row so: per
// block of 16 elements of every lane, 8 registers, register k holding elements 2k (low byte) and
// 2k + 1 (high byte) of lane j in word j. Neighbouring columns are then neighbouring registers.
// Blocks -1 and `m_blocks` hold the last block of the lane before and the first block of the lane
// after, so that the first and last elements of a lane find their neighbours; the left edge of
// the image repeats its first pixel there, the right edge its last pixel after the row's end.

namespace {

constexpr std::size_t kLanes = 32;
constexpr std::size_t kPairBytes = 64;              // two elements of every lane: one register
constexpr std::size_t kBlockBytes = 8 * kPairBytes; // sixteen elements of every lane
constexpr std::uint32_t kNinth = 7282;              // (sum * 7282) >> 16 == sum / 9 up to 2295

std::uint32_t divideBy9(std::uint32_t sum) {
    return (sum * kNinth) >> 16;
}

// GCC 12 reports the undefined pass-through operand inside its own AVX-512 intrinsics as maybe
// uninitialised.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

// Eight 8 x 8 transposes of 16-bit words, one in each 128-bit quarter of the registers.
__attribute__((target("avx512bw"))) inline void transpose8x8(__m512i* v) {
    const __m512i a0 = _mm512_unpacklo_epi16(v[0], v[1]);
    const __m512i a1 = _mm512_unpackhi_epi16(v[0], v[1]);
    const __m512i a2 = _mm512_unpacklo_epi16(v[2], v[3]);
    const __m512i a3 = _mm512_unpackhi_epi16(v[2], v[3]);
    const __m512i a4 = _mm512_unpacklo_epi16(v[4], v[5]);
    const __m512i a5 = _mm512_unpackhi_epi16(v[4], v[5]);
    const __m512i a6 = _mm512_unpacklo_epi16(v[6], v[7]);
    const __m512i a7 = _mm512_unpackhi_epi16(v[6], v[7]);
    const __m512i b0 = _mm512_unpacklo_epi32(a0, a2);
    const __m512i b1 = _mm512_unpackhi_epi32(a0, a2);
    const __m512i b2 = _mm512_unpacklo_epi32(a1, a3);
    const __m512i b3 = _mm512_unpackhi_epi32(a1, a3);
    const __m512i b4 = _mm512_unpacklo_epi32(a4, a6);
    const __m512i b5 = _mm512_unpackhi_epi32(a4, a6);
    const __m512i b6 = _mm512_unpacklo_epi32(a5, a7);
    const __m512i b7 = _mm512_unpackhi_epi32(a5, a7);
    v[0] = _mm512_unpacklo_epi64(b0, b4);
    v[1] = _mm512_unpackhi_epi64(b0, b4);
    v[2] = _mm512_unpacklo_epi64(b1, b5);
    v[3] = _mm512_unpackhi_epi64(b1, b5);
    v[4] = _mm512_unpacklo_epi64(b2, b6);
    v[5] = _mm512_unpackhi_epi64(b2, b6);
    v[6] = _mm512_unpacklo_epi64(b3, b7);
    v[7] = _mm512_unpackhi_epi64(b3, b7);
}

// Word j of the result is word j - 1 (j + 1) of the argument; the end word repeats itself.
__attribute__((target("avx512bw"))) inline __m512i fromLaneBefore(__m512i v) {
    const __m512i index =
        _mm512_set_epi16(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                         11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0);
    return _mm512_permutexvar_epi16(index, v);
}

__attribute__((target("avx512bw"))) inline __m512i fromLaneAfter(__m512i v) {
    const __m512i index =
        _mm512_set_epi16(31, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    return _mm512_permutexvar_epi16(index, v);
}

// The column sums of two element positions of every lane, split into the even (first) and odd
// (second) position: V = above + below and U = V + row. Bytes are added as whole words, the high
// bytes on their own; the low bytes' sum is what the high bytes leave over.
struct ColumnSums {
    __m512i vEven, vOdd, uEven, uOdd;
};

__attribute__((target("avx512bw"))) inline ColumnSums
sumColumns(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below) {
    const __m512i a = _mm512_load_si512(above);
    const __m512i b = _mm512_load_si512(below);
    const __m512i r = _mm512_load_si512(row);
    const __m512i vBoth = _mm512_add_epi16(a, b);
    const __m512i vOdd = _mm512_add_epi16(_mm512_srli_epi16(a, 8), _mm512_srli_epi16(b, 8));
    const __m512i vEven = _mm512_sub_epi16(vBoth, _mm512_slli_epi16(vOdd, 8));
    const __m512i uOdd = _mm512_add_epi16(vOdd, _mm512_srli_epi16(r, 8));
    const __m512i uEven = _mm512_add_epi16(vEven, _mm512_and_si512(r, _mm512_set1_epi16(0xFF)));
    return {vEven, vOdd, uEven, uOdd};
}

// The chain over the planes, two element positions (one register pair) at a time. Position 2P
// needs V at 2P - 3 and U at 2P + 3, so the column sums of the two pairs before and after stay in
// a window.
class LaneChain {
public:
    LaneChain(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below)
        : m_above(above), m_row(row), m_below(below) {}

    // Starts at pair `first`, whose first three positions have no V three places back: they take
    // their own V instead, which is exact where the picture is flat.
    __attribute__((target("avx512bw"))) void start(std::ptrdiff_t first) {
        m_window[2] = sums(first);
        m_window[3] = sums(first + 1);
        const __m512i zero = _mm512_setzero_si512();
        m_window[0] = {zero, m_window[2].vEven, zero, zero};
        m_window[1] = {m_window[2].vOdd, m_window[3].vEven, zero, zero};
    }

    // Pair P, its even position in channel `channel`; returns both results as bytes in words.
    // A channel's first position is seeded with the steady state fixed / 8 in place of a left
    // value: on a flat stretch that is the true value, where a fixed start could settle on a
    // neighbouring value that repeats itself just as well.
    template <int channel, bool seedEven = false, bool seedOdd = false>
    __attribute__((target("avx512bw"))) inline __m512i step(std::ptrdiff_t pair) {
        constexpr int next = (channel + 1) % 3;
        const __m512i ninth = _mm512_set1_epi16(std::int16_t(kNinth));
        const ColumnSums ahead = sums(pair + 2);
        const __m512i fixedEven = _mm512_add_epi16(
            _mm512_add_epi16(m_window[0].vOdd, m_window[2].uEven), m_window[3].uOdd);
        const __m512i fixedOdd =
            _mm512_add_epi16(_mm512_add_epi16(m_window[1].vEven, m_window[2].uOdd), ahead.uEven);
        state[channel] =
            seedEven ? _mm512_srli_epi16(fixedEven, 3)
                     : _mm512_mulhi_epu16(_mm512_add_epi16(fixedEven, state[channel]), ninth);
        state[next] = seedOdd ? _mm512_srli_epi16(fixedOdd, 3)
                              : _mm512_mulhi_epu16(_mm512_add_epi16(fixedOdd, state[next]), ninth);
        m_window[0] = m_window[1];
        m_window[1] = m_window[2];
        m_window[2] = m_window[3];
        m_window[3] = ahead;
        return _mm512_or_si512(state[channel], _mm512_slli_epi16(state[next], 8));
    }

    // Per channel, the last result of every lane.
    __m512i state[3];

private:
    __attribute__((target("avx512bw"))) ColumnSums sums(std::ptrdiff_t pair) const {
        // Pair -8 is the first of block -1, at the start of the plane.
        const std::ptrdiff_t at = (pair + 8) * std::ptrdiff_t(kPairBytes);
        return sumColumns(m_above + at, m_row + at, m_below + at);
    }

    const std::uint8_t* m_above;
    const std::uint8_t* m_row;
    const std::uint8_t* m_below;
    ColumnSums m_window[4];
};

// The lanes' guessed starts: block -1 (the lane before's last 16 elements), whose first position
// is element -16 of the lane, in channel 2.
__attribute__((target("avx512bw"))) inline void warmUp(LaneChain& chain) {
    chain.start(-8);
    chain.step<2, true, true>(-8);
    chain.step<1, true, false>(-7);
    for (std::ptrdiff_t pair = -6; pair < 0; pair += 3) {
        chain.step<0>(pair);
        chain.step<2>(pair + 1);
        if (pair + 2 < 0)
            chain.step<1>(pair + 2);
    }
}

// Sixteen positions, block `block` (at pair 8 * block) of all lanes; `channel` is that of the
// block's first position.
template <int channel>
__attribute__((target("avx512bw"))) inline void
chainBlock(LaneChain& chain, std::ptrdiff_t block, std::uint8_t* result, std::uint8_t* const* out) {
    __m512i w[8];
    const std::ptrdiff_t pair = 8 * block;
    w[0] = chain.step<channel>(pair);
    w[1] = chain.step<(channel + 2) % 3>(pair + 1);
    w[2] = chain.step<(channel + 1) % 3>(pair + 2);
    w[3] = chain.step<channel>(pair + 3);
    w[4] = chain.step<(channel + 2) % 3>(pair + 4);
    w[5] = chain.step<(channel + 1) % 3>(pair + 5);
    w[6] = chain.step<channel>(pair + 6);
    w[7] = chain.step<(channel + 2) % 3>(pair + 7);
    std::uint8_t* to = result + (block + 1) * std::ptrdiff_t(kBlockBytes);
    for (int k = 0; k < 8; ++k)
        _mm512_store_si512(to + k * kPairBytes, w[k]);
    // Back to rows: quarter g of register l holds the 16 bytes of lane 8g + l.
    transpose8x8(w);
    const std::size_t at = 16 * std::size_t(block);
    for (int l = 0; l < 8; ++l) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[l] + at), _mm512_castsi512_si128(w[l]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[l + 8] + at),
                         _mm512_extracti32x4_epi32(w[l], 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[l + 16] + at),
                         _mm512_extracti32x4_epi32(w[l], 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[l + 24] + at),
                         _mm512_extracti32x4_epi32(w[l], 3));
    }
}

} // namespace

InteriorRowsAvx512::InteriorRowsAvx512(int width) : m_bytes(3 * std::size_t(width)) {
    // Lanes are whole blocks of 16 and whole pixels, and hold the row's end with three elements
    // to spare for the repeated last pixel.
    m_lane = 48 * ((m_bytes + 3 + kLanes * 48 - 1) / (kLanes * 48));
    m_blocks = m_lane / 16;
    m_lastLane = m_bytes / m_lane;
    const std::size_t planeBytes = (m_blocks + 2) * kBlockBytes;
    m_storage.assign(4 * planeBytes + 63, 0);
    void* aligned = m_storage.data();
    std::size_t space = m_storage.size();
    auto* base = static_cast<std::uint8_t*>(std::align(64, 4 * planeBytes, aligned, space));
    m_above = base;
    m_row = base + planeBytes;
    m_below = base + 2 * planeBytes;
    m_result = base + 3 * planeBytes;
    m_tail.assign(m_lane, 0);
    m_zeros.assign(m_lane, 0);
    m_spare.assign(kLanes * m_lane, 0);
}

// Where element `element` of a row lies in a plane; -3..-1 are the places before the row's start.
std::uint8_t& InteriorRowsAvx512::at(std::uint8_t* plane, std::ptrdiff_t element) const {
    std::size_t laneIndex = 0;
    std::ptrdiff_t block = -1;
    std::ptrdiff_t within = 16 + element;
    if (element >= 0) {
        laneIndex = std::size_t(element) / m_lane;
        const std::ptrdiff_t offset = std::ptrdiff_t(std::size_t(element) % m_lane);
        block = offset / 16;
        within = offset % 16;
    }
    return plane[std::size_t(block + 1) * kBlockBytes + std::size_t(within / 2) * kPairBytes +
                 2 * laneIndex + std::size_t(within & 1)];
}

__attribute__((target("avx512bw"))) void InteriorRowsAvx512::transpose(const std::uint8_t* row,
                                                                       std::uint8_t* plane) {
    // The lane with the row's end reads a copy ending in the repeated last pixel; lanes past the
    // end read zeros.
    const std::size_t tail = m_bytes - m_lastLane * m_lane;
    std::memcpy(m_tail.data(), row + m_lastLane * m_lane, tail);
    std::memcpy(m_tail.data() + tail, row + m_bytes - 3, 3);
    const std::uint8_t* from[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j)
        from[j] = j < m_lastLane    ? row + j * m_lane
                  : j == m_lastLane ? m_tail.data()
                                    : m_zeros.data();
    for (std::size_t b = 0; b < m_blocks; ++b) {
        __m512i x[8];
        for (int m = 0; m < 8; ++m) {
            const auto piece = [&](int j) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[j] + 16 * b));
            };
            __m512i v = _mm512_castsi128_si512(piece(m));
            v = _mm512_inserti32x4(v, piece(m + 8), 1);
            v = _mm512_inserti32x4(v, piece(m + 16), 2);
            x[m] = _mm512_inserti32x4(v, piece(m + 24), 3);
        }
        transpose8x8(x);
        for (int k = 0; k < 8; ++k)
            _mm512_store_si512(plane + (b + 1) * kBlockBytes + k * kPairBytes, x[k]);
    }
    finishPlane(plane);
}

__attribute__((target("avx512bw"))) void InteriorRowsAvx512::finishPlane(std::uint8_t* plane) {
    for (std::size_t k = 0; k < 8; ++k) {
        const __m512i last = _mm512_load_si512(plane + m_blocks * kBlockBytes + k * kPairBytes);
        const __m512i first = _mm512_load_si512(plane + kBlockBytes + k * kPairBytes);
        _mm512_store_si512(plane + k * kPairBytes, fromLaneBefore(last));
        _mm512_store_si512(plane + (m_blocks + 1) * kBlockBytes + k * kPairBytes,
                           fromLaneAfter(first));
    }
    // The left edge: the first pixel stands in for its missing left neighbour.
    for (std::ptrdiff_t i = 0; i < 3; ++i)
        at(plane, i - 3) = at(plane, i);
}

__attribute__((target("avx512bw"))) void InteriorRowsAvx512::run(std::uint8_t* row,
                                                                 std::ptrdiff_t bytesPerLine,
                                                                 const std::uint8_t* afterBelow,
                                                                 bool first) {
    if (first) {
        transpose(row - bytesPerLine, m_above);
        transpose(row, m_row);
    }
    transpose(row + bytesPerLine, m_below);

    std::uint8_t* out[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j)
        out[j] = j < m_lastLane ? row + j * m_lane : m_spare.data() + j * m_lane;

    LaneChain chain(m_above, m_row, m_below);
    warmUp(chain);
    for (int ch = 0; ch < 3; ++ch) {
        _mm512_store_si512(m_guessed[ch], chain.state[ch]);
        // The first lane starts from the truth: the row's unsmoothed first pixel.
        chain.state[ch] = _mm512_mask_mov_epi16(chain.state[ch], 1, _mm512_set1_epi16(row[ch]));
    }
    // The row after next is fetched while this one runs, a share per block.
    const std::size_t share = afterBelow ? (m_bytes + m_blocks - 1) / m_blocks : 0;
    for (std::size_t b = 0; b < m_blocks; b += 3) {
        for (std::size_t q = 0; q < 3 && share; ++q) {
            for (std::size_t at = (b + q) * share; at < std::min((b + q + 1) * share, m_bytes);
                 at += 64)
                _mm_prefetch(reinterpret_cast<const char*>(afterBelow + at), _MM_HINT_T0);
        }
        // Blocks start 16 elements apart: channels 0, 1, 2 in turn.
        chainBlock<0>(chain, std::ptrdiff_t(b), m_result, out);
        chainBlock<1>(chain, std::ptrdiff_t(b + 1), m_result, out);
        chainBlock<2>(chain, std::ptrdiff_t(b + 2), m_result, out);
    }
    if (m_lastLane < kLanes)
        std::memcpy(row + m_lastLane * m_lane, m_spare.data() + m_lastLane * m_lane,
                    m_bytes - m_lastLane * m_lane);

    // Every guess against the true end of the lane before (lanes 1 to the one holding the end).
    const __mmask32 checked =
        __mmask32(m_lastLane + 1 >= 32 ? ~0u : (1u << (m_lastLane + 1)) - 1) & ~__mmask32(1);
    __mmask32 wrong = 0;
    for (int ch = 0; ch < 3; ++ch)
        wrong |= _mm512_mask_cmpneq_epi16_mask(checked, _mm512_load_si512(m_guessed[ch]),
                                               fromLaneBefore(chain.state[ch]));
    if (wrong)
        repair(row, bytesPerLine);

    // The result is the next row's row above: its right edge repeats the last pixel too.
    for (std::size_t i = 0; i < 3; ++i)
        at(m_result, std::ptrdiff_t(m_bytes + i)) = row[m_bytes - 3 + i];
    finishPlane(m_result);
    std::swap(m_above, m_result);
    std::swap(m_row, m_below);
}

#pragma GCC diagnostic pop

// Redo each lane whose guess was wrong from the true end of the lane before, until a value agrees
// with what the lane gave; in lane order, so a lane redone to its end corrects the next one's
// start.
void InteriorRowsAvx512::repair(std::uint8_t* row, std::ptrdiff_t bytesPerLine) {
    const std::uint8_t* above = row - bytesPerLine;
    const std::uint8_t* below = row + bytesPerLine;
    for (std::size_t j = 1; j <= m_lastLane && j < kLanes; ++j) {
        const std::size_t begin = j * m_lane;
        const std::size_t end = std::min(begin + m_lane, m_bytes);
        for (std::size_t ch = 0; ch < 3 && begin < end; ++ch) {
            std::uint32_t left = row[begin - 3 + ch];
            if (m_guessed[ch][j] == left)
                continue;
            for (std::size_t i = begin + ch; i < end; i += 3) {
                // The row's own unsmoothed values are only in the plane now.
                const std::size_t right = i + 3 < m_bytes ? i + 3 : i;
                const std::uint32_t fixed = above[i - 3] + above[i] + above[right] + below[i - 3] +
                                            below[i] + below[right] + at(m_row, std::ptrdiff_t(i)) +
                                            at(m_row, std::ptrdiff_t(right));
                const std::uint32_t value = divideBy9(fixed + left);
                if (value == row[i])
                    break;
                row[i] = std::uint8_t(value);
                at(m_result, std::ptrdiff_t(i)) = std::uint8_t(value);
                left = value;
            }
        }
    }
}

#endif
