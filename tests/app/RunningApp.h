#pragma once
// The whole application started in process, with no instrument, over a fresh
// temporary home, for driving its windows the way a user does.
#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "app/Application.h"
#include "app/Windows.h"

namespace orvanta::test {

class RunningApp {
public:
    RunningApp() : oldDirs_(qgetenv("XDG_CONFIG_DIRS")) {
        qputenv("XDG_CONFIG_DIRS", (home.path() + QStringLiteral("/etc")).toLocal8Bit());
        AppOptions options;
        options.extraPorts = [] { return QList<PortInfo>{}; };
        options.replaceSystemPorts = true;
        app = std::make_unique<Application>(options);
        app->start();
    }
    ~RunningApp() {
        app->exit_handler();
        // The windows outlive the application object; take them off the
        // screen so that the next case starts with none.
        for (QWidget *w : QApplication::topLevelWidgets()) w->hide();
        app.reset();
        qputenv("XDG_CONFIG_DIRS", oldDirs_);
    }
    RunningApp(const RunningApp &) = delete;
    RunningApp &operator=(const RunningApp &) = delete;

    QDialog *dialog(const char *name) const { return qobject_cast<QDialog *>(app->windows.byName(QString::fromLatin1(name))); }
    // The database as the application sees it.
    QVariant scalar(const QString &sql) const {
        QSqlQuery q(app->config);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    TempHome home;  // before the application: it must never see the real home
    PopUpRecorder pops;
    std::unique_ptr<Application> app;

private:
    QByteArray oldDirs_;
};

// Acts on the next modal dialog of class T once it shows (a file or text
// input dialog runs its own event loop, so the test cannot act after the
// call that opens it). Checks every 20 ms while alive.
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

}  // namespace orvanta::test
