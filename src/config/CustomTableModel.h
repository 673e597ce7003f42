#pragma once
#include <QSet>
#include <QSqlRelationalTableModel>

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

    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

}  // namespace orvanta
