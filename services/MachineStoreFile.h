#pragma once

#include "services/MachineSettings.h"
#include "services/MachineStoreFileFormat.h"

#include <functional>
#include <optional>

// The machine settings store of a computer without the Windows registry: one file that every
// user of the computer can read, holding the keys below HKEY_LOCAL_MACHINE in the text form of a
// registry export.
//
// The key's rights are the file's: reading needs read rights on the file; full access also needs
// write rights on the file and on its folder (the file is replaced, never rewritten in place).
// Every write takes a write lock on "<file>.lock", which only those who may write the store can
// open (so no mere reader can hold the writers up), waits for it at most kLockWaitMilliseconds,
// reads the file afresh, writes the new text to "<file>.tmp", flushes it to disk and renames it
// over the file, so readers (which take no lock) and a crash see either the old or the new file,
// and a second writer never drops the first one's value. A refused write names the system's
// reason (refusalReason(), and in the write's failure text). A file that cannot be parsed is never
// overwritten: the operation that needs its content raises the parse failure, which names the file
// and the line.
class MachineStoreFile : public MachineSettings {
public:
    MachineStoreFile(const QString& filePath, SettingsAccess access);
    ~MachineStoreFile() override;

    bool OpenKey(const QString& path, bool createIfMissing) override;
    bool ValueExists(const QString& name) override;
    qint32 ReadInteger(const QString& name) override;
    QString ReadString(const QString& name) override;
    void WriteInteger(const QString& name, qint32 value) override;
    void WriteString(const QString& name, const QString& value) override;
    void CloseKey() override;

    QString refusalReason() const override { return m_refusal; }

    const QString& filePath() const { return m_filePath; }

    // How long a writer waits for another one to finish before it gives up with a reason.
    static constexpr int kLockWaitMilliseconds = 5000;

    // Lets a test stop a writer at a chosen point (and kill it there).
    enum class WriteStage { TemporaryHalfWritten, TemporaryWritten };
    static void setWriteObserverForTesting(std::function<void(WriteStage)> observer);

private:
    enum class LoadResult { Loaded, Missing, Unreadable };
    // Reads and parses the file; raises Failure when it cannot be parsed.
    LoadResult load(StoreDocument& document) const;
    // Locks, reads afresh, applies change and replaces the file. False, with the reason in
    // m_refusal, when the file system refuses or the lock stays taken; raises the parse failure of
    // a damaged file without touching it.
    bool update(const std::function<void(StoreDocument&)>& change);
    bool writeValue(const QString& name, quint32 type, const QByteArray& data);
    // "Failed to set data for '<name>'", with the reason when there is one.
    QString refusedWrite(const QString& name) const;
    const StoreValue* findValue(StoreDocument& document, const QString& name) const;

    QString m_filePath;
    SettingsAccess m_access;
    std::optional<QString> m_keyName;
    QString m_refusal;
};
