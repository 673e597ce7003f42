#pragma once
#include <QRunnable>
#include <QString>
#include <functional>

namespace orvanta {

// A job for the application's thread pool: a name and a function (with its
// arguments bound). Running it logs "{job} thread running", calls the
// function, then logs "{job} thread stopped". The pool deletes it when done.
class Worker : public QRunnable {
public:
    Worker(QString job, std::function<void()> fn);
    void run() override;
    const QString &job() const { return job_; }

private:
    QString job_;
    std::function<void()> fn_;
};

}  // namespace orvanta
