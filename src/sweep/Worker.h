#pragma once
#include <QRunnable>
#include <QString>
#include <functional>

namespace orvanta {

// A job for the application's thread pool: a name and a function (with its
// arguments bound). Running it logs "{job} thread running", calls the
// function, then logs "{job} thread stopped". The pool deletes it when done.
// Whatever the function throws (out of memory included) stays in the job: it
// is logged as "{job} failed: {error}" and handed, in plain words, to
// onFailure (on the pool thread), so that the owner ends the job's action as
// it ends normally (a run's end, a file not written).
class Worker : public QRunnable {
public:
    using Failure = std::function<void(const QString &error)>;
    Worker(QString job, std::function<void()> fn, Failure onFailure = {});
    void run() override;
    const QString &job() const { return job_; }

private:
    QString job_;
    std::function<void()> fn_;
    Failure onFailure_;
};

}  // namespace orvanta
