/*
 * Leaves the given image as it is, and the capture returns a null image.
 */
#include "screens/Backdrop.h"

void SmoothBitmap(QImage& image) {
    Q_UNUSED(image);
}

QImage CaptureSmoothedScreen() {
    return {};
}
