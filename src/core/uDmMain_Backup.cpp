// Backup and restore of the database file.

#include "core/uDmMain.h"
#include "core/uSettings.h"

#include <QFile>
#include <sqlite3.h>
#include <cstdio>

namespace {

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
    probe.SetConnectionString("Data Source=" + path + ";Jet OLEDB:Database Password=" + kDatabasePassword);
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

}  // namespace

bool TdmMain::BackupDatabase(const QString& target, QString& error)
{
    const QString source = DataPath + DBFileName;
    if (ADOConn.Connected())
        return copyDatabase(ADOConn.Handle(), target, error) && opensAsOurs(target, error);
    TADOConnection conn;
    conn.SetConnectionString("Data Source=" + source + ";Jet OLEDB:Database Password=" + kDatabasePassword);
    try {
        conn.Open();
    } catch (const EDatabaseError& e) {
        error = e.Message;
        return false;
    }
    return copyDatabase(conn.Handle(), target, error) && opensAsOurs(target, error);
}

bool TdmMain::RestoreDatabase(const QString& source, QString& error)
{
    const QString target = DataPath + DBFileName;
    const QString temp = target + ".restore";
    if (!opensAsOurs(source, error))
        return false;
    {
        TADOConnection conn;
        conn.SetConnectionString("Data Source=" + source + ";Jet OLEDB:Database Password=" + kDatabasePassword);
        try {
            conn.Open();
        } catch (const EDatabaseError& e) {
            error = e.Message;
            return false;
        }
        if (!copyDatabase(conn.Handle(), temp, error))
            return false;
    }
    if (!opensAsOurs(temp, error)) {
        QFile::remove(temp);
        return false;
    }
    // rename() replaces the old file in one step: there is never a moment
    // without a database.
    if (std::rename(temp.toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0) {
        error = "Die Datei konnte nicht ersetzt werden.";
        QFile::remove(temp);
        return false;
    }
    return true;
}
