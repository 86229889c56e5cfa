// Backup and restore of the database file. A failure or a crash at any point
// leaves the target as it was or wholly replaced.

#include "core/uDmMain.h"

#include "core/uSettings.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

QString connectionTo(const QString& path)
{
    return "Data Source=" + path + ";Jet OLEDB:Database Password=" + kDatabasePassword;
}

// Answers whether path opens as a database of the program.
bool opensAsOurs(const QString& path, QString& error)
{
    TADOConnection probe;
    probe.SetConnectionString(connectionTo(path));
    try {
        probe.Open();
        QStringList tables;
        probe.GetTableNames(tables);
        probe.Close();
        if (!tables.contains("Params") || !tables.contains("Schueler")) {
            error = "Die Datei enthält keine Quilmar Datenbank.";
            return false;
        }
        return true;
    } catch (const EDatabaseError& e) {
        error = e.Message;
        return false;
    }
}

// Two names of one file (also through a link).
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies the database open on source to target through a checked temporary
// file beside target, which then replaces target in one step.
bool copyChecked(sqlite3* source, const QString& target, QString& error)
{
    if (QFileInfo(target).isDir()) {
        error = "Das Ziel ist ein Ordner.";
        return false;
    }
    try {
        CopyDatabaseFile(source, target, [&](const QString& copy) {
            if (!opensAsOurs(copy, error))
                throw EDatabaseError(error);
        });
        return true;
    } catch (const EDatabaseError& e) {
        error = e.Message;
        return false;
    }
}

// Runs copy with the database at path open on a connection of its own.
template <class Fn>
bool withOpenFile(const QString& path, QString& error, Fn&& copy)
{
    TADOConnection conn;
    conn.SetConnectionString(connectionTo(path));
    try {
        conn.Open();
    } catch (const EDatabaseError& e) {
        error = e.Message;
        return false;
    }
    return copy(conn.Handle());
}

// The file the main connection was pointed at; before any was found, the
// database file of the data folder.
QString databaseFile(const TADOConnection& conn)
{
    const QString source = conn.DataSource();
    return QFileInfo(source).isAbsolute() ? source : DataPath + DBFileName;
}

}  // namespace

bool TdmMain::BackupDatabase(const QString& target, QString& error)
{
    const QString source = databaseFile(ADOConn);
    // Copying the file over itself would swap the open database for a copy.
    if (sameFile(source, target)) {
        error = "Die Sicherung kann die Datenbank nicht selbst ersetzen.";
        return false;
    }
    // A backup into a folder the start does not clean, broken off, left its
    // copy there.
    RemoveTemporaryDatabaseFiles(QFileInfo(target).absolutePath());
    if (ADOConn.Connected())
        return copyChecked(ADOConn.Handle(), target, error);
    return withOpenFile(source, error, [&](sqlite3* db) { return copyChecked(db, target, error); });
}

// The database is overwritten through SQLite, in one transaction of its own
// file: a crash half-way leaves its journal, with which the next start takes
// the old content back. Only a file SQLite cannot write into (a damaged
// one) is replaced as a whole.
bool TdmMain::RestoreDatabase(const QString& source, QString& error)
{
    if (!opensAsOurs(source, error))
        return false;
    const QString target = databaseFile(ADOConn);
    if (sameFile(source, target))
        return true;
    return withOpenFile(source, error, [&](sqlite3* db) {
        try {
            if (CopyIntoDatabase(db, target))
                return true;
        } catch (const EDatabaseError& e) {
            error = e.Message;
            return false;
        }
        return copyChecked(db, target, error);
    });
}
