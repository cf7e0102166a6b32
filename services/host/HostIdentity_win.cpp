/*
 * Puts the Windows helpers win32::GetLocalIp and win32::GetMacAddress behind HostIdentity. A
 * win32::Error from the IP lookup is turned into Failure with the same text.
 */
#include "services/host/HostIdentity.h"

#include "services/Failure.h"
#include "services/Win32Error.h"
#include "services/host/LocalAddress.h"
#include "services/host/MacAddress.h"

namespace {

class WindowsHostIdentity final : public HostIdentity {
public:
    QString GetLocalIp() override {
        try {
            return QString::fromStdWString(win32::GetLocalIp());
        } catch (const win32::Error& e) {
            throw Failure(QString::fromStdWString(e.text()));
        }
    }
    // Needs no try block because win32::GetMacAddress gives empty text on failure.
    QString GetMacAddress() override { return QString::fromStdWString(win32::GetMacAddress()); }
};

} // namespace

std::unique_ptr<HostIdentity> createHostIdentity() {
    return std::make_unique<WindowsHostIdentity>();
}
