#pragma once

#include <QImage>
#include <QString>

// Writes a test's screenshot into LABCARD_SCREENSHOT_DIR under the given name; without that
// variable nothing is written. Returns false only when a wanted screenshot could not be saved.
bool saveScreenshot(const QImage& image, const QString& name);
