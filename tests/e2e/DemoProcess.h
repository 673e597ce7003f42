#pragma once
// Runs orvanta-demo as a child process the way a user starts it from a
// terminal, with a fresh HOME, and reads its log lines from the error stream.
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
        QStringList out = QString::fromUtf8(buffer_).split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        return out;
    }
    // Waits until a log line starting with `prefix` appears.
    bool waitForLine(const QString &prefix, int ms = 15000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const QString &l : lines())
                if (l.startsWith(prefix)) return true;
            if (proc_.state() == QProcess::NotRunning) return false;
            proc_.waitForReadyRead(100);
        }
        return false;
    }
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
    QProcess::ExitStatus exitStatus() const { return proc_.exitStatus(); }
    QString home() const { return home_.path(); }

private:
    QTemporaryDir home_;
    QString transcriptPath_;
    QProcess proc_;
    QByteArray buffer_;
};

}  // namespace orvanta::test
