// A store's tables as an operator reads them: each row of a statement on the
// SQLite file, each value as text ("NULL" for none).
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace support {

using Rows = std::vector<QStringList>;

inline Rows rowsOf(const QString& file, const char* statement) {
    const QString connection = QStringLiteral("store-rows");
    Rows rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QString::fromLatin1(statement)))
            ADD_FAILURE() << file.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace support
