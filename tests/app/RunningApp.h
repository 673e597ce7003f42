#pragma once
// The whole application started in process, with no instrument, over a fresh
// temporary home, for driving its windows the way a user does.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "app/Application.h"
#include "base/Windows.h"

namespace orvanta::test {

// Ends a case whose modal window waits for an answer that never comes (an
// answer that missed, a question of another kind than the one the test
// expects): once the same modal window has been up for `limitMs`, the case
// fails naming the window and its text, and the window is rejected so that
// the call that opened it returns. Without it such a case would wait for the
// test runner's time-out. Checks every 100 ms, in any event loop, while alive.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int limitMs = 30000) : limitMs_(limitMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        timer_.start(100);
    }

    // "QMessageBox "title": text" for the report.
    static QString describe(QWidget *w) {
        QString text;
        if (auto *box = qobject_cast<QMessageBox *>(w)) text = box->text();
        else if (auto *input = qobject_cast<QInputDialog *>(w)) text = input->labelText();
        else if (auto *file = qobject_cast<QFileDialog *>(w)) text = file->directory().absolutePath();
        else
            for (QLabel *l : w->findChildren<QLabel *>())
                if (l->isVisible() && !l->text().isEmpty()) text += (text.isEmpty() ? "" : " / ") + l->text();
        return QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(w->metaObject()->className()), w->windowTitle(), text);
    }

private:
    void check() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            seen_ = nullptr;
            return;
        }
        if (modal != seen_) {
            seen_ = modal;
            since_.start();
            return;
        }
        if (since_.elapsed() < limitMs_) return;
        seen_ = nullptr;
        const QString what = describe(modal);
        if (auto *d = qobject_cast<QDialog *>(modal)) {
            d->reject();
            if (d->isVisible()) d->done(QDialog::Rejected);
        } else {
            modal->close();
        }
        QTest::qFail(qPrintable(QStringLiteral("a modal window waited %1 s for an answer and was closed: %2")
                                    .arg(limitMs_ / 1000)
                                    .arg(what)),
                     __FILE__, __LINE__);
    }

    int limitMs_;
    QTimer timer_;
    QPointer<QWidget> seen_;
    QElapsedTimer since_;
};

class RunningApp {
public:
    RunningApp() : oldDirs_(qgetenv("XDG_CONFIG_DIRS")) {
        // Every preset line drawn logs a debug line; hundreds per start would
        // use up the test runner's message budget and hide the warnings and
        // failures that follow. Tests read no debug lines.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        qputenv("XDG_CONFIG_DIRS", (home.path() + QStringLiteral("/etc")).toLocal8Bit());
        AppOptions options;
        options.extraPorts = [] { return QList<PortInfo>{}; };
        options.replaceSystemPorts = true;
        app = std::make_unique<Application>(options);
        app->start();
    }
    ~RunningApp() {
        app->shutDown();
        // The windows outlive the application object; take them off the
        // screen so that the next case starts with none.
        for (QWidget *w : QApplication::topLevelWidgets()) w->hide();
        app.reset();
        qputenv("XDG_CONFIG_DIRS", oldDirs_);
    }
    RunningApp(const RunningApp &) = delete;
    RunningApp &operator=(const RunningApp &) = delete;

    QDialog *dialog(const char *name) const {
        return qobject_cast<QDialog *>(app->windows.byName(QString::fromLatin1(name)));
    }
    // The database as the application sees it.
    QVariant scalar(const QString &sql) const {
        QSqlQuery q(app->config);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    TempHome home;  // before the application: it must never see the real home
    PopUpRecorder pops;
    ModalWatchdog watchdog;
    std::unique_ptr<Application> app;

private:
    QByteArray oldDirs_;
};

// Acts on the next modal dialog of class T once it shows (a file or text
// input dialog runs its own event loop, so the test cannot act after the
// call that opens it). Checks every 20 ms while alive. A dialog the answer
// does not close is ended by the RunningApp's ModalWatchdog.
template <class T>
class OnModal {
public:
    explicit OnModal(std::function<void(T *)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            T *d = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || done_) return;
            done_ = true;
            timer_.stop();
            act_(d);
        });
        timer_.start(20);
    }
    bool done() const { return done_; }

private:
    std::function<void(T *)> act_;
    QTimer timer_;
    bool done_ = false;
};

// Chooses `path` in an open file dialog as a user does, by typing it in the
// file name field and accepting. (QFileDialog::selectFile leaves that field
// alone while it has the keyboard focus, which depends on when the window
// system activates the dialog: the accept would then find no file and leave
// the dialog open.)
inline void chooseFile(QFileDialog *d, const QString &path) {
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY2(name, "the file dialog has a file name field");
    name->setText(path);
    static_cast<QDialog *>(d)->accept();  // what the Open/Save button does
    if (d->isVisible()) {
        d->reject();
        QFAIL(qPrintable("the file dialog did not take " + path));
    }
}

}  // namespace orvanta::test
