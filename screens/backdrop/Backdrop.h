#pragma once

#include <QImage>

#include <cstdint>

class QScreen;

// A 3x3 mean filter over 24-bit pixels, in place and in one pass in row order, with clamped
// borders and integer division by 9: the already smoothed row above and left neighbour feed
// forward. Any image format is first converted to 24 bits per pixel (QImage::Format_BGR888 keeps
// the blue, green, red byte order per pixel).
void SmoothBitmap(QImage& image);

// The same filter on raw pixels: `height` rows of `width` pixels of three bytes each, row r at
// rows + r * bytesPerLine. Only the per-channel arithmetic matters, so the byte order within a
// pixel is free. Uses SSE2, AVX2 or AVX-512 where the processor has them (the environment
// variable LABCARD_SMOOTH_ISA=portable, sse2 or avx2 caps the choice); every path gives the same
// bytes.
void SmoothBitmap(std::uint8_t* rows, int width, int height, qsizetype bytesPerLine);

// The primary display's pixels at its full size, smoothed: a snapshot of that display only, in
// device pixels, carrying the screen's device pixel ratio so that a label draws it unscaled. A
// null image (and a warning) when the platform refuses a screen grab, as Wayland without a
// screen-cast portal does; the caller then shows a plain backdrop.
QImage captureSmoothedScreen();
// The same for any one screen of the desktop: that screen's pixels only, smoothed.
QImage captureSmoothedScreen(QScreen* screen);
// That screen's pixels as they are, in device pixels, unsmoothed; null when the platform refuses.
QImage grabScreen(QScreen* screen);
