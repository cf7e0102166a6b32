#include "services/browser/WebPageOpener.h"

#include "services/Failure.h"
#include "services/browser/DesktopBrowser.h"
#include "services/browser/WebAddress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

const QString kDefaultBrowserCommand = QStringLiteral("xdg-open %u");

// The texts this file shows the user.
QString notStartedText(const QString& command, const QString& reason) {
    return QCoreApplication::translate("WebPageOpener",
                                       "The browser \"%1\" could not be started: %2")
        .arg(command, reason);
}
QString noProgramText() {
    return QCoreApplication::translate("WebPageOpener", "the command line names no program");
}
QString exitCodeText(int code) {
    return QCoreApplication::translate("WebPageOpener", "it ended with exit code %1").arg(code);
}
QString signalText(int signal) {
    return QCoreApplication::translate("WebPageOpener", "it was ended by signal %1").arg(signal);
}

// How long a call watches the browser for an immediate failure. A browser that is still running
// after this is taken to have started; the page is never waited for.
constexpr int kStartWatchMilliseconds = 1000;

// Browsers started earlier that were still running when their call returned. They are reaped as
// they end, so none of them lingers as a zombie.
std::mutex g_childrenMutex;
std::vector<pid_t> g_children;

void reapEndedChildren() {
    const std::lock_guard lock(g_childrenMutex);
    std::erase_if(g_children, [](pid_t pid) {
        int status = 0;
        const pid_t rc = waitpid(pid, &status, WNOHANG);
        return rc == pid || (rc < 0 && errno == ECHILD);
    });
}

void keepForReaping(pid_t pid) {
    const std::lock_guard lock(g_childrenMutex);
    g_children.push_back(pid);
}

// xdg-open needs an address: without one it only prints its usage and fails.
bool isXdgOpen(const QStringList& words) {
    return QFileInfo(words.first()).fileName() == QLatin1String("xdg-open");
}

// The program and its arguments for one address. The address is always exactly one argument and
// is never seen by a shell. Every %u in an argument stands for the address; without any %u the
// address is appended. An empty address does not become an empty argument (xdg-open and most
// browsers refuse one): a word that is just %u is dropped instead, and the browser opens on its
// start page.
QStringList commandFor(const QStringList& words, const QString& url) {
    QStringList argv{words.first()};
    bool placed = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (!word.contains(u"%u")) {
            argv.append(word);
            continue;
        }
        placed = true;
        if (word == u"%u") {
            if (!url.isEmpty())
                argv.append(url);
            continue;
        }
        QString filled = word;
        filled.replace(QStringLiteral("%u"), url);
        argv.append(filled);
    }
    if (!placed && !url.isEmpty())
        argv.append(url);
    return argv;
}

class UnixWebPageOpener final : public WebPageOpener {
public:
    explicit UnixWebPageOpener(const QString& browserCommand)
        : m_command(browserCommand.trimmed().isEmpty() ? kDefaultBrowserCommand : browserCommand) {}

    ~UnixWebPageOpener() override { reapEndedChildren(); }

    void OpenUrlInBrowser(const QString& url) override {
        reapEndedChildren();

        const QStringList words = QProcess::splitCommand(m_command);
        if (words.isEmpty() || words.first().isEmpty())
            fail(m_command, noProgramText());
        const QString address = webAddressForBrowser(url);
        if (address.isEmpty() && isXdgOpen(words)) {
            // The desktop's default browser, started the way its desktop entry starts it, opens
            // on its own start page.
            const DesktopBrowser browser = defaultDesktopBrowser();
            start(browser.arguments, browser.arguments.join(QLatin1Char(' ')));
            return;
        }
        start(commandFor(words, address), m_command);
    }

private:
    // Starts the browser and watches it briefly; raises Failure naming `command` when it cannot
    // be started or fails at once.
    void start(const QStringList& argv, const QString& command) const {
        std::vector<QByteArray> encoded;
        encoded.reserve(size_t(argv.size()));
        for (const QString& arg : argv)
            encoded.push_back(arg.toLocal8Bit());
        std::vector<char*> args;
        args.reserve(encoded.size() + 1);
        for (QByteArray& arg : encoded)
            args.push_back(arg.data());
        args.push_back(nullptr);

        const pid_t pid = spawnDetached(args, command);

        // Watch briefly for a browser that fails at once (missing helper, refused address).
        const QDeadlineTimer deadline(kStartWatchMilliseconds);
        for (;;) {
            int status = 0;
            const pid_t rc = waitpid(pid, &status, WNOHANG);
            if (rc == pid) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    return;
                if (WIFEXITED(status))
                    fail(command, exitCodeText(WEXITSTATUS(status)));
                fail(command, signalText(WTERMSIG(status)));
            }
            if (rc < 0 && errno != EINTR)
                return; // reaped elsewhere: nothing more to learn about it
            if (deadline.hasExpired())
                break;
            QThread::msleep(10);
        }
        keepForReaping(pid);
    }

    [[noreturn]] static void fail(const QString& command, const QString& reason) {
        throw Failure(notStartedText(command, reason));
    }

    static pid_t spawnDetached(std::vector<char*>& args, const QString& command) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own session, so the browser outlives this program and its terminal; default
        // signal handling and an empty signal mask, whatever this process has set up.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);

        pid_t pid = 0;
        // posix_spawnp reports a program that cannot be executed (not found, not permitted)
        // as its result; a shell is never involved.
        const int rc =
            posix_spawnp(&pid, args.front(), &actions, &attributes, args.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            fail(command, QString::fromLocal8Bit(std::strerror(rc)));
        return pid;
    }

    QString m_command;
};

} // namespace

std::unique_ptr<WebPageOpener> createWebPageOpener(const QString& browserCommand) {
    return std::make_unique<UnixWebPageOpener>(browserCommand);
}
