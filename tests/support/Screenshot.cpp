/*
 * Saves a screenshot only when LABCARD_SCREENSHOT_DIR is set, creating that folder first; unset
 * counts as success.
 */
#include "Screenshot.h"

#include <QDir>

bool saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("LABCARD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    return image.save(QDir(folder).filePath(name));
}
