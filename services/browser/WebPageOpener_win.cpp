/*
 * Opens a web address in a browser on Windows. The factory returns an opener that holds the
 * configured browser command. Each call passes the address, as webAddressForBrowser gives it,
 * together with that command to win32::openInBrowser.
 */
#include "services/browser/WebPageOpener.h"

#include "services/Failure.h"
#include "services/Win32Error.h"
#include "services/browser/BrowserLauncher.h"
#include "services/browser/WebAddress.h"

namespace {

// The default browser through the shell, or the configured browser command.
class ShellWebPageOpener final : public WebPageOpener {
public:
    explicit ShellWebPageOpener(const QString& browserCommand) : m_command(browserCommand) {}

    void OpenUrlInBrowser(const QString& url) override {
        try {
            win32::openInBrowser(webAddressForBrowser(url).toStdWString(),
                                 m_command.toStdWString());
        } catch (const win32::Error& e) {
            // Callers see only Failure, carrying the Windows error's text, never win32::Error
            // itself.
            throw Failure(QString::fromStdWString(e.text()));
        }
    }

private:
    QString m_command;
};

} // namespace

std::unique_ptr<WebPageOpener> createWebPageOpener(const QString& browserCommand) {
    return std::make_unique<ShellWebPageOpener>(browserCommand);
}
