#pragma once
#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace orvanta {

// A file written whole or not at all. Every byte goes to a temporary file
// beside the target (".<name>.<random>.part" in the same folder); each write
// is checked, including a short one (a full disk), and so are the flush to
// disk and the close. Only commit() puts the file under its name, by a
// rename, and only when everything before succeeded; otherwise, and when the
// object goes without a commit, the temporary file is removed and no file of
// the target's name appears or changes. After the first failure every later
// write fails too (no file with a hole in the middle).
//
// A QIODevice, so that code writing to any device (an SD transfer, a
// QTextStream) can write to it; writes are not buffered. One thread at a
// time; any thread.
class SafeFile : public QIODevice {
    Q_OBJECT
public:
    enum class Target {
        Replace,  // an existing file of the name is replaced (exports)
        KeepOld,  // commit fails, with targetExists() true, when the name is taken
    };

    explicit SafeFile(const QString &fileName, Target target = Target::Replace);
    ~SafeFile() override;  // removes the temporary file unless committed

    QString fileName() const { return fileName_; }

    // Only WriteOnly. False, with errorString() saying why, when the
    // temporary file cannot be made (a missing folder, no permission).
    bool open(OpenMode mode = WriteOnly) override;
    bool isSequential() const override { return true; }

    // Flush to disk, close, rename. False, with errorString() the first
    // problem met, when anything failed since open().
    bool commit();
    // Removes the temporary file; the target is left as it was.
    void discard();
    void close() override { discard(); }

    // The permissions the file gets (open() first); by default those of the
    // file it replaces, else what the umask allows.
    bool setPermissions(QFileDevice::Permissions permissions);

    bool failed() const { return failed_; }
    bool targetExists() const { return targetExists_; }

    // Writes bytes to fileName with a SafeFile. False with the reason in *error.
    static bool writeWhole(const QString &fileName, const QByteArray &bytes, QString *error = nullptr,
                           Target target = Target::Replace);

    // Faults of the file system, for tests: all SafeFiles of the process
    // behave as if the disk had `spaceLeft` bytes left (negative: no limit),
    // then fail with `error`; the sync, close or rename fail when asked.
    // Counted across files from the moment it is set.
    struct Faults {
        qint64 spaceLeft = -1;
        int error = 28;  // ENOSPC
        bool failSync = false;
        bool failClose = false;
        bool failRename = false;
    };
    static void setFaultsForTesting(const Faults &faults);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    void fail(const QString &what, int error);

    QString fileName_;
    QString tempName_;
    Target target_;
    int fd_ = -1;
    bool failed_ = false;
    bool targetExists_ = false;
};

}  // namespace orvanta
