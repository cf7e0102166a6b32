#pragma once

#include <QString>
#include <memory>

// Opens one more browser window on an address and does not wait for the page.
class WebPageOpener {
public:
    virtual ~WebPageOpener() = default;
    // Raises Failure (naming the browser command) when the browser cannot be started, and when
    // the address is no web page (see webAddressForBrowser).
    virtual void OpenUrlInBrowser(const QString& url) = 0;
};

// browserCommand: a command line with %u for the address (Linux); empty means the platform default.
std::unique_ptr<WebPageOpener> createWebPageOpener(const QString& browserCommand);
