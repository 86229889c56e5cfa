#pragma once
// A raw SQLite connection with the Jet extensions, for tests that check what
// translated statements do without the dataset layer.

#include "platform/db/JetSql.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <ostream>
#include <sqlite3.h>

// Readable failure messages for the values these tests compare.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << (v.isValid() ? v.toString().toStdString() + " (" + v.typeName() + ")" : std::string("NULL"));
}

class JetTestDb {
public:
    explicit JetTestDb(const QString& path = QStringLiteral(":memory:"))
    {
        sqlite3_open(path.toUtf8().constData(), &db_);
        RegisterJetExtensions(db_);
    }
    ~JetTestDb() { sqlite3_close(db_); }
    JetTestDb(const JetTestDb&) = delete;
    JetTestDb& operator=(const JetTestDb&) = delete;

    sqlite3* handle() const { return db_; }

    // Runs every statement of an SQLite text; returns SQLite's message of the
    // first failure, empty when all ran. The rows of the last statement are kept.
    QString runSqlite(const QString& sql)
    {
        rows_.clear();
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = utf8.constData();
        while (tail && *tail) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db_, tail, -1, &stmt, &tail) != SQLITE_OK)
                return QString::fromUtf8(sqlite3_errmsg(db_));
            if (!stmt)
                continue;
            rows_.clear();
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                rows_.append(row(stmt));
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE)
                return QString::fromUtf8(sqlite3_errmsg(db_));
        }
        return {};
    }

    // Translates a Jet statement and runs it.
    QString exec(const QString& jetSql) { return runSqlite(TranslateJetSql(jetSql)); }

    QList<QVariantList> rows(const QString& jetSql)
    {
        lastError_ = exec(jetSql);
        return rows_;
    }

    // The first column of the first row, invalid when there is none.
    QVariant value(const QString& jetSql)
    {
        const auto r = rows(jetSql);
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }

    // The first column of every row.
    QVariantList column(const QString& jetSql)
    {
        QVariantList out;
        for (const QVariantList& r : rows(jetSql))
            out << r.value(0);
        return out;
    }

    const QString& lastError() const { return lastError_; }

private:
    static QVariantList row(sqlite3_stmt* stmt)
    {
        QVariantList out;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: out << QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i)); break;
            case SQLITE_FLOAT: out << sqlite3_column_double(stmt, i); break;
            case SQLITE_NULL: out << QVariant(); break;
            case SQLITE_BLOB:
                out << QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                  sqlite3_column_bytes(stmt, i));
                break;
            default: out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            }
        }
        return out;
    }

    sqlite3* db_ = nullptr;
    QList<QVariantList> rows_;
    QString lastError_;
};
