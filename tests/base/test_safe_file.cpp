// Files written whole or not at all: a disk that fills at any byte, a sync,
// close or rename that fails, a name that is taken, a name as long as a name
// may be. After a failure the target is absent (or as it was) and no
// temporary file is left in the folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cerrno>

#include "TestSupport.h"
#include "base/SafeFile.h"

using namespace orvanta;

namespace {

// The pretended disk is restored whatever a case does.
struct Faults {
    explicit Faults(const SafeFile::Faults &f) { SafeFile::setFaultsForTesting(f); }
    ~Faults() { SafeFile::setFaultsForTesting({}); }
};

SafeFile::Faults diskWith(qint64 bytes) {
    SafeFile::Faults f;
    f.spaceLeft = bytes;
    return f;
}

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A payload written in uneven pieces, as writers do (a header, rows, a
// transfer's blocks).
bool writeInPieces(SafeFile &file, const QByteArray &payload) {
    const int pieces[] = {1, 7, 64, 3, 200};
    int at = 0;
    for (int i = 0; at < payload.size(); ++i) {
        const int n = qMin(pieces[i % 5], int(payload.size()) - at);
        if (file.write(payload.constData() + at, n) != n) return false;
        at += n;
    }
    return true;
}

}  // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    // The disk fills after every possible byte: a new file never appears,
    // one being replaced keeps its old contents, the reason is the disk's,
    // and nothing else is left in the folder. With room enough, all of it.
    void fullDiskAtEveryOffset_data() {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file") << true;
    }
    void fullDiskAtEveryOffset() {
        QFETCH(bool, replacing);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        const QByteArray old = "the user's earlier file\r\n";
        QByteArray payload;
        for (int i = 0; i < 40; ++i) payload += "row," + QByteArray::number(i) + "\r\n";
        for (qint64 space = 0; space <= payload.size(); ++space) {
            if (replacing) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(old);
            } else {
                QFile::remove(path);
            }
            const QStringList before = entries(dir.path());
            bool wrote = false, committed = false;
            QString error;
            {
                Faults full(diskWith(space));
                SafeFile file(path);
                QVERIFY(file.open());
                wrote = writeInPieces(file, payload);
                committed = file.commit();
                error = file.errorString();
            }
            const bool fits = space >= payload.size();
            QVERIFY2(committed == fits, qPrintable(QString("space %1").arg(space)));
            QCOMPARE(wrote, fits);
            if (fits) {
                QCOMPARE(contents(path), payload);
            } else {
                QCOMPARE(contents(path), replacing ? old : QByteArray("<absent>"));
                QCOMPARE(error, qt_error_string(ENOSPC));
                QCOMPARE(entries(dir.path()), before);
            }
        }
    }

    // A failure after the last byte: the sync to disk, the close, the rename.
    void lateFailures_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("sync") << 0;
        QTest::newRow("close") << 1;
        QTest::newRow("rename") << 2;
    }
    void lateFailures() {
        QFETCH(int, which);
        QTemporaryDir dir;
        const QString path = dir.filePath("export.csv");
        SafeFile::Faults f;
        f.failSync = which == 0;
        f.failClose = which == 1;
        f.failRename = which == 2;
        QString error;
        {
            Faults faults(f);
            QVERIFY(!SafeFile::writeWhole(path, "a,b\r\n1,2\r\n", &error));
        }
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY2(entries(dir.path()).isEmpty(), qPrintable(entries(dir.path()).join(',')));
    }

    // A file written and then dropped (cancelled) leaves nothing; a later
    // write after a failed one fails too, so no file has a hole.
    void discardAndLatchedFailure() {
        QTemporaryDir dir;
        const QString path = dir.filePath("partial.bin");
        {
            SafeFile file(path);
            QVERIFY(file.open());
            QCOMPARE(file.write("abc"), qint64(3));
        }  // gone without commit
        QVERIFY(entries(dir.path()).isEmpty());
        {
            SafeFile file(path);
            QVERIFY(file.open());
            {
                Faults full(diskWith(2));
                QCOMPARE(file.write("abcd"), qint64(-1));
            }
            QCOMPARE(file.write("efgh"), qint64(-1));  // the disk has room again: still refused
            QVERIFY(file.failed());
            QVERIFY(!file.commit());
        }
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // KeepOld never replaces a file of the name (a recording of the same
    // second); Replace does, keeping the old file's permissions.
    void takenNames() {
        QTemporaryDir dir;
        const QString path = dir.filePath("20240101_120000_RBW3.csv");
        QVERIFY(SafeFile::writeWhole(path, "first"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        SafeFile again(path, SafeFile::Target::KeepOld);
        QVERIFY(!again.open() || !again.commit());
        QVERIFY(again.targetExists());
        QCOMPARE(contents(path), QByteArray("first"));
        QVERIFY(SafeFile::writeWhole(path, "second"));
        QCOMPARE(contents(path), QByteArray("second"));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(entries(dir.path()), QStringList{"20240101_120000_RBW3.csv"});
    }

    // The name may use all 255 bytes a name may have; the temporary name
    // still fits. A folder that is not there fails at open with the reason.
    void longNamesAndMissingFolders() {
        QTemporaryDir dir;
        const QString longName = dir.filePath(QString(125, QChar(0x00e9)) + ".csv");  // 250 + 4 bytes
        QVERIFY(QFile::encodeName(QFileInfo(longName).fileName()).size() <= 255);
        QString error;
        QVERIFY2(SafeFile::writeWhole(longName, "x", &error), qPrintable(error));
        QCOMPARE(contents(longName), QByteArray("x"));
        QVERIFY(!SafeFile::writeWhole(dir.filePath("no/such/folder/f.csv"), "x", &error));
        QCOMPARE(error, qt_error_string(ENOENT));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safe_file.moc"
