#pragma once
// Runs orvanta-demo as a child process the way a user starts it from a
// terminal, with a fresh HOME, and reads its log lines from the error stream
// and, with --print-status, the status bar's texts from the output stream.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "TestSupport.h"

namespace orvanta::test {

class DemoProcess {
public:
    explicit DemoProcess(QStringList args) {
        transcriptPath_ = home_.path() + QStringLiteral("/transcript.txt");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/.config"));
        // A site-wide directory of its own: an installed package's copy in
        // /etc/Orvanta would change the start-up's log lines.
        env.insert(QStringLiteral("ORVANTA_SITE_CONFIG_DIR"), home_.path() + QStringLiteral("/etc/Orvanta"));
        // As in a desktop session; otherwise Qt warns about it before our first line.
        QDir(home_.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(home_.path() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path() + QStringLiteral("/run"));
        proc_.setProcessEnvironment(env);
        proc_.setWorkingDirectory(home_.path());
        args << QStringLiteral("--transcript") << transcriptPath_;
        proc_.start(resourceDir() + QStringLiteral("/orvanta-demo"), args);
    }
    ~DemoProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

    // Log lines read so far.
    QStringList lines() {
        buffer_ += proc_.readAllStandardError();
        return split(buffer_);
    }
    // Status texts (--print-status) read so far: "connection: ...", "report: ...".
    QStringList statusLines() {
        out_ += proc_.readAllStandardOutput();
        return split(out_);
    }
    // Waits until a log line starting with `prefix` appears (the count-th one).
    bool waitForLine(const QString &prefix, int ms = 15000, int count = 1) {
        return waitFor([&] { return this->lines(); }, prefix, ms, count);
    }
    // Waits until a status text starting with `prefix` appears (the count-th one).
    bool waitForStatus(const QString &prefix, int ms = 15000, int count = 1) {
        return waitFor([&] { return this->statusLines(); }, prefix, ms, count);
    }
    bool waitForExit(int ms = 15000) { return proc_.waitForFinished(ms); }
    // Sends a signal and waits for the process to end.
    bool terminate(int sig = SIGTERM, int ms = 15000) {
        const qint64 pid = proc_.processId();
        if (pid <= 0) return false;  // not running: never signal a process group
        ::kill(pid_t(pid), sig);
        const bool done = proc_.waitForFinished(ms);
        lines();
        return done;
    }
    QStringList transcript() const {
        QFile f(transcriptPath_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        return out;
    }
    int exitCode() const { return proc_.exitCode(); }
    QByteArray allOutput() {
        statusLines();
        return out_;
    }
    QProcess::ExitStatus exitStatus() const { return proc_.exitStatus(); }
    QString home() const { return home_.path(); }

private:
    static QStringList split(const QByteArray &bytes) {
        QStringList out = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        return out;
    }
    template <typename Read>
    bool waitFor(Read read, const QString &prefix, int ms, int count) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            int seen = 0;
            for (const QString &l : read())
                if (l.startsWith(prefix) && ++seen >= count) return true;
            if (proc_.state() == QProcess::NotRunning) {
                proc_.waitForFinished(0);
                seen = 0;
                for (const QString &l : read())
                    if (l.startsWith(prefix) && ++seen >= count) return true;
                return false;
            }
            proc_.waitForReadyRead(100);
        }
        return false;
    }

    QTemporaryDir home_;
    QString transcriptPath_;
    QProcess proc_;
    QByteArray buffer_;
    QByteArray out_;
};

}  // namespace orvanta::test
