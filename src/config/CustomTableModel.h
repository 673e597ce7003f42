#pragma once
#include <QSet>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <functional>

namespace orvanta {

// A relational table model whose `read_only` columns views may select but
// never edit. Created without parent; owned by its ModelView.
class CustomTableModel : public QSqlRelationalTableModel {
    Q_OBJECT
public:
    CustomTableModel(const QSqlDatabase &db, QSet<int> readOnly);

    QSet<int> read_only;
    // True while the program itself writes rows (insertData, CSV import):
    // read-only columns bind views, not the application.
    bool programWrite = false;

    // Why a row cannot be stored (a user's text), or an empty string when
    // it can. Every insert and update of the model is checked with it,
    // whatever asks for the write (a store of the user's row, the view's
    // submit when the current row changes, a program write): a refused row
    // stays in the model, unstored. Unset: every row can be stored.
    std::function<QString(const QSqlRecord &row)> rowProblem;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Announces rows written to the table other than through this model's
    // own row operations (a bulk import), as the row operations do.
    void notifyStored() { emit stored(); }

signals:
    // A row was inserted, changed or removed in the database through this
    // model. Emitted once per row while a write may still be inside its
    // transaction: receivers that read the table again should do so later
    // (a queued connection), after the write has finished.
    void stored();

protected:
    bool insertRowIntoTable(const QSqlRecord &values) override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;
    bool deleteRowFromTable(int row) override;
};

}  // namespace orvanta
