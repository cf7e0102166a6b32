// The machine settings on Windows: HKEY_LOCAL_MACHINE\SOFTWARE\quorin in the registry's 32-bit
// view, where computers enrolled by the 32-bit program keep their unit. Under wine64, which keeps
// both views as 64-bit Windows does.
#include "services/Failure.h"
#include "services/machine/MachineSettings.h"

#include <QtTest>
#include <qt_windows.h>

namespace {

enum class View { Bits32, Bits64 };

REGSAM viewFlag(View view) {
    return view == View::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

const wchar_t* const kKey = L"SOFTWARE\\quorin";
// Where Windows redirected the earlier 32-bit client's writes when it ran without elevation.
const wchar_t* const kVirtualStoreKey =
    L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\quorin";

// Deletes the key in one view only. The result is ignored, so an absent key is not an error.
// RegDeleteKeyExW removes only a key without subkeys.
void deleteKey(View view) {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, viewFlag(view), 0);
}

// Creates the key at path under root if needed, then sets one value. A failed create records a
// test failure through QCOMPARE, which returns from this helper only, so the calling test goes on.
void setValue(HKEY root, const wchar_t* path, REGSAM view, const wchar_t* name, DWORD type,
              const void* data, DWORD size) {
    HKEY key = nullptr;
    QCOMPARE(
        RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
        LONG(ERROR_SUCCESS));
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

void setUnit(HKEY root, const wchar_t* path, REGSAM view, DWORD unit) {
    setValue(root, path, view, L"dwid", REG_DWORD, &unit, sizeof unit);
}

void setComputerNo(HKEY root, const wchar_t* path, REGSAM view, const std::wstring& computerNo) {
    // The size counts the terminating null: for L"A-07" that is (4 + 1) * 2 = 10 bytes.
    setValue(root, path, view, L"regjsjbh", REG_SZ, computerNo.c_str(),
             DWORD((computerNo.size() + 1) * sizeof(wchar_t)));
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

// True when the key opens for reading in that view. The tests use it to show that a write left the
// other view untouched.
bool keyExists(View view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | viewFlag(view), &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Returns dwid from one view, or nullopt when the key or value is missing or is not a REG_DWORD. A
// value larger than the 4-byte buffer makes the query fail, so it also gives nullopt.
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
    // Each test starts with no key in either view and no VirtualStore copy. The final check keeps
    // a test from running on leftovers of another.
    void init() {
        deleteKey(View::Bits32);
        deleteKey(View::Bits64);
        RegDeleteKeyW(HKEY_CURRENT_USER, kVirtualStoreKey);
        QVERIFY(!keyExists(View::Bits32) && !keyExists(View::Bits64));
    }
    // The same removal after each test keeps values written here off the machine.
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
        // The non-ASCII computer number checks that text passes through the wide-character
        // registry calls unchanged.
        writeRaw(in32BitView ? View::Bits32 : View::Bits64, 1001, L"机房-07");
        const std::unique_ptr<MachineSettings> settings =
            createMachineSettings(SettingsAccess::Read);
        // The reader opens with create allowed, as the start-up does; read access creates nothing.
        const bool opened = settings->OpenKey(kMachineKeyPath, true);
        // A failed open counts as unseen. So the 64-bit-only row passes whether OpenKey returns
        // false or opens an empty key.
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
            // The writer lives in its own scope, so it is gone before the raw reads below look at
            // the registry.
            const std::unique_ptr<MachineSettings> settings =
                createMachineSettings(SettingsAccess::Full);
            QVERIFY(settings->OpenKey(kMachineKeyPath, true));
            // A negative unit tests the sign round trip: -2002 is stored as the DWORD 4294965294
            // and must read back as -2002.
            settings->WriteInteger(kUnitIdValue, -2002);
            settings->WriteString(kComputerNoValue, QStringLiteral("B-12"));
            settings->CloseKey();
        }
        QCOMPARE(rawUnit(View::Bits32), std::optional<DWORD>(DWORD(-2002)));
        // The write must not create the key in the 64-bit view.
        QVERIFY(!keyExists(View::Bits64));

        const std::unique_ptr<MachineSettings> reader = createMachineSettings(SettingsAccess::Read);
        QVERIFY(reader->OpenKey(kMachineKeyPath, false));
        QCOMPARE(reader->ReadInteger(kUnitIdValue), -2002);
        QCOMPARE(reader->ReadString(kComputerNoValue), QStringLiteral("B-12"));
        reader->CloseKey();
    }

    // A computer enrolled by the earlier 32-bit client without an administrator's rights has its
    // values in the user's VirtualStore only. Readers see them where the machine has none;
    // writers never look there.
    void readsTheVirtualStoreWhereTheMachineHasNone_data() {
        QTest::addColumn<int>("machineUnit"); // 0: none
        QTest::addColumn<QString>("machineComputerNo");
        QTest::addColumn<int>("storedUnit");
        QTest::addColumn<QString>("storedComputerNo");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("computerNo");
        QTest::newRow("only the VirtualStore") << 0 << "" << 1001 << "A-07" << 1001 << "A-07";
        QTest::newRow("the machine wins") << 2002 << "B-01" << 1001 << "A-07" << 2002 << "B-01";
        QTest::newRow("value by value") << 2002 << "" << 1001 << "A-07" << 2002 << "A-07";
    }
    void readsTheVirtualStoreWhereTheMachineHasNone() {
        QFETCH(int, machineUnit);
        QFETCH(QString, machineComputerNo);
        QFETCH(int, storedUnit);
        QFETCH(QString, storedComputerNo);
        QFETCH(int, unit);
        QFETCH(QString, computerNo);
        // Every row puts values in the VirtualStore. The machine's values are written only where
        // the row gives them, so "value by value" has a machine unit but no machine computer
        // number, and the reader takes A-07 from the VirtualStore.
        setUnit(HKEY_CURRENT_USER, kVirtualStoreKey, 0, DWORD(storedUnit));
        setComputerNo(HKEY_CURRENT_USER, kVirtualStoreKey, 0, storedComputerNo.toStdWString());
        if (machineUnit != 0)
            setUnit(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, DWORD(machineUnit));
        if (!machineComputerNo.isEmpty())
            setComputerNo(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY,
                          machineComputerNo.toStdWString());

        const std::unique_ptr<MachineSettings> reader = createMachineSettings(SettingsAccess::Read);
        QVERIFY(reader->OpenKey(kMachineKeyPath, false));
        // In each row a unit exists in at least one place, so the reader must report it.
        QVERIFY(reader->ValueExists(kUnitIdValue));
        QCOMPARE(reader->ReadInteger(kUnitIdValue), unit);
        QCOMPARE(reader->ReadString(kComputerNoValue), computerNo);
        reader->CloseKey();

        const std::unique_ptr<MachineSettings> writer = createMachineSettings(SettingsAccess::Full);
        // A writer may fail to open the key. If it opens, dwid must exist only when the machine
        // key has a unit, since writers ignore the VirtualStore.
        if (writer->OpenKey(kMachineKeyPath, false))
            QCOMPARE(writer->ValueExists(kUnitIdValue), machineUnit != 0);
        writer->CloseKey();
    }

    // A refused write says why, as the system puts it, in its failure text and to the caller.
    void refusedWriteGivesTheReason() {
        // The key exists with a known value, so only the write, not the open, can be refused.
        writeRaw(View::Bits32, 1001, L"A-1");
        const std::unique_ptr<MachineSettings> reader = createMachineSettings(SettingsAccess::Read);
        QVERIFY(reader->OpenKey(kMachineKeyPath, false));
        QString failure;
        // The read-access object must refuse the write by throwing Failure. Without a throw,
        // failure stays empty and the comparison below fails.
        try {
            reader->WriteInteger(kUnitIdValue, 7);
        } catch (const Failure& f) {
            failure = f.message();
        }
        const QString reason = reader->refusalReason();
        QVERIFY2(!reason.isEmpty(), "no reason for a refused write");
        // The message is a fixed prefix naming the value, followed by the same reason the caller
        // gets from refusalReason.
        QCOMPARE(failure, QStringLiteral("Failed to set data for 'dwid': ") + reason);
        // The refused write left the stored unit at 1001.
        QCOMPARE(rawUnit(View::Bits32), std::optional<DWORD>(1001));
    }
};

// The tests need no QApplication, so the appless main runs the slots directly.
QTEST_APPLESS_MAIN(TestMachineSettingsRegistry)
#include "tst_machinesettings_registry.moc"
