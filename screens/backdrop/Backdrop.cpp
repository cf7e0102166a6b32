#include "screens/backdrop/Backdrop.h"

#include "screens/backdrop/BackdropAvx512.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define LABCARD_BACKDROP_LANES 1
// AVX2 and AVX-512 are chosen at run time where the processor has them. Not on Windows, where
// GCC does not align the stack for wider registers.
#if defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define LABCARD_BACKDROP_AVX 1
#endif
#endif

// The kernels' short loops over registers must be unrolled for the registers to stay registers;
// -O2 does not do that on its own.
#if defined(__GNUC__)
#define LABCARD_UNROLL _Pragma("GCC unroll 16")
#else
#define LABCARD_UNROLL
#endif

// How the filter is made fast while staying exact.
//
// For pixel (r, c) the window reads the row above (finished, so fixed while row r runs), the row
// below (untouched, fixed), and in row r itself the smoothed left neighbour, the pixel and its
// right neighbour (both still unsmoothed). Per channel, everything but the left neighbour is known
// before the row starts, so a row splits into
//   fixed[c] = F[c-1] + F[c] + F[c+1] + k * (R[c] + R[c+1])      (F: sum of the fixed rows)
//   out[c]   = (fixed[c] + k * out[c-1]) / 9                       (out[-1]: the unsmoothed R[0])
// where k counts how often row r stands in the window's three rows (1 inside the image, 2 in the
// first or last row, 3 in a one-row image) and borders clamp as the filter does. The first part
// is plain vector arithmetic. The second is a chain along the row; the division by 9 is a
// multiply and a shift.
//
// On x86-64 the chain of an interior row runs as 16 independent pieces in lock step, one per
// 16-bit SIMD lane, each piece but the first starting from a guessed left value.
// Afterwards each piece is repaired from the true end of the piece before it: as soon as a repaired
// value equals the guessed run's value, the rest of that piece is equal too, because every step
// depends only on the value before it. The guess is close, so the repair touches a few pixels per
// piece. Pieces are moved in and out of the lanes by 8 x 8 transposes in registers. With AVX-512
// the interior rows go to InteriorRowsAvx512, which keeps the rows transposed from one row to the
// next (see there).

namespace {

// (sum * 7282) >> 16 equals sum / 9 for every nine-sample sum 0..2295.
constexpr std::uint32_t kNinth = 7282;
constexpr int kMaxSum = 9 * 255;

constexpr std::uint32_t divideBy9(std::uint32_t sum) {
    return (sum * kNinth) >> 16;
}

constexpr bool divisionIsExact() {
    for (std::uint32_t sum = 0; sum <= kMaxSum; ++sum) {
        if (divideBy9(sum) != sum / 9)
            return false;
    }
    return true;
}
static_assert(divisionIsExact());

// A row's pieces: 16 lanes, each a whole number of 24-element blocks (8 pixels, 3 runs of the
// 8 x 8 transpose), so that every lane starts on a pixel.
constexpr std::size_t kLanes = 16;
constexpr std::size_t kBlock = 24;
// Narrower rows run the plain chain.
constexpr int kMinLaneWidth = 128;

#ifdef LABCARD_BACKDROP_LANES

// The fixed part of a row with both neighbour rows, straight from the three rows. The vector
// loops below leave the first and last pixel and any remainder to this.
inline std::uint16_t interiorFixedAt(const std::uint8_t* a, const std::uint8_t* r,
                                     const std::uint8_t* b, std::size_t i, std::size_t n) {
    const std::size_t left = i >= 3 ? i - 3 : i;
    const std::size_t right = i + 3 < n ? i + 3 : i;
    return std::uint16_t(a[left] + a[i] + a[right] + b[left] + b[i] + b[right] + r[i] + r[right]);
}

// Written with intrinsics rather than left to the compiler's vectoriser, which leaves it scalar
// at -O2.
void interiorFixedPart(const std::uint8_t* a, const std::uint8_t* r, const std::uint8_t* b,
                       std::uint16_t* out, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 3;
    for (; i + 3 + 16 <= n; i += 16) {
        __m128i low = zero, high = zero;
        LABCARD_UNROLL
        for (const std::uint8_t* p :
             {a + i - 3, a + i, a + i + 3, b + i - 3, b + i, b + i + 3, r + i, r + i + 3}) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(x, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(x, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
    }
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = interiorFixedAt(a, r, b, k, n);
    for (; i < n; ++i)
        out[i] = interiorFixedAt(a, r, b, i, n);
}

// Where each lane's output goes, and its start values per channel.
struct Lanes {
    std::uint8_t* out[kLanes];
    // The row after the one below, which the next row reads fresh from memory: fetched into the
    // cache while this row runs. Null for none.
    const std::uint8_t* next = nullptr;
    std::size_t nextLength = 0;
    alignas(32) std::uint16_t start[3][kLanes];
};

inline void transpose8x8(__m128i* v) {
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]);
    const __m128i a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]);
    const __m128i a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]);
    const __m128i a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]);
    const __m128i a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// While block i of the lanes runs, the matching share of the next row is fetched.
inline void prefetch(const Lanes& lanes, std::size_t i) {
    if (!lanes.next)
        return;
    const std::size_t begin = i * kLanes;
    const std::size_t end = std::min(begin + kBlock * kLanes, lanes.nextLength);
    for (std::size_t at = begin; at < end; at += 64)
        _mm_prefetch(reinterpret_cast<const char*>(lanes.next + at), _MM_HINT_T0);
}

// Eight elements of all 16 lanes, from element i of each lane on; `first` is the channel of the
// first element.
template <int first>
inline void chainBlockSse2(const std::uint16_t* fixed, std::size_t lane, std::size_t i,
                           const Lanes& lanes, __m128i (&state)[3][2]) {
    const __m128i ninth = _mm_set1_epi16(std::int16_t(kNinth));
    __m128i v[2][8];
    LABCARD_UNROLL
    for (int g = 0; g < 2; ++g) {
        LABCARD_UNROLL
        for (int j = 0; j < 8; ++j)
            v[g][j] =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(fixed + (8 * g + j) * lane + i));
        transpose8x8(v[g]);
    }
    LABCARD_UNROLL
    for (int step = 0; step < 8; ++step) {
        const int ch = (first + step) % 3;
        LABCARD_UNROLL
        for (int g = 0; g < 2; ++g) {
            state[ch][g] = _mm_mulhi_epu16(_mm_add_epi16(v[g][step], state[ch][g]), ninth);
            v[g][step] = state[ch][g];
        }
    }
    LABCARD_UNROLL
    for (int g = 0; g < 2; ++g) {
        transpose8x8(v[g]);
        LABCARD_UNROLL
        for (int j = 0; j < 8; j += 2) {
            const __m128i bytes = _mm_packus_epi16(v[g][j], v[g][j + 1]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes.out[8 * g + j] + i), bytes);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes.out[8 * g + j + 1] + i),
                             _mm_unpackhi_epi64(bytes, bytes));
        }
    }
}

void chainLanesSse2(const std::uint16_t* fixed, std::size_t lane, const Lanes& lanes) {
    __m128i state[3][2];
    LABCARD_UNROLL
    for (int ch = 0; ch < 3; ++ch) {
        LABCARD_UNROLL
        for (int g = 0; g < 2; ++g)
            state[ch][g] = _mm_load_si128(
                reinterpret_cast<const __m128i*>(lanes.start[ch] + std::ptrdiff_t{8} * g));
    }
    for (std::size_t i = 0; i < lane; i += kBlock) {
        prefetch(lanes, i);
        chainBlockSse2<0>(fixed, lane, i, lanes, state);
        chainBlockSse2<2>(fixed, lane, i + 8, lanes, state);
        chainBlockSse2<1>(fixed, lane, i + 16, lanes, state);
    }
}

#ifdef LABCARD_BACKDROP_AVX

// The same with AVX2: one register holds lanes 0..7 in its low half and lanes 8..15 in its high
// half, and the in-half unpacks transpose both groups at once.
__attribute__((target("avx2"))) inline void transpose8x8Avx2(__m256i* v) {
    const __m256i a0 = _mm256_unpacklo_epi16(v[0], v[1]);
    const __m256i a1 = _mm256_unpackhi_epi16(v[0], v[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(v[2], v[3]);
    const __m256i a3 = _mm256_unpackhi_epi16(v[2], v[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(v[4], v[5]);
    const __m256i a5 = _mm256_unpackhi_epi16(v[4], v[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(v[6], v[7]);
    const __m256i a7 = _mm256_unpackhi_epi16(v[6], v[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2);
    const __m256i b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3);
    const __m256i b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6);
    const __m256i b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7);
    const __m256i b7 = _mm256_unpackhi_epi32(a5, a7);
    v[0] = _mm256_unpacklo_epi64(b0, b4);
    v[1] = _mm256_unpackhi_epi64(b0, b4);
    v[2] = _mm256_unpacklo_epi64(b1, b5);
    v[3] = _mm256_unpackhi_epi64(b1, b5);
    v[4] = _mm256_unpacklo_epi64(b2, b6);
    v[5] = _mm256_unpackhi_epi64(b2, b6);
    v[6] = _mm256_unpacklo_epi64(b3, b7);
    v[7] = _mm256_unpackhi_epi64(b3, b7);
}

template <int first>
__attribute__((target("avx2"))) inline void
chainBlockAvx2(const std::uint16_t* fixed, std::size_t lane, std::size_t i, const Lanes& lanes,
               __m256i (&state)[3]) {
    const __m256i ninth = _mm256_set1_epi16(std::int16_t(kNinth));
    __m256i v[8];
    LABCARD_UNROLL
    for (int j = 0; j < 8; ++j) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fixed + j * lane + i));
        const __m128i high =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(fixed + (j + 8) * lane + i));
        v[j] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    transpose8x8Avx2(v);
    LABCARD_UNROLL
    for (int step = 0; step < 8; ++step) {
        const int ch = (first + step) % 3;
        state[ch] = _mm256_mulhi_epu16(_mm256_add_epi16(v[step], state[ch]), ninth);
        v[step] = state[ch];
    }
    transpose8x8Avx2(v);
    LABCARD_UNROLL
    for (int j = 0; j < 8; j += 2) {
        // Per half: 8 bytes of lane j, then 8 of lane j + 1 (lanes j + 8 and j + 9 above).
        const __m256i bytes = _mm256_packus_epi16(v[j], v[j + 1]);
        const __m128i low = _mm256_castsi256_si128(bytes);
        const __m128i high = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes.out[j] + i), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes.out[j + 1] + i),
                         _mm_unpackhi_epi64(low, low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes.out[j + 8] + i), high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes.out[j + 9] + i),
                         _mm_unpackhi_epi64(high, high));
    }
}

__attribute__((target("avx2"))) void chainLanesAvx2(const std::uint16_t* fixed, std::size_t lane,
                                                    const Lanes& lanes) {
    __m256i state[3];
    LABCARD_UNROLL
    for (int ch = 0; ch < 3; ++ch)
        state[ch] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.start[ch]));
    for (std::size_t i = 0; i < lane; i += kBlock) {
        prefetch(lanes, i);
        chainBlockAvx2<0>(fixed, lane, i, lanes, state);
        chainBlockAvx2<2>(fixed, lane, i + 8, lanes, state);
        chainBlockAvx2<1>(fixed, lane, i + 16, lanes, state);
    }
}

__attribute__((target("avx2"))) void interiorFixedPartAvx2(const std::uint8_t* a,
                                                           const std::uint8_t* r,
                                                           const std::uint8_t* b,
                                                           std::uint16_t* out, std::size_t n) {
    std::size_t i = 3;
    for (; i + 3 + 16 <= n; i += 16) {
        __m256i sum = _mm256_setzero_si256();
        LABCARD_UNROLL
        for (const std::uint8_t* p :
             {a + i - 3, a + i, a + i + 3, b + i - 3, b + i, b + i + 3, r + i, r + i + 3})
            sum = _mm256_add_epi16(
                sum, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sum);
    }
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = interiorFixedAt(a, r, b, k, n);
    for (; i < n; ++i)
        out[i] = interiorFixedAt(a, r, b, i, n);
}

#endif // LABCARD_BACKDROP_AVX
#endif // LABCARD_BACKDROP_LANES

enum class Isa { Portable, Sse2, Avx2, Avx512 };

// The best instruction set of this build and processor. LABCARD_SMOOTH_ISA (portable, sse2, avx2)
// asks for a lower one, so that every path can be checked on one machine.
Isa chosenIsa() {
    static const Isa chosen = [] {
        Isa best = Isa::Portable;
#ifdef LABCARD_BACKDROP_LANES
        best = Isa::Sse2;
#endif
#ifdef LABCARD_BACKDROP_AVX
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512bw"))
            best = Isa::Avx512;
        else if (__builtin_cpu_supports("avx2"))
            best = Isa::Avx2;
#endif
        const QByteArray asked = qgetenv("LABCARD_SMOOTH_ISA");
        const Isa limit = asked == "portable" ? Isa::Portable
                          : asked == "sse2"   ? Isa::Sse2
                          : asked == "avx2"   ? Isa::Avx2
                                              : Isa::Avx512;
        return std::min(best, limit);
    }();
    return chosen;
}

class RowSmoother {
public:
    explicit RowSmoother(int width) : m_bytes(3 * std::size_t(width)) {
        m_current.resize(m_bytes + 3);
        m_fixedRows.resize(m_bytes + 6);
        std::size_t total = m_bytes;
        // Where AVX-512 is chosen, the rows that come here (the first and last, or all of a
        // narrow image) take the AVX2 path.
        m_isa = std::min(chosenIsa(), Isa::Avx2);
#ifdef LABCARD_BACKDROP_LANES
        if (width >= kMinLaneWidth && m_isa != Isa::Portable) {
            m_lane = kBlock * ((m_bytes + kLanes * kBlock - 1) / (kLanes * kBlock));
            total = m_lane * kLanes;
        }
#endif
        m_fixed.resize(total, 0);
        m_out.resize(total);
    }

    // above/below are null where the window's row is row r itself.
    void run(const std::uint8_t* above, std::uint8_t* row, const std::uint8_t* below,
             const std::uint8_t* next) {
#ifdef LABCARD_BACKDROP_LANES
        if (above && below && m_lane > 0) {
            runInLanes(above, row, below, next);
            return;
        }
#endif
        std::memcpy(m_current.data(), row, m_bytes);
        std::memcpy(m_current.data() + m_bytes, row + m_bytes - 3, 3);
        const std::uint32_t k = 1 + (above == nullptr) + (below == nullptr);
        sumFixedRows(above, below);
        fixedPart(k);
        chain(k, row);
    }

private:
    void sumFixedRows(const std::uint8_t* above, const std::uint8_t* below) {
        std::uint16_t* f = m_fixedRows.data() + 3;
        if (above && below) {
            for (std::size_t i = 0; i < m_bytes; ++i)
                f[i] = std::uint16_t(above[i] + below[i]);
        } else if (above || below) {
            const std::uint8_t* only = above ? above : below;
            for (std::size_t i = 0; i < m_bytes; ++i)
                f[i] = only[i];
        } else {
            std::fill_n(f, m_bytes, std::uint16_t(0));
        }
        for (int ch = 0; ch < 3; ++ch) {
            f[ch - 3] = f[ch];
            f[m_bytes + ch] = f[m_bytes - 3 + ch];
        }
    }

    void fixedPart(std::uint32_t k) {
        const std::uint16_t* f = m_fixedRows.data() + 3;
        const std::uint8_t* cur = m_current.data();
        std::uint16_t* out = m_fixed.data();
        const std::uint16_t kk = std::uint16_t(k);
        for (std::size_t i = 0; i < m_bytes; ++i)
            out[i] = std::uint16_t(f[i - 3] + f[i] + f[i + 3] + kk * (cur[i] + cur[i + 3]));
    }

    void chain(std::uint32_t k, std::uint8_t* row) {
        std::uint32_t left[3] = {m_current[0], m_current[1], m_current[2]};
        for (std::size_t i = 0; i < m_bytes; i += 3) {
            for (int ch = 0; ch < 3; ++ch) {
                left[ch] = divideBy9(m_fixed[i + ch] + k * left[ch]);
                row[i + ch] = std::uint8_t(left[ch]);
            }
        }
    }

#ifdef LABCARD_BACKDROP_LANES
    void runInLanes(const std::uint8_t* above, std::uint8_t* row, const std::uint8_t* below,
                    const std::uint8_t* next) {
        const std::size_t lane = m_lane;
#ifdef LABCARD_BACKDROP_AVX
        if (m_isa == Isa::Avx2)
            interiorFixedPartAvx2(above, row, below, m_fixed.data(), m_bytes);
        else
#endif
            interiorFixedPart(above, row, below, m_fixed.data(), m_bytes);

        // Lanes that lie wholly inside the row write into it; the last ones may reach past its
        // end and write into the spare buffer instead.
        Lanes lanes;
        lanes.next = next;
        lanes.nextLength = m_bytes;
        for (std::size_t j = 0; j < kLanes; ++j)
            lanes.out[j] = (j + 1) * lane <= m_bytes ? row + j * lane : m_out.data() + j * lane;
        // Start values: the true one (the unsmoothed first pixel) for the first lane; for the
        // others the chain run over the four pixels before the lane, from the steady state
        // fixed / 8 of the first of them. Each step shrinks the error ninefold, so the guess is
        // nearly always right and the repair below stops at its first comparison.
        for (std::size_t ch = 0; ch < 3; ++ch) {
            lanes.start[ch][0] = row[ch];
            for (std::size_t j = 1; j < kLanes; ++j) {
                const std::size_t at = std::min(j * lane, m_bytes - 3) + ch;
                std::uint32_t guess = m_fixed[at - 12] / 8u;
                for (std::size_t back = 9; back >= 3; back -= 3)
                    guess = divideBy9(m_fixed[at - back] + guess);
                lanes.start[ch][j] = std::uint16_t(guess);
            }
        }
#ifdef LABCARD_BACKDROP_AVX
        if (m_isa == Isa::Avx2)
            chainLanesAvx2(m_fixed.data(), lane, lanes);
        else
#endif
            chainLanesSse2(m_fixed.data(), lane, lanes);
        for (std::size_t j = 0; j < kLanes; ++j) {
            const std::size_t begin = j * lane;
            if (lanes.out[j] != row + begin && begin < m_bytes)
                std::memcpy(row + begin, lanes.out[j], m_bytes - begin);
        }

        // Repair each lane from the finished end of the lane before it.
        for (std::size_t j = 1; j < kLanes; ++j) {
            const std::size_t begin = j * lane;
            const std::size_t end = std::min(begin + lane, m_bytes);
            for (std::size_t ch = 0; ch < 3 && begin < end; ++ch) {
                std::uint32_t left = row[begin - 3 + ch];
                for (std::size_t i = begin + ch; i < end; i += 3) {
                    const std::uint32_t value = divideBy9(m_fixed[i] + left);
                    if (value == row[i])
                        break;
                    row[i] = std::uint8_t(value);
                    left = value;
                }
            }
        }
    }
#endif

    std::size_t m_bytes;
    std::size_t m_lane = 0;
    Isa m_isa = Isa::Portable;
    std::vector<std::uint8_t> m_current;
    std::vector<std::uint16_t> m_fixedRows;
    std::vector<std::uint16_t> m_fixed;
    std::vector<std::uint8_t> m_out;
};

} // namespace

void SmoothBitmap(std::uint8_t* rows, int width, int height, qsizetype bytesPerLine) {
    if (width <= 0 || height <= 0)
        return;
    RowSmoother smoother(width);
#ifdef LABCARD_BACKDROP_AVX512
    std::optional<InteriorRowsAvx512> interior;
    if (chosenIsa() == Isa::Avx512 && width >= InteriorRowsAvx512::kMinWidth && height >= 3)
        interior.emplace(width);
#endif
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = rows + r * bytesPerLine;
        const std::uint8_t* above = r > 0 ? row - bytesPerLine : nullptr;
        const std::uint8_t* below = r + 1 < height ? row + bytesPerLine : nullptr;
        const std::uint8_t* next = r + 2 < height ? row + 2 * bytesPerLine : nullptr;
#ifdef LABCARD_BACKDROP_AVX512
        if (interior && above && below) {
            interior->run(row, bytesPerLine, next, r == 1);
            continue;
        }
#endif
        smoother.run(above, row, below, next);
    }
}

void SmoothBitmap(QImage& image) {
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_BGR888)
        image.convertTo(QImage::Format_BGR888);
    SmoothBitmap(image.bits(), image.width(), image.height(), image.bytesPerLine());
}

QImage captureSmoothedScreen() {
    return captureSmoothedScreen(QGuiApplication::primaryScreen());
}

QImage grabScreen(QScreen* screen) {
    if (!screen)
        return {};
    // Window 0 is the whole screen; the picture comes in device pixels.
    const QPixmap shot = screen->grabWindow(0);
    QImage image = shot.toImage();
    if (image.isNull())
        return {};
    // Where the platform hands back the whole virtual desktop, keep this screen's part.
    const qreal ratio = screen->devicePixelRatio();
    const QRect own(((screen->geometry().topLeft() - screen->virtualGeometry().topLeft()) * ratio),
                    (QSizeF(screen->geometry().size()) * ratio).toSize());
    if (image.size() != own.size() && QRect(QPoint(0, 0), image.size()).contains(own))
        image = image.copy(own);
    return image;
}

QImage captureSmoothedScreen(QScreen* screen) {
    if (!screen)
        return {};
    QImage image = grabScreen(screen);
    if (image.isNull()) {
        // Wayland without a screen-cast portal, for one; the caller shows a plain backdrop.
        qWarning("The platform refused the screen grab for the lock screen's backdrop");
        return {};
    }
    SmoothBitmap(image);
    return image;
}
