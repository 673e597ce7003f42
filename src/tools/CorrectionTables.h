#pragma once
// The instrument's level-correction tables: reads every mode's table into the
// display table tsa_table (and, when save_box is checked, into the stored
// table `correction`), filters the stored table by mode, and uploads the
// stored entries to the instrument one by one, checking each answer.
//
// Threads: GUI thread only. Reading and uploading talk to the serial port
// directly and refuse while the measurement worker runs. Serial errors are
// caught here and reported; the application keeps running.
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QWidget;

namespace orvanta {

class Analyser;
class ModelView;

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

    // Looks the controls up by name in the dialog; throws MissingControl.
    static CorrectionWidgets find(QWidget *offset);
};

class CorrectionTables : public QObject {
    Q_OBJECT
public:
    // correction: the stored table; correctiontext: the mode names (combo rows
    // of type "correction"), in their row order. Neither is owned.
    CorrectionTables(Analyser &tinySA, const CorrectionWidgets &widgets, ModelView &correction,
                     ModelView &correctiontext, QObject *parent = nullptr);

    // Menu action actionCorrection: progress to 0, show the dialog.
    void correction_window();
    // filter_box checked: the stored table lists only the rows of the mode in
    // correction_mode (a quoted literal); otherwise all rows.
    void correction_filter();
    // Reads the table of every mode into tsa_table (200 rows) and, when
    // save_box is checked and the over-write question (asked only when the
    // model holds rows) is answered Ok, replaces the listed rows by them.
    void read_tables();
    // Sends every row the model holds (under the mode filter) as a correction
    // command and checks the exact answer; progress follows the confirmed rows;
    // a failure is logged per row and reported once at the end.
    void upload_correction();

    // Active wiring: correction_mode text change, filter_box state change,
    // read_button and upload_button clicks; then applies the filter once for
    // the (restored) state of filter_box.
    void connectActive();
    // Passive wiring: export_button and import_button run the CSV export and
    // import of the stored table with a file chooser (when the buttons are set).
    void connectPassive();

    const CorrectionWidgets &widgets() const { return w_; }

private:
    void reportSerialError();

    Analyser &tinySA_;
    CorrectionWidgets w_;
    ModelView &correction_;
    ModelView &correctiontext_;
};

}  // namespace orvanta
