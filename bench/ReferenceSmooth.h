#pragma once

#include <cstddef>
#include <cstdint>

// The smoothing rule written as plainly as possible, for comparing the project's filter against:
// one pass in row order, in place, 27 byte reads and 3 writes per pixel, clamped borders.
inline void ReferenceSmooth(std::uint8_t* rows, int width, int height,
                            std::ptrdiff_t bytesPerLine) {
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* above = rows + (r > 0 ? r - 1 : r) * bytesPerLine;
        std::uint8_t* row = rows + r * bytesPerLine;
        const std::uint8_t* below = rows + (r + 1 < height ? r + 1 : r) * bytesPerLine;
        for (int c = 0; c < width; ++c) {
            const int left = 3 * (c > 0 ? c - 1 : c);
            const int mid = 3 * c;
            const int right = 3 * (c + 1 < width ? c + 1 : c);
            for (int ch = 2; ch >= 0; --ch) {
                const int sum = above[left + ch] + above[mid + ch] + above[right + ch] +
                                row[left + ch] + row[mid + ch] + row[right + ch] +
                                below[left + ch] + below[mid + ch] + below[right + ch];
                row[mid + ch] = std::uint8_t(sum / 9);
            }
        }
    }
}
