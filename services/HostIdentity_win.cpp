/*
 * Gives the Windows host identity by wrapping the win32 helpers and turning their wide strings
 * into QString.
 */
#include "services/HostIdentity.h"

#include "services/Failure.h"
#include "services/win32/LocalAddress.h"
#include "services/win32/MacAddress.h"
#include "services/win32/Win32Error.h"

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
    QString GetMacAddress() override { return QString::fromStdWString(win32::GetMacAddress()); }
};

} // namespace

std::unique_ptr<HostIdentity> createHostIdentity() {
    return std::make_unique<WindowsHostIdentity>();
}
