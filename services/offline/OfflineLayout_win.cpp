#include "services/offline/OfflineLayout.h"

#include <QDir>
#include <QFileInfo>

OfflineLayout OfflineLayout::standard() {
    OfflineLayout layout;
    layout.folder = qEnvironmentVariable("LABCARD_OFFLINE_DIR");
    if (layout.folder.isEmpty()) {
        // The machine-wide data folder, not a user's profile: every user of the computer hands
        // registrations over there.
        QString programData = qEnvironmentVariable("ProgramData");
        if (programData.isEmpty())
            programData = QStringLiteral("C:\\ProgramData");
        layout.folder = QDir(programData).filePath(QStringLiteral("labcard/offline"));
    }
    return layout;
}

bool OfflineLayout::handOverInstalled() const {
    return QFileInfo(dropFolder()).isDir();
}
