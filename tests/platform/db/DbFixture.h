/*
 * Gives each test an empty database file in its own temporary directory, opens it through
 * TADOConnection with a connection string carrying file and password, and creates the school
 * tables by running SQLite SQL straight on the connection's handle. Helpers read values back past
 * the layer, fill in sample rows, collect a column over a dataset, read a file's bytes and print
 * Qt strings in gtest messages.
 */
#pragma once
// A fresh database file per test, opened through the layer, with a small
// school schema written in the SQLite form the translator produces.

#include "platform/db/ADODB.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Used both to create the file and in the connection string, so the two always agree.
inline const QString kTestPassword = QStringLiteral("abcdefghijkl");

inline QString JetConnectionString(const QString& file, const QString& password = kTestPassword)
{
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the path is not
    // taken for a marker.
    return QStringLiteral(
               "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=%1;Mode=Share Deny None;"
               "Extended Properties=\"\";Jet OLEDB:Database Password=%2;Jet OLEDB:Engine Type=5")
        .arg(file, password);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Quilmar4.mdb"));
        CreateDatabaseFile(path, kTestPassword);
        conn.SetConnectionString(JetConnectionString(path));
        conn.Open();
        // Declared type names such as VARCHAR(5), MEMO or BOOLEAN are what the layer types its
        // fields by; Schueler and Gruppen have no key column.
        sqlite(
            "CREATE TABLE Params (PID INTEGER PRIMARY KEY AUTOINCREMENT, PTyp INTEGER, Sort SMALLINT,"
            " Bezeichnung VARCHAR(50), Flags INTEGER, DT1 DATETIME, Anmerkung MEMO,"
            " Disabled BOOLEAN NOT NULL DEFAULT 0);"
            "CREATE TABLE Klassen (KID INTEGER PRIMARY KEY AUTOINCREMENT, JID INTEGER, Kurz VARCHAR(5),"
            " Lang VARCHAR(30), Gruppe BOOLEAN NOT NULL DEFAULT 0);"
            "CREATE TABLE Schueler (SID INTEGER, KatNr SMALLINT, Famname VARCHAR(30), Vorname VARCHAR(30),"
            " GebDat DATETIME, Geschlecht BOOLEAN NOT NULL DEFAULT 0, Abgemeldet BOOLEAN NOT NULL DEFAULT 0,"
            " KID INTEGER);"
            "CREATE TABLE Gruppen (SID INTEGER, KID INTEGER);"
            "CREATE TABLE Noten (NID INTEGER PRIMARY KEY AUTOINCREMENT, SID INTEGER, NGID INTEGER, Wert DOUBLE,"
            " Punkte SMALLINT, Teilnoten BLOB, Anm1 MEMO, Deleted BOOLEAN NOT NULL DEFAULT 0);");
    }

    // Runs SQLite SQL on the open connection, past the layer.
    void sqlite(const char* sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(conn.Handle(), sql, nullptr, nullptr, &error);
        // A failure shows SQLite's message and the SQL; the assertion returns from this helper
        // only.
        ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql;
    }

    // The first column of the first row, as SQLite holds it.
    QVariant scalar(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(conn.Handle(), sql, -1, &stmt, nullptr);
        QVariant v;
        // A failed prepare, no row or a NULL value all leave v invalid, which tests use to check
        // for NULL.
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            switch (sqlite3_column_type(stmt, 0)) {
            // Integers come back as qlonglong, so callers convert with toInt.
            case SQLITE_INTEGER: v = static_cast<qlonglong>(sqlite3_column_int64(stmt, 0)); break;
            case SQLITE_FLOAT: v = sqlite3_column_double(stmt, 0); break;
            case SQLITE_TEXT: v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))); break;
            case SQLITE_BLOB:
                v = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
                break;
            default: break;
            }
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(stmt);
        return v;
    }

    // Two classes, four students: Huber and Maier in 1A (KID 1), Adler in
    // 2B (KID 2), Zach in both; KatNr 1..4.
    void addSchool()
    {
        // Booleans are stored as -1 and 0 and dates as day numbers; Zach has no birth date, and
        // class 3 has no members in Gruppen.
        sqlite(
            "INSERT INTO Klassen (KID, JID, Kurz, Lang, Gruppe) VALUES (1, 15, '1A', 'Erste A', 0),"
            " (2, 15, '2B', 'Zweite B', 0), (3, 15, 'Rel', 'Religion', -1);"
            "INSERT INTO Schueler (SID, KatNr, Famname, Vorname, GebDat, Geschlecht, KID) VALUES"
            " (1, 1, 'Huber', 'Anna', 36526, 0, 1), (2, 2, 'Maier', 'Bernd', 36600.5, -1, 1),"
            " (3, 3, 'Adler', 'Clara', 36700, 0, 2), (4, 4, 'Zach', 'Dora', NULL, 0, 2);"
            "INSERT INTO Gruppen (SID, KID) VALUES (1, 1), (2, 1), (3, 2), (4, 2), (4, 1);");
    }

    // Declared before conn so it is destroyed after it: the connection closes before the directory
    // and its file are removed.
    QTemporaryDir dir;
    QString path;
    TADOConnection conn;
};

// The values of one field over all rows, in cursor order.
inline QStringList Column(TDataSet& ds, const QString& field)
{
    QStringList out;
    ds.First();
    // Starts from First and leaves the cursor at Eof, so callers that need a row must move again.
    while (!ds.Eof()) {
        out << ds.FieldByName(field)->AsString();
        ds.Next();
    }
    return out;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // A missing file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// gtest uses these to show QString and QStringList values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }
