#pragma once
// A private copy of the seed configuration database on its own connection.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include "TestSupport.h"

namespace orvanta::test {

inline QString seedDatabase() { return resourceDir() + QStringLiteral("/Kelvoprefs.db"); }

// One value of a query (first row, first column); invalid when none.
inline QVariant scalar(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) return QVariant();
    return q.value(0);
}

inline bool exec(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    return q.exec(sql);
}

class TestDb {
public:
    explicit TestDb(const QString &connection) : con(connection) {
        path = dir.filePath(QStringLiteral("Kelvoprefs.db"));
        ok = QFile::copy(seedDatabase(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), con);
        db.setDatabaseName(path);
        ok = ok && db.open();
    }
    ~TestDb() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(con);
    }
    QTemporaryDir dir;
    QString con;
    QString path;
    QSqlDatabase db;
    bool ok = false;
};

}  // namespace orvanta::test
