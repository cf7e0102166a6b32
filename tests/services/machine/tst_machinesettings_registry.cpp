// The machine settings on Windows: HKEY_LOCAL_MACHINE\SOFTWARE\quorin in the registry's 32-bit
// view, where computers enrolled by the 32-bit program keep their unit. Under wine64, which keeps
// both views as 64-bit Windows does.
#include "services/machine/MachineSettings.h"

#include <QtTest>
#include <qt_windows.h>

namespace {

enum class View { Bits32, Bits64 };

REGSAM viewFlag(View view) {
    return view == View::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

const wchar_t* const kKey = L"SOFTWARE\\quorin";

void deleteKey(View view) {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, viewFlag(view), 0);
}

// Writes dwid and regjsjbh as another program would, straight into one view.
void writeRaw(View view, DWORD unit, const std::wstring& computerNo) {
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                             KEY_ALL_ACCESS | viewFlag(view), nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    RegSetValueExW(key, L"dwid", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&unit), sizeof unit);
    RegSetValueExW(key, L"regjsjbh", 0, REG_SZ, reinterpret_cast<const BYTE*>(computerNo.c_str()),
                   DWORD((computerNo.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool keyExists(View view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | viewFlag(view), &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::optional<DWORD> rawUnit(View view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | viewFlag(view), &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    const LONG result =
        RegQueryValueExW(key, L"dwid", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

} // namespace

class TestMachineSettingsRegistry : public QObject {
    Q_OBJECT
private slots:
    void init() {
        deleteKey(View::Bits32);
        deleteKey(View::Bits64);
        QVERIFY(!keyExists(View::Bits32) && !keyExists(View::Bits64));
    }
    void cleanup() { init(); }

    void readsTheView_data() {
        QTest::addColumn<bool>("in32BitView");
        QTest::addColumn<bool>("seen");
        QTest::newRow("enrolled by the 32-bit program") << true << true;
        QTest::newRow("only in the 64-bit view") << false << false;
    }
    void readsTheView() {
        QFETCH(bool, in32BitView);
        QFETCH(bool, seen);
        writeRaw(in32BitView ? View::Bits32 : View::Bits64, 1001, L"机房-07");
        const std::unique_ptr<MachineSettings> settings =
            createMachineSettings(SettingsAccess::Read);
        // The reader opens with create allowed, as the start-up does; read access creates nothing.
        const bool opened = settings->OpenKey(kMachineKeyPath, true);
        QCOMPARE(opened && settings->ValueExists(kUnitIdValue), seen);
        if (seen) {
            QCOMPARE(settings->ReadInteger(kUnitIdValue), 1001);
            QCOMPARE(settings->ReadString(kComputerNoValue), QStringLiteral("机房-07"));
        }
        settings->CloseKey();
    }

    void writesIntoThe32BitView_data() {
        QTest::addColumn<bool>("keyThere");
        QTest::newRow("key of the 32-bit program") << true;
        QTest::newRow("first enrolment makes the key") << false;
    }
    void writesIntoThe32BitView() {
        QFETCH(bool, keyThere);
        if (keyThere)
            writeRaw(View::Bits32, 1001, L"old");
        {
            const std::unique_ptr<MachineSettings> settings =
                createMachineSettings(SettingsAccess::Full);
            QVERIFY(settings->OpenKey(kMachineKeyPath, true));
            settings->WriteInteger(kUnitIdValue, -2002);
            settings->WriteString(kComputerNoValue, QStringLiteral("B-12"));
            settings->CloseKey();
        }
        QCOMPARE(rawUnit(View::Bits32), std::optional<DWORD>(DWORD(-2002)));
        QVERIFY(!keyExists(View::Bits64));

        const std::unique_ptr<MachineSettings> reader = createMachineSettings(SettingsAccess::Read);
        QVERIFY(reader->OpenKey(kMachineKeyPath, false));
        QCOMPARE(reader->ReadInteger(kUnitIdValue), -2002);
        QCOMPARE(reader->ReadString(kComputerNoValue), QStringLiteral("B-12"));
        reader->CloseKey();
    }
};

QTEST_APPLESS_MAIN(TestMachineSettingsRegistry)
#include "tst_machinesettings_registry.moc"
