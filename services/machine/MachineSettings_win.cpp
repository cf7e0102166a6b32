#include "services/machine/MachineSettings.h"

#include "services/Failure.h"
#include "services/Win32Error.h"
#include "services/machine/RegistryKey.h"

namespace {

// The registry under HKEY_LOCAL_MACHINE: read access for reading, so an ordinary user still
// sees the stored unit; full access for the writers.
//
// Always through the 32-bit view of the registry (SOFTWARE\WOW6432Node on 64-bit Windows): the
// computers were enrolled by a 32-bit program, which keeps its values there, and a 64-bit build
// must go on seeing them. 32-bit Windows has one view and ignores the flag.
class RegistryMachineSettings final : public MachineSettings {
public:
    explicit RegistryMachineSettings(SettingsAccess access)
        : m_key(HKEY_LOCAL_MACHINE,
                (access == SettingsAccess::Full ? KEY_ALL_ACCESS : KEY_READ) | KEY_WOW64_32KEY) {}

    bool OpenKey(const QString& path, bool createIfMissing) override {
        return m_key.OpenKey(path.toStdWString(), createIfMissing);
    }
    bool ValueExists(const QString& name) override {
        return m_key.ValueExists(name.toStdWString());
    }
    qint32 ReadInteger(const QString& name) override {
        return translated([&] { return qint32(m_key.ReadInteger(name.toStdWString())); });
    }
    QString ReadString(const QString& name) override {
        return translated(
            [&] { return QString::fromStdWString(m_key.ReadString(name.toStdWString())); });
    }
    void WriteInteger(const QString& name, qint32 value) override {
        translated([&] { m_key.WriteInteger(name.toStdWString(), value); });
    }
    void WriteString(const QString& name, const QString& value) override {
        translated([&] { m_key.WriteString(name.toStdWString(), value.toStdWString()); });
    }
    void CloseKey() override { m_key.CloseKey(); }

private:
    template <typename Action> static auto translated(Action action) -> decltype(action()) {
        try {
            return action();
        } catch (const win32::Error& e) {
            throw Failure(QString::fromStdWString(e.text()));
        }
    }

    win32::RegistryKey m_key;
};

} // namespace

std::unique_ptr<MachineSettings> createMachineSettings(SettingsAccess access) {
    return std::make_unique<RegistryMachineSettings>(access);
}
