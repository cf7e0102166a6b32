#pragma once

#include "app/Program.h"
#include "screens/Dialogs.h"
#include "services/HostIdentity.h"
#include "services/InstallationSettings.h"
#include "services/MachineSettings.h"
#include "services/WebPageOpener.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// Records every box the program opens instead of showing it; `onOpen` runs at the moment a box
// would open, so a test can look at the program's state just then.
class DialogLog {
public:
    DialogLog();
    ~DialogLog();
    QList<DialogRecord> boxes;
    std::function<void(const DialogRecord&)> onOpen;

    QStringList texts() const;
    int count(DialogKind kind) const;
};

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

struct UnitFixture {
    qint32 bzid = 1001;
    QString name;
    QString bjlist;
    QString zdy;
};

struct JlRow {
    QVariant dwid, ip, mac, klass, jsjbh, name, zdy1, zdy2;
};

// The database a test runs the program against: an SQLite file in a temporary folder, or a
// database of its own on the PostgreSQL test server (reached through psqlODBC).
class TestDatabase {
public:
    enum Backend { Sqlite, Postgres };
    TestDatabase(Backend backend, const QString& folder, const QString& name);
    ~TestDatabase();
    static bool postgresAvailable();
    // The TCP port of the PostgreSQL test server, for a relay put in front of it; 0 without one.
    static quint16 postgresPort();

    ConnectionSettings connection() const { return m_connection; }
    void addUnit(const UnitFixture& unit);
    void exec(const QString& sql);
    // PostgreSQL: runs a statement from the server's test database, for what a database cannot
    // do to itself. %1 in it is this test's database.
    void execOnServer(const QString& sql);
    QList<JlRow> rows();
    Backend backend() const { return m_backend; }
    QString sqliteFolder() const { return m_folder; }

private:
    QSqlDatabase db();
    Backend m_backend;
    QString m_folder;
    QString m_connectionName;
    QString m_pgDatabase;
    ConnectionSettings m_connection;
};

// The machine-wide store file of the current test (LABCARD_MACHINE_STORE).
void useMachineStore(const QString& path);
void storeInteger(const QString& name, qint32 value);
void storeString(const QString& name, const QString& value);
std::optional<QString> storedString(const QString& name);
std::optional<qint32> storedInteger(const QString& name);
bool storeHasValue(const QString& name);

// One program with fakes at the browser and host seams and the machine store behind a recording
// factory (it counts accessors opened for writing).
class ProgramHarness {
public:
    ProgramHarness(const ConnectionSettings& connection, const QString& idFolder);
    ~ProgramHarness();
    Program& program() { return *m_program; }
    RecordingBrowser& browser() { return *m_browser; }
    FixedHost& host() { return *m_host; }
    int writeAccessors() const { return *m_writeAccessors; }
    bool start() { return m_program->start(); }

    static inline const QString kRegistrationPage =
        QStringLiteral("http://platform.example/reg?a=1&b=2");

private:
    RecordingBrowser* m_browser = nullptr;
    FixedHost* m_host = nullptr;
    std::shared_ptr<int> m_writeAccessors = std::make_shared<int>(0);
    std::unique_ptr<Program> m_program;
};

// A harnessed program whose start-up has run and left the lock screen up; a program that ended
// at start is a broken fixture, not a test result.
std::unique_ptr<ProgramHarness> startedProgram(const ConnectionSettings& connection,
                                               const QString& idFolder);

// Builds a program with the given parts left to the platform (a real browser or host identity).
std::unique_ptr<Program> makeProgram(const ConnectionSettings& connection, const QString& idFolder,
                                     ProgramParts parts, const QString& browserCommand = {});

// Waits until the window is active, so focus events arrive as they do for a user.
bool activate(QWidget& window);
