#include "config/CustomTableModel.h"

namespace orvanta {

CustomTableModel::CustomTableModel(const QSqlDatabase &db, QSet<int> readOnly)
    : QSqlRelationalTableModel(nullptr, db), read_only(std::move(readOnly)) {}

Qt::ItemFlags CustomTableModel::flags(const QModelIndex &index) const {
    if (index.isValid() && !programWrite && read_only.contains(index.column())) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QSqlRelationalTableModel::flags(index);
}

}  // namespace orvanta
