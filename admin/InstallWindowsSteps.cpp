/*
 * Carries out the Windows installation steps through Win32 calls. Folder rights are set from fixed
 * SDDL strings. The delivery tasks are written as Task Scheduler XML into a temporary folder and
 * registered through schtasks. The machine key's DACL gets an added grant for a group. Memory the
 * system allocates is held in LocalMemory, so an early throw still frees it, and a system refusal
 * becomes a Failure carrying the system's message text. On other systems prepareOfflineFolders
 * only prints a line and every other step throws Failure.
 */
#include "admin/InstallWindowsSteps.h"

#include "services/Failure.h"
#include "services/offline/OfflineLayout.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include "services/Win32Error.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#endif

namespace installsteps {

#ifdef Q_OS_WIN

namespace {

// The rights of labcard's folders in %ProgramData%, as README.txt's icacls lines give them.
// Protected: nothing is inherited from %ProgramData%, where users may create folders of their
// own; and owned by the administrators, for a user who made one of these folders before the
// installation would otherwise keep the owner's right to change its rights.
// labcard: SYSTEM and administrators full control, users may list it and pass through
// (0x1200a9: RX) but inherit nothing, so an embedded database kept there is not theirs to read.
const wchar_t* const kDataRights = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)";
// offline: SYSTEM and administrators full control, users read and list.
const wchar_t* const kOfflineRights =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// drop: users may add a file and pass through (0x23: WD, RD, X), and read, write and delete the
// files they made themselves (CREATOR OWNER, inherited by files only: R, W, D).
const wchar_t* const kDropRights =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x23;;;BU)(A;OIIO;0x13019f;;;CO)";

const wchar_t* const kMachineKey = L"SOFTWARE\\quorin";

// The SDDL, SID and security-info calls hand back memory that must be freed with LocalFree;
// LocalMemory owns it for the rest of the scope.
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreeDeleter>;

// Returned, not thrown, so the caller writes `throw systemFailure(...)`; the text is the subject,
// then the system's message for the code.
Failure systemFailure(const QString& what, DWORD code) {
    return Failure(
        QStringLiteral("%1: %2").arg(what, QString::fromStdWString(win32::systemMessage(code))));
}

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// The descriptor built from the SDDL is applied to the folder. The owner and the DACL are read out
// of it, and PROTECTED_DACL_SECURITY_INFORMATION stops entries from being inherited from the
// parent folder. Running it again writes the same rights, so repairs and upgrades can repeat it.
void setFolderRights(const QString& folder, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        throw systemFailure(folder, GetLastError());
    // The owner and DACL pointers taken below point into this buffer, so it has to stay alive
    // until SetNamedSecurityInfoW has returned.
    const LocalMemory owned(descriptor);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    PSID owner = nullptr;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    // Not const: SetNamedSecurityInfoW takes a writable string pointer.
    std::wstring path = nativePath(folder);
    const DWORD result =
        SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                  PROTECTED_DACL_SECURITY_INFORMATION,
                              owner, nullptr, dacl, nullptr);
    if (result != ERROR_SUCCESS)
        throw systemFailure(
            QCoreApplication::translate("InstallCommand", "the rights of %1 cannot be set")
                .arg(QDir::toNativeSeparators(folder)),
            result);
}

// Only the DACL is rendered. A conversion failure yields "(unreadable)" instead of throwing, so
// showRights still prints its line.
QString sddlOf(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return QCoreApplication::translate("InstallCommand", "(unreadable)");
    const LocalMemory owned(text);
    return QString::fromWCharArray(text);
}

// Reads only the DACL. A folder that is missing or refuses reading yields "(unreadable)", and that
// text is never thrown.
QString folderRights(const QString& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring path = nativePath(folder);
    if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return QCoreApplication::translate("InstallCommand", "(unreadable)");
    const LocalMemory owned(descriptor);
    return sddlOf(descriptor);
}

// The machine key in the 32-bit view, where labcard keeps the unit.
HKEY openMachineKey(REGSAM access, bool create) {
    // With `create`, RegCreateKeyExW opens the key or creates it. KEY_WOW64_32KEY picks the 32-bit
    // view whatever the bitness of this process. The caller owns and closes the returned handle.
    HKEY key = nullptr;
    const LONG result =
        create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMachineKey, 0, nullptr, 0,
                                 access | KEY_WOW64_32KEY, nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMachineKey, 0, access | KEY_WOW64_32KEY, &key);
    if (result != ERROR_SUCCESS)
        throw systemFailure(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin"), DWORD(result));
    return key;
}

// A SID as given (S-1-…), else the account name looked up on this computer or its domain.
LocalMemory groupSid(const QString& group) {
    if (group.startsWith(QLatin1String("S-1-"))) {
        PSID sid = nullptr;
        if (!ConvertStringSidToSidW(group.toStdWString().c_str(), &sid))
            throw systemFailure(group, GetLastError());
        return LocalMemory(sid);
    }
    const std::wstring name = group.toStdWString();
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use = SidTypeUnknown;
    LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    // A size still zero after the sizing call means the name was not found; the system's last
    // error explains why.
    if (sidSize == 0)
        throw Failure(
            QCoreApplication::translate("InstallCommand", "no group or account named \"%1\": %2")
                .arg(group, QString::fromStdWString(win32::systemMessage(GetLastError()))));
    // LPTR gives zeroed memory that LocalFree releases, the same deleter as the SIDs from
    // ConvertStringSidToSidW.
    LocalMemory sid(LocalAlloc(LPTR, sidSize));
    std::wstring domain(domainSize, L'\0');
    if (!LookupAccountNameW(nullptr, name.c_str(), sid.get(), &sidSize, domain.data(), &domainSize,
                            &use))
        throw systemFailure(group, GetLastError());
    return sid;
}

// A task in the Task Scheduler's own XML: schtasks takes the event trigger only this way, and
// wine's schtasks creates tasks only from XML.
QString taskXml(const QString& trigger) {
    // HTML-escaped because the path becomes element text in the XML; the task runs this same
    // program with `queue deliver`.
    const QString admin =
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toHtmlEscaped();
    // %1 is the trigger fragment and %2 the program path. IgnoreNew starts no second delivery
    // while one is running. StartWhenAvailable runs a start that was missed later on. PT1H stops a
    // delivery after an hour.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
               "<Task version=\"1.2\" "
               "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
               "  <RegistrationInfo><Description>labcard: delivers the registrations that "
               "wait on this computer</Description></RegistrationInfo>\n"
               "  <Triggers>%1</Triggers>\n"
               "  <Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId>"
               "<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\n"
               "  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"
               "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"
               "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>"
               "<StartWhenAvailable>true</StartWhenAvailable>"
               "<ExecutionTimeLimit>PT1H</ExecutionTimeLimit><Enabled>true</Enabled></Settings>\n"
               "  <Actions Context=\"Author\"><Exec><Command>%2</Command>"
               "<Arguments>queue deliver</Arguments></Exec></Actions>\n"
               "</Task>\n")
        .arg(trigger, admin);
}

// `name` is both the scheduler task's name and the stem of its XML file. `trigger` is an XML
// fragment placed inside <Triggers>.
struct DeliveryTask {
    const char* name;
    QString trigger;
};

// The first task repeats every five minutes from a start boundary in the past. The second task's
// event query is entity-escaped because it is text inside <Subscription>.
QList<DeliveryTask> deliveryTasks() {
    return {
        {"labcard-deliver",
         QStringLiteral("<TimeTrigger><Repetition><Interval>PT5M</Interval></Repetition>"
                        "<StartBoundary>2000-01-01T00:00:00</StartBoundary>"
                        "<Enabled>true</Enabled></TimeTrigger>")},
        {"labcard-deliver-asked",
         QStringLiteral("<EventTrigger><Enabled>true</Enabled><Subscription>"
                        "&lt;QueryList&gt;&lt;Query Id=\"0\" Path=\"Application\"&gt;"
                        "&lt;Select Path=\"Application\"&gt;*[System[Provider[@Name='labcard'] "
                        "and EventID=100]]&lt;/Select&gt;&lt;/Query&gt;&lt;/QueryList&gt;"
                        "</Subscription></EventTrigger>")},
    };
}

// A full path in the system folder, so the schtasks.exe that runs is that one and not one found
// through the search path.
QString systemProgram(const char* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return QString::fromWCharArray(folder, int(length)) + QLatin1Char('\\') + QLatin1String(name);
}

struct ProgramResult {
    bool ok = false;
    QString output;
};

// schtasks with a time-out: an installer that waits for ever is worse than one that fails.
ProgramResult runSchtasks(const QStringList& arguments) {
    // Merged channels, so `output` holds schtasks' error messages as well as its normal output.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(systemProgram("schtasks.exe"), arguments);
    // Ten seconds to start and sixty to finish. If the start fails, waitForFinished is never
    // reached.
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(60000);
    if (!finished)
        process.kill();
    const bool ok =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // Never empty. Without output, it names the exit code if schtasks finished, else QProcess's
    // error text, such as a failure to start.
    if (output.isEmpty())
        output = finished ? QCoreApplication::translate("InstallCommand",
                                                        "schtasks ended with exit code %1")
                                .arg(process.exitCode())
                          : process.errorString();
    return {ok, output};
}

} // namespace

// mkpath creates the drop folder with every missing parent and accepts folders that exist already.
// Rights go from the outer folder inward.
void prepareOfflineFolders(QTextStream& out) {
    const OfflineLayout layout = OfflineLayout::standard();
    if (!QDir().mkpath(layout.dropFolder()))
        throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be created")
                          .arg(QDir::toNativeSeparators(layout.dropFolder())));
    // The data folder around the offline one, where an embedded database belongs; only where the
    // offline folder is the standard one inside it.
    const QString dataFolder = QFileInfo(layout.folder).absolutePath();
    // Only when the parent is named labcard, so an offline folder placed elsewhere does not have
    // its parent's rights rewritten.
    if (QFileInfo(dataFolder).fileName() == QLatin1String("labcard"))
        setFolderRights(dataFolder, kDataRights);
    setFolderRights(layout.folder, kOfflineRights);
    setFolderRights(layout.dropFolder(), kDropRights);
    out << QCoreApplication::translate("InstallCommand", "prepared %1 and its drop folder")
               .arg(QDir::toNativeSeparators(layout.folder))
        << '\n';
}

void createDeliveryTasks(QTextStream& out) {
    // The temporary folder and its XML files are deleted when `folder` goes out of scope, after
    // schtasks has read them.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw Failure(QCoreApplication::translate("InstallCommand",
                                                  "no temporary folder for the task files: %1")
                          .arg(folder.errorString()));
    // The first failure throws, and a task created before it stays registered.
    for (const DeliveryTask& task : deliveryTasks()) {
        const QString name = QLatin1String(task.name);
        const QString xmlPath = folder.filePath(name + QStringLiteral(".xml"));
        QFile xml(xmlPath);
        const QString text = taskXml(task.trigger);
        // UTF-16 with its byte order mark, as the XML declaration says.
        QByteArray bytes("\xff\xfe", 2);
        // size() counts UTF-16 code units of two bytes each, in the little-endian order the FF FE
        // mark announces.
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (!xml.open(QIODevice::WriteOnly) || xml.write(bytes) != bytes.size())
            throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be written: %2")
                              .arg(xmlPath, xml.errorString()));
        xml.close();
        // /f replaces a task of the same name, so a repair or upgrade rewrites both tasks.
        const ProgramResult result = runSchtasks(
            {QStringLiteral("/create"), QStringLiteral("/tn"), name, QStringLiteral("/xml"),
             QDir::toNativeSeparators(xmlPath), QStringLiteral("/f")});
        if (!result.ok)
            throw Failure(
                QCoreApplication::translate("InstallCommand", "the task %1 cannot be created: %2")
                    .arg(name, result.output));
        out << QCoreApplication::translate("InstallCommand", "task %1 created").arg(name) << '\n';
    }
}

// Never throws: each task is tried, and each refusal goes to err while the loop goes on to the
// next task.
void removeDeliveryTasks(QTextStream& out, QTextStream& err) {
    for (const DeliveryTask& task : deliveryTasks()) {
        const QString name = QLatin1String(task.name);
        const ProgramResult result = runSchtasks(
            {QStringLiteral("/delete"), QStringLiteral("/tn"), name, QStringLiteral("/f")});
        if (result.ok)
            out << QCoreApplication::translate("InstallCommand", "task %1 removed").arg(name)
                << '\n';
        else
            err << QCoreApplication::translate("InstallCommand", "task %1 not removed: %2")
                       .arg(name, result.output)
                << '\n';
    }
}

// The key is opened with READ_CONTROL and WRITE_DAC, just enough to read and replace its DACL.
// `closer` closes it on every way out, throws included.
void grantMachineKey(const QString& group, QTextStream& out) {
    const LocalMemory sid = groupSid(group);
    const HKEY key = openMachineKey(READ_CONTROL | WRITE_DAC, true);
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)> closer(key,
                                                                                      &RegCloseKey);
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // `current` points into `descriptor`, so ownedDescriptor has to outlive SetEntriesInAclW
    // below.
    DWORD result = GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, &current, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        throw systemFailure(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin"), result);
    const LocalMemory ownedDescriptor(descriptor);
    // Full control: labcard opens the key with all access when it writes.
    EXPLICIT_ACCESS_W access = {};
    access.grfAccessPermissions = KEY_ALL_ACCESS;
    access.grfAccessMode = GRANT_ACCESS;
    // Subkeys created later inherit the grant.
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    access.Trustee.ptstrName = static_cast<LPWSTR>(sid.get());
    PACL updated = nullptr;
    // Builds a new ACL from the current one plus this entry. The result is allocated by the system
    // and freed through ownedAcl.
    result = SetEntriesInAclW(1, &access, current, &updated);
    if (result != ERROR_SUCCESS)
        throw systemFailure(group, result);
    const LocalMemory ownedAcl(updated);
    result = SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                             updated, nullptr);
    if (result != ERROR_SUCCESS)
        throw systemFailure(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin"), result);
    out << QCoreApplication::translate("InstallCommand",
                                       "%1 may write HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin "
                                       "(32-bit view)")
               .arg(group)
        << '\n';
}

// Never throws for something missing: a folder prints "(unreadable)", and a key that is absent or
// unreadable prints "(none)".
void showRights(QTextStream& out) {
    const OfflineLayout layout = OfflineLayout::standard();
    out << QDir::toNativeSeparators(layout.folder) << ": " << folderRights(layout.folder) << '\n';
    out << QDir::toNativeSeparators(layout.dropFolder()) << ": "
        << folderRights(layout.dropFolder()) << '\n';
    QString keyRights = QCoreApplication::translate("InstallCommand", "(none)");
    HKEY key = nullptr;
    // Opened with READ_CONTROL only and never created, so showing changes nothing.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMachineKey, 0, READ_CONTROL | KEY_WOW64_32KEY, &key) ==
        ERROR_SUCCESS) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
            const LocalMemory owned(descriptor);
            keyRights = sddlOf(descriptor);
        }
        RegCloseKey(key);
    }
    out << "HKEY_LOCAL_MACHINE\\SOFTWARE\\quorin (32-bit): " << keyRights << '\n';
}

#else

namespace {

[[noreturn]] void windowsOnly() {
    throw Failure(QCoreApplication::translate("InstallCommand",
                                              "this step of the installation is for Windows only"));
}

} // namespace

// Prints and returns, so `install apply` goes on past this step on other systems instead of
// failing.
void prepareOfflineFolders(QTextStream& out) {
    // The Debian package prepares the offline folder on Linux.
    out << QCoreApplication::translate(
               "InstallCommand", "the offline folder is prepared by the package on this system")
        << '\n';
}
// Throws, so apply fails here only when the settings ask for delivery tasks.
void createDeliveryTasks(QTextStream& /*out*/) {
    windowsOnly();
}
void removeDeliveryTasks(QTextStream& /*out*/, QTextStream& /*err*/) {
    windowsOnly();
}
void grantMachineKey(const QString& /*group*/, QTextStream& /*out*/) {
    windowsOnly();
}
void showRights(QTextStream& /*out*/) {
    windowsOnly();
}

#endif

} // namespace installsteps
