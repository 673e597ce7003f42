#pragma once
// The instrument's level-correction tables: reads every table of the
// connected model into the display table tsa_table (and, when save_box is
// checked, into the stored table `correction`), filters the stored table by
// mode, and uploads the stored entries to the instrument one by one, checking
// each answer.
//
// Each model has its own tables (the Ultra 12 of 20 entries, the basic model
// "low high out" of 10): reading, showing and uploading follow the model
// identified; correction_mode lists its tables. Reading and uploading run as
// a PortJob on the thread pool, so the window answers meanwhile; both end with
// a summary in correctionInfo and the status bar, and a pop-up when something
// failed.
//
// Threads: GUI thread, apart from the job's exchanges. No exception leaves an
// operation.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "tools/PortJob.h"
#include "link/ShellExchange.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QThreadPool;
class QWidget;

namespace orvanta {

class InstrumentLink;
struct RunState;
class ModelView;
struct CorrectionEntry;

// Controls of the dialog offset (not owned; they live for the whole run).
struct CorrectionWidgets {
    QWidget *dialog = nullptr;  // offset: pop-ups are shown on it
    QTableWidget *tsa_table = nullptr;
    QTableView *c_table = nullptr;
    QComboBox *correction_mode = nullptr;
    QCheckBox *filter_box = nullptr;
    QCheckBox *save_box = nullptr;
    QPushButton *read_button = nullptr;
    QPushButton *upload_button = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *export_button = nullptr;  // may be null (passive wiring only)
    QPushButton *import_button = nullptr;  // may be null (passive wiring only)
    QLabel *correctionInfo = nullptr;      // may be null

    // Looks the controls up by name in the dialog; throws MissingControl.
    static CorrectionWidgets find(QWidget *offset);
};

class CorrectionTables : public QObject {
    Q_OBJECT
public:
    // Bounds of one reply: a table listing is about 1 kB.
    static constexpr int kMaxReplyBytes = 16 * 1024;
    // Consecutive unanswered exchanges after which a reading or upload stops.
    static constexpr int kMaxSilentExchanges = 3;

    // correction: the stored table; correctiontext: the mode names of the
    // configuration (the list before a model is identified). Neither is
    // owned. pool: where the exchanges run (null: the global pool).
    CorrectionTables(InstrumentLink &link, RunState &state, const CorrectionWidgets &widgets, ModelView &correction,
                     ModelView &correctiontext, QThreadPool *pool = nullptr, QObject *parent = nullptr);

    // What the user should see in the status bar. Unset: log only.
    std::function<void(const QString &text)> report;
    // Wait for one reply (s); tests shorten it.
    double replySeconds = 2.0;

    // Menu action actionCorrection: progress to 0, show the dialog.
    void correction_window();
    // filter_box checked: the stored table lists only the rows of the mode in
    // correction_mode (a quoted literal); otherwise all rows.
    void correction_filter();
    // Reads the table of every mode of the model into tsa_table and, when
    // save_box is checked and the over-write question (asked only when the
    // model holds rows) is answered Ok, replaces the listed rows by them.
    void read_tables();
    // Asks, then sends every row the model holds (under the mode filter) that
    // belongs to the instrument's tables as a correction command and checks
    // each answer; progress follows the rows; failures are logged per row and
    // reported once at the end with the count of entries updated.
    void upload_correction();
    bool busy() const { return job_.busy(); }

    // The tables of the instrument connected (the Ultra's while no model is
    // known), and their entries per table.
    QStringList modes() const;
    int entriesPerTable() const;
    // correction_mode lists modes() (keeping its text where it can).
    void showModes();

    // Active wiring: correction_mode text change, filter_box state change,
    // read_button and upload_button clicks; then applies the filter once for
    // the (restored) state of filter_box.
    void connectActive();
    // Passive wiring: export_button and import_button run the CSV export and
    // import of the stored table with a file chooser (when the buttons are set).
    void connectPassive();

    const CorrectionWidgets &widgets() const { return w_; }

private:
    bool portUsable(const QString &scanRunningText);
    void tell(const QString &text);
    void setBusy(bool busy);
    void reportSerialError();
    void guarded(const char *what, const std::function<void()> &body);

    InstrumentLink &link_;
    RunState &state_;
    CorrectionWidgets w_;
    ModelView &correction_;
    ModelView &correctiontext_;
    PortJob job_;
    bool wired_ = false;  // connectActive has run: the filter follows the controls
};

}  // namespace orvanta
