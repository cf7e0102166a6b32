/*
 * On Linux, fills the layout from two environment variables, falling back to fixed system paths
 * when a variable is unset or empty.
 */
#include "services/offline/OfflineLayout.h"

#include <QFileInfo>

OfflineLayout OfflineLayout::standard() {
    OfflineLayout layout;
    layout.folder = qEnvironmentVariable("LABCARD_OFFLINE_DIR");
    if (layout.folder.isEmpty())
        layout.folder = QStringLiteral("/var/lib/labcard/offline");
    layout.dropHelper = qEnvironmentVariable("LABCARD_DROP_HELPER");
    if (layout.dropHelper.isEmpty())
        layout.dropHelper = QStringLiteral("/usr/lib/labcard/labcard-drop");
    return layout;
}

bool OfflineLayout::handOverInstalled() const {
    // Hand-over depends on running the helper program, so it counts as installed only when that
    // file is executable.
    return QFileInfo(dropHelper).isExecutable();
}
