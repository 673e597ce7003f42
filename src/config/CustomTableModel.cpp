/*
 * Wraps the relational model's row writes so that the optional rowProblem check runs before each
 * insert and update, and each successful insert, update or delete emits stored(). flags() removes
 * editability from read_only columns except while programWrite is set.
 */
#include "config/CustomTableModel.h"

namespace orvanta {

CustomTableModel::CustomTableModel(const QSqlDatabase &db, QSet<int> readOnly)
    : QSqlRelationalTableModel(nullptr, db), read_only(std::move(readOnly)) {}

Qt::ItemFlags CustomTableModel::flags(const QModelIndex &index) const {
    // Returning only enabled and selectable drops Qt::ItemIsEditable, so views open no editor in
    // these columns; invalid indexes and program writes get the base flags.
    if (index.isValid() && !programWrite && read_only.contains(index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QSqlRelationalTableModel::flags(index);
}

bool CustomTableModel::insertRowIntoTable(const QSqlRecord &values) {
    if (rowProblem && !rowProblem(values).isEmpty()) return false;
    const bool ok = QSqlRelationalTableModel::insertRowIntoTable(values);
    if (ok) emit stored();
    return ok;
}

bool CustomTableModel::updateRowInTable(int row, const QSqlRecord &values) {
    // `values` holds the changed fields only: the row as it would be stored.
    if (rowProblem && !rowProblem(record(row)).isEmpty()) return false;
    const bool ok = QSqlRelationalTableModel::updateRowInTable(row, values);
    if (ok) emit stored();
    return ok;
}

bool CustomTableModel::deleteRowFromTable(int row) {
    const bool ok = QSqlRelationalTableModel::deleteRowFromTable(row);
    if (ok) emit stored();
    return ok;
}

}  // namespace orvanta
