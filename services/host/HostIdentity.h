#pragma once

#include <QString>
#include <memory>

// The two values that identify the computer in a registration row.
class HostIdentity {
public:
    virtual ~HostIdentity() = default;
    // Dotted IPv4 text; raises Failure when no address can be found.
    virtual QString GetLocalIp() = 0;
    // Six upper-case hex pairs joined by '-', or empty text. Never raises.
    virtual QString GetMacAddress() = 0;
};

std::unique_ptr<HostIdentity> createHostIdentity();
