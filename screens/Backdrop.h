#pragma once

#include <QImage>

#include <cstdint>

// A 3x3 mean filter over 24-bit pixels, in place and in one pass in row order, with clamped
// borders and integer division by 9: the already smoothed row above and left neighbour feed
// forward. Any image format is first converted to 24 bits per pixel (QImage::Format_BGR888 keeps
// the blue, green, red byte order per pixel).
void SmoothBitmap(QImage& image);

// The same filter on raw pixels: `height` rows of `width` pixels of three bytes each, row r at
// rows + r * bytesPerLine. Only the per-channel arithmetic matters, so the byte order within a
// pixel is free.
void SmoothBitmap(std::uint8_t* rows, int width, int height, qsizetype bytesPerLine);

// The primary display's pixels at its full size, smoothed. A null image when the platform
// refuses a screen grab.
QImage CaptureSmoothedScreen();
