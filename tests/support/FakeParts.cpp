#include "FakeParts.h"

#include "services/Failure.h"

void RecordingBrowser::OpenUrlInBrowser(const QString& url) {
    if (!failure.isEmpty())
        throw Failure(failure);
    opened.append(url);
}

QString FixedHost::GetLocalIp() {
    if (!ipFailure.isEmpty())
        throw Failure(ipFailure);
    return ip;
}
