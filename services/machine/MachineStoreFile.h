#pragma once

#include "services/machine/MachineSettings.h"
#include "services/machine/MachineStoreFileFormat.h"

#include <functional>
#include <optional>

// The machine settings store of a computer without the Windows registry: one file that every
// user of the computer can read, holding the keys below HKEY_LOCAL_MACHINE in the text form of a
// registry export.
//
// The key's rights are the file's: reading needs read rights on the file; full access also needs
// write rights on the file. Every write takes a write lock on "<file>.lock", which only those who
// may write the store can open (so no mere reader can hold the writers up), waits for it at most
// kLockWaitMilliseconds, and reads the file afresh, so a second writer never drops the first
// one's value. Readers take no lock. How the new text gets into place depends on the writer:
// - root and the file's owner replace the file: the text goes to "<file>.tmp", is flushed to disk
//   and renamed over the file (which needs write rights on the folder). Root's write gives the
//   file to root: a file another user owned (a former member of the store's group may still own
//   one) becomes root's with the folder's group and mode 0664, and the old file's descriptors,
//   opened while that user had rights, no longer reach the store. Its group and mode are kept
//   when root owned it already (an administrator's choice).
// - anyone else (a member of the store's group) writes through the group's rights into the
//   existing file, which so stays its owner's: first a complete, sealed copy of the new text
//   into "<file>.new" (made afresh and empty, with the store's owner, group and mode, by every
//   replacing write of a store that others may write), flushed; then the file itself, rewritten
//   in place and flushed; then the copy is emptied. While the file is being rewritten, or after
//   a crash or power cut in the middle, readers take the sealed copy instead (only one owned by
//   the store's owner: nobody else's copy counts), and the next writer first finishes the
//   interrupted rewrite from it. A file read while it changed is read again.
// A refused write names the system's reason (refusalReason(), and in the write's failure text). A
// file that cannot be parsed is never overwritten: the operation that needs its content raises
// the parse failure, which names the file and the line.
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

    // Lets a test stop a writer at a chosen point (and kill it there). The temporary file is the
    // replacement of a replacing write, and the sealed copy of a write in place.
    enum class WriteStage {
        TemporaryHalfWritten,
        TemporaryWritten,
        StoreHalfRewritten,
        StoreRewritten
    };
    static void setWriteObserverForTesting(std::function<void(WriteStage)> observer);

private:
    enum class LoadResult { Loaded, Missing, Unreadable };
    // Reads and parses the file (or the sealed copy of a write in place); raises Failure when it
    // cannot be parsed.
    LoadResult load(StoreDocument& document) const;
    // Locks, reads afresh, applies change and replaces the file. False, with the reason in
    // m_refusal, when the file system refuses or the lock stays taken; raises the parse failure of
    // a damaged file without touching it.
    bool update(const std::function<void(StoreDocument&)>& change);
    // The two ways a write puts the new text into place (see above), under the lock.
    bool replaceFile(const QByteArray& text, bool existed, int lockFd);
    bool rewriteInPlace(const QByteArray& text);
    bool writeValue(const QString& name, quint32 type, const QByteArray& data);
    // "Failed to set data for '<name>'", with the reason when there is one.
    QString refusedWrite(const QString& name) const;
    const StoreValue* findValue(StoreDocument& document, const QString& name) const;

    QString m_filePath;
    SettingsAccess m_access;
    std::optional<QString> m_keyName;
    QString m_refusal;
};
