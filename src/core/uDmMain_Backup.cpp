// Backup and restore of the database file. Both copy into a temporary file
// beside the target, check that it opens as a database of the program and
// only then put it in the target's place in one step, so a failure leaves
// the target as it was.

#include "core/uDmMain.h"
#include "core/uSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <cstdio>
#include <sys/stat.h>

namespace {

QString connectionTo(const QString& path)
{
    return "Data Source=" + path + ";Jet OLEDB:Database Password=" + kDatabasePassword;
}

// Copies a database with SQLite's online backup, so the copy is consistent
// even while the program has the file open.
bool copyDatabase(sqlite3* source, const QString& target, QString& error)
{
    QFile::remove(target);
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        QFile::remove(target);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    int rc = SQLITE_ERROR;
    if (backup) {
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    if (rc != SQLITE_DONE)
        error = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_DONE)
        QFile::remove(target);
    return rc == SQLITE_DONE;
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
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies the database open on source to target through a checked temporary
// file beside target; rename() then replaces target in one step.
bool copyChecked(sqlite3* source, const QString& target, QString& error)
{
    if (QFileInfo(target).isDir()) {
        error = "Das Ziel ist ein Ordner.";
        return false;
    }
    QString temp;
    {
        QTemporaryFile file(target + ".XXXXXX");
        file.setAutoRemove(false);
        if (!file.open()) {
            error = file.errorString();
            return false;
        }
        temp = file.fileName();
    }
    if (!copyDatabase(source, temp, error))
        return false;
    if (!opensAsOurs(temp, error)) {
        QFile::remove(temp);
        return false;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        error = "Die Datei konnte nicht ersetzt werden.";
        QFile::remove(temp);
        return false;
    }
    return true;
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
    if (ADOConn.Connected())
        return copyChecked(ADOConn.Handle(), target, error);
    return withOpenFile(source, error, [&](sqlite3* db) { return copyChecked(db, target, error); });
}

bool TdmMain::RestoreDatabase(const QString& source, QString& error)
{
    if (!opensAsOurs(source, error))
        return false;
    const QString target = databaseFile(ADOConn);
    return withOpenFile(source, error, [&](sqlite3* db) { return copyChecked(db, target, error); });
}
