#pragma once

#include "services/browser/WebPageOpener.h"
#include "services/host/HostIdentity.h"

#include <QString>
#include <QStringList>

// Stand-ins at the seams the program takes its parts through (ProgramParts).

// A browser stand-in: remembers each address it was asked to open; with `failure` set it refuses.
class RecordingBrowser : public WebPageOpener {
public:
    void OpenUrlInBrowser(const QString& url) override;
    QStringList opened;
    QString failure;
};

// A computer with a fixed address, so rows are known in advance.
class FixedHost : public HostIdentity {
public:
    QString GetLocalIp() override;
    QString GetMacAddress() override { return mac; }
    QString ip = QStringLiteral("192.0.2.17");
    QString mac = QStringLiteral("00-1B-2C-3D-4E-5F");
    QString ipFailure; // when set, GetLocalIp raises it
};
