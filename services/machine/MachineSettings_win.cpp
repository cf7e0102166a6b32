#include "services/machine/MachineSettings.h"

#include "services/Failure.h"
#include "services/Win32Error.h"
#include "services/machine/RegistryKey.h"

namespace {

// Where Windows put the values of the earlier 32-bit client when it ran without an
// administrator's rights: its writes to HKEY_LOCAL_MACHINE were redirected into the user's own
// VirtualStore. labcard is not virtualised (its manifest says asInvoker), so it looks there itself.
const wchar_t* const kVirtualStorePath =
    L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\quorin";

// The registry under HKEY_LOCAL_MACHINE: read access for reading, so an ordinary user still
// sees the stored unit; full access for the writers.
//
// Always through the 32-bit view of the registry (SOFTWARE\WOW6432Node on 64-bit Windows): the
// computers were enrolled by a 32-bit program, which keeps its values there, and a 64-bit build
// must go on seeing them. 32-bit Windows has one view and ignores the flag.
//
// A reader falls back, value by value, on the user's VirtualStore copy of the key when the
// machine's key has no such value. Only the user themself can write there, so it can change
// nothing but their own registrations; writers never use it.
class RegistryMachineSettings final : public MachineSettings {
public:
    explicit RegistryMachineSettings(SettingsAccess access)
        : m_access(access),
          m_key(HKEY_LOCAL_MACHINE,
                (access == SettingsAccess::Full ? KEY_ALL_ACCESS : KEY_READ) | KEY_WOW64_32KEY),
          m_virtualStore(HKEY_CURRENT_USER, KEY_READ) {}

    bool OpenKey(const QString& path, bool createIfMissing) override {
        const bool opened = m_key.OpenKey(path.toStdWString(), createIfMissing);
        m_virtualStore.CloseKey();
        const bool virtualised = m_access == SettingsAccess::Read && path == kMachineKeyPath &&
                                 m_virtualStore.OpenKey(kVirtualStorePath, false);
        return opened || virtualised;
    }
    bool ValueExists(const QString& name) override {
        return m_key.ValueExists(name.toStdWString()) ||
               m_virtualStore.ValueExists(name.toStdWString());
    }
    qint32 ReadInteger(const QString& name) override {
        return translated(
            [&] { return qint32(keyHolding(name).ReadInteger(name.toStdWString())); });
    }
    QString ReadString(const QString& name) override {
        return translated([&] {
            return QString::fromStdWString(keyHolding(name).ReadString(name.toStdWString()));
        });
    }
    void WriteInteger(const QString& name, qint32 value) override {
        translated([&] { m_key.WriteInteger(name.toStdWString(), value); });
    }
    void WriteString(const QString& name, const QString& value) override {
        translated([&] { m_key.WriteString(name.toStdWString(), value.toStdWString()); });
    }
    void CloseKey() override {
        m_key.CloseKey();
        m_virtualStore.CloseKey();
    }
    QString refusalReason() const override {
        const DWORD code = m_key.refusalCode();
        return code == ERROR_SUCCESS ? QString()
                                     : QString::fromStdWString(win32::systemMessage(code));
    }

private:
    template <typename Action> static auto translated(Action action) -> decltype(action()) {
        try {
            return action();
        } catch (const win32::Error& e) {
            throw Failure(QString::fromStdWString(e.text()));
        }
    }

    // The machine's key, unless only the VirtualStore copy holds the value.
    const win32::RegistryKey& keyHolding(const QString& name) const {
        const std::wstring value = name.toStdWString();
        return !m_key.ValueExists(value) && m_virtualStore.ValueExists(value) ? m_virtualStore
                                                                              : m_key;
    }

    SettingsAccess m_access;
    win32::RegistryKey m_key;
    win32::RegistryKey m_virtualStore;
};

} // namespace

std::unique_ptr<MachineSettings> createMachineSettings(SettingsAccess access) {
    return std::make_unique<RegistryMachineSettings>(access);
}
