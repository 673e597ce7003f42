#include "base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// The file-name part of a temporary name is cut to this many bytes, so that
// a target whose own name uses the whole 255 bytes a name may have still
// gets a temporary name.
constexpr int kTempStemBytes = 160;

struct FaultState {
    std::mutex mutex;
    bool active = false;
    SafeFile::Faults faults;
};

FaultState &faultState() {
    static FaultState s;
    return s;
}

bool faultsActive(SafeFile::Faults *copy) {
    FaultState &s = faultState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.active && copy) *copy = s.faults;
    return s.active;
}

// How many of `size` bytes the pretended disk takes; 0 when it is full.
qint64 takeSpace(qint64 size) {
    FaultState &s = faultState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.active || s.faults.spaceLeft < 0) return size;
    const qint64 n = qMin(size, s.faults.spaceLeft);
    s.faults.spaceLeft -= n;
    return n;
}

void syncFolder(const QByteArray &folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the file itself is on disk already
    ::close(fd);
}

// renameat2 with RENAME_NOREPLACE where the file system has it; a hard
// link and an unlink where it has not; a check and a rename last (FAT).
int renameNoReplace(const QByteArray &from, const QByteArray &to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

}  // namespace

SafeFile::SafeFile(const QString &fileName, Target target) : fileName_(fileName), target_(target) {}

SafeFile::~SafeFile() { discard(); }

void SafeFile::setFaultsForTesting(const Faults &faults) {
    FaultState &s = faultState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.faults = faults;
    s.active = faults.spaceLeft >= 0 || faults.failSync || faults.failClose || faults.failRename;
}

void SafeFile::fail(const QString &what, int error) {
    if (!failed_)
        setErrorString(what.isEmpty() ? qt_error_string(error) : what + QStringLiteral(": ") + qt_error_string(error));
    failed_ = true;
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("a safe file is opened once, for writing only"));
        return false;
    }
    failed_ = targetExists_ = false;
    QFileInfo info(fileName_);
    // A link is followed: the file it points to is the one replaced.
    if (target_ == Target::Replace && info.isSymLink()) info = QFileInfo(info.symLinkTarget());
    const QString folder = info.absolutePath();
    if (target_ == Target::KeepOld && (info.exists() || info.isSymLink())) {
        targetExists_ = true;
        fail(QString(), EEXIST);
        return false;
    }
    QByteArray stem = QFile::encodeName(info.fileName());
    if (stem.size() > kTempStemBytes) stem.truncate(kTempStemBytes);
    const QByteArray dir = QFile::encodeName(folder);
    struct stat old;
    const bool replacing = ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &old) == 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const QByteArray name = dir + "/." + stem + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 16) + ".part";
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) tempName_ = QFile::decodeName(name);
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        fail(QString(), errno);
        return false;
    }
    // A replaced file keeps its permissions; a new one gets the umask's.
    if (replacing && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
    fileName_ = info.absoluteFilePath();
    return QIODevice::open(mode | Unbuffered);
}

qint64 SafeFile::writeData(const char *data, qint64 size) {
    if (failed_ || fd_ < 0) return -1;
    qint64 done = 0;
    while (done < size) {
        const qint64 allowed = takeSpace(size - done);
        if (allowed == 0) {
            Faults f;
            faultsActive(&f);
            fail(QString(), f.error);
            return -1;
        }
        const ssize_t n = ::write(fd_, data + done, size_t(allowed));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QString(), errno);
            return -1;
        }
        if (n == 0) {  // nothing taken and no reason given: never loop on it
            fail(QString(), ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool SafeFile::commit() {
    if (fd_ < 0) {
        if (!failed_) fail(QStringLiteral("not open"), EBADF);
        discard();
        return false;
    }
    Faults f;
    const bool faulty = faultsActive(&f);
    if (!failed_) {
        if (faulty && f.failSync) fail(QString(), EIO);
        // A file system that cannot sync (a pipe, some FUSE mounts) has
        // nothing to lose by it; any other error is a write that failed late.
        else if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP) fail(QString(), errno);
    }
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (!failed_ && ((closed != 0 && closeError != EINTR) || (faulty && f.failClose)))
        fail(QString(), closed != 0 ? closeError : EIO);
    if (failed_) {
        discard();
        return false;
    }
    const QByteArray from = QFile::encodeName(tempName_);
    const QByteArray to = QFile::encodeName(fileName_);
    int renamed = -1;
    if (faulty && f.failRename) errno = EIO;
    else renamed = target_ == Target::Replace ? ::rename(from.constData(), to.constData()) : renameNoReplace(from, to);
    if (renamed != 0) {
        targetExists_ = errno == EEXIST;
        fail(QString(), errno);
        discard();
        return false;
    }
    tempName_.clear();
    syncFolder(QFile::encodeName(QFileInfo(fileName_).absolutePath()));
    QIODevice::close();
    return true;
}

void SafeFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.isEmpty()) {
        ::unlink(QFile::encodeName(tempName_).constData());
        tempName_.clear();
    }
    if (isOpen()) QIODevice::close();
}

bool SafeFile::setPermissions(QFileDevice::Permissions permissions) {
    if (fd_ < 0) return false;
    // Qt's owner bits are the Unix user bits (and its "user" bits the same).
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner) mode |= S_IRUSR;
    if (permissions & QFileDevice::WriteOwner) mode |= S_IWUSR;
    if (permissions & QFileDevice::ExeOwner) mode |= S_IXUSR;
    if (permissions & QFileDevice::ReadGroup) mode |= S_IRGRP;
    if (permissions & QFileDevice::WriteGroup) mode |= S_IWGRP;
    if (permissions & QFileDevice::ExeGroup) mode |= S_IXGRP;
    if (permissions & QFileDevice::ReadOther) mode |= S_IROTH;
    if (permissions & QFileDevice::WriteOther) mode |= S_IWOTH;
    if (permissions & QFileDevice::ExeOther) mode |= S_IXOTH;
    return ::fchmod(fd_, mode) == 0;
}

bool SafeFile::writeWhole(const QString &fileName, const QByteArray &bytes, QString *error, Target target) {
    SafeFile file(fileName, target);
    if (file.open() && file.write(bytes) == bytes.size() && file.commit()) return true;
    if (error) *error = file.errorString();
    return false;
}

}  // namespace orvanta
