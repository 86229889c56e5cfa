// Jet statements of any shape: the translation must end (with SQLite SQL or
// the nesting message) and the translated SQL, run against a small school
// schema with the Jet functions, must never harm the process.

#include "platform/db/ADODB.h"
#include "platform/db/JetSql.h"

#include <QString>
#include <cstdint>
#include <sqlite3.h>

namespace {

// Work allowed per statement, in SQLite's virtual machine steps.
constexpr int kProgressSteps = 100000;
// SQLite calls the progress handler every 100 steps, so tooLong is called 1,000 times per 100,000
// steps.
constexpr int kStepsPerCheck = 100;

// Returns nonzero on the 1,001st call, and the nonzero value makes SQLite interrupt the running
// statement.
int tooLong(void* counter) { return ++*static_cast<int*>(counter) > kProgressSteps / kStepsPerCheck; }

// Nothing but the one in-memory database: no other file, no settings.
int authorize(void*, int action, const char*, const char*, const char*, const char*)
{
    // A denied action makes sqlite3_prepare_v2 fail, which ends run for the rest of that input.
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT: return SQLITE_DENY;
    default: return SQLITE_OK;
    }
}

sqlite3* openSchool()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    RegisterJetExtensions(db);
    // Caps each string or blob at 100,000 bytes, and with zero attached databases an ATTACH fails
    // even before the authorizer.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 100000);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // The schema and rows are written in Jet (#…# dates, TRUE/FALSE, Jet types) and go through the
    // same TranslateJetSql that is fuzzed. Errors are ignored, so a statement that fails to
    // translate or run just leaves its table or row out.
    for (const char* jet : {
             "CREATE TABLE Schueler (SID AUTOINCREMENT PRIMARY KEY, KatNr SMALLINT, Famname TEXT(40), "
             "Vorname TEXT(40), GebDat DATETIME, Abgemeldet BIT, KID integer, Foto IMAGE, Notiz MEMO)",
             "CREATE TABLE Params (PID AUTOINCREMENT PRIMARY KEY, PTyp SMALLINT, Sort SMALLINT, Bezeichnung TEXT(50), "
             "Flags integer, DT1 DATETIME, DT2 DATETIME, Anmerkung MEMO, Disabled BIT)",
             "CREATE TABLE Fehl (FID AUTOINCREMENT PRIMARY KEY, SID integer, JID integer, JSubID integer, "
             "Datum DATETIME, Entschuldigt BIT, Fehltag BIT, Stunden SMALLINT, Anmerkung MEMO)",
             "INSERT INTO Schueler (KatNr, Famname, Vorname, GebDat, Abgemeldet, KID) "
             "VALUES (1, 'Müller', 'Anna', #03/15/2001#, FALSE, 1)",
             "INSERT INTO Schueler (KatNr, Famname, GebDat, Abgemeldet) VALUES (2, 'Özdemir', '29.12.1899 06:00', "
             "TRUE)",
             "INSERT INTO Params (PTyp, Sort, Bezeichnung, Flags, DT1) VALUES (1, 1, '2009/10', 3, 40178.5)",
             "INSERT INTO Fehl (SID, JID, JSubID, Datum, Entschuldigt, Fehltag, Stunden) "
             "VALUES (1, 1, 1, #10/05/2009#, FALSE, TRUE, 5)",
         }) {
        const QByteArray sql = TranslateJetSql(QString::fromUtf8(jet)).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    // Set only after the setup, so the authorizer restricts only the fuzzed statements.
    sqlite3_set_authorizer(db, authorize, nullptr);
    return db;
}

void run(sqlite3* db, const QByteArray& sql)
{
    const char* tail = sql.constData();
    const char* end = tail + sql.size();
    // Walks one statement after another: prepare moves tail past the statement it read, and the
    // loop stops at the end or at a NUL byte.
    while (tail && tail < end && *tail) {
        sqlite3_stmt* stmt = nullptr;
        int checks = 0;
        // A fresh counter for every statement gives each one its own 100,000-step budget.
        sqlite3_progress_handler(db, kStepsPerCheck, tooLong, &checks);
        if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &stmt, &tail) != SQLITE_OK)
            return;
        // A null statement with SQLITE_OK comes from text holding only blanks or comments. Tail
        // has already moved past it.
        if (!stmt)
            continue;
        // At most 50 rows, each column read as text so that every value goes through a conversion.
        for (int rows = 0; rows < 50 && sqlite3_step(stmt) == SQLITE_ROW; ++rows)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                sqlite3_column_text(stmt, c);
        sqlite3_finalize(stmt);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept across inputs; on every 1,000th call (1,000, 2,000, …) it is closed and built again.
    static sqlite3* db = openSchool();
    static int uses = 0;
    if (++uses % 1000 == 0) {  // a fresh school now and then, whatever the statements changed
        sqlite3_close(db);
        db = openSchool();
    }
    const QString jet = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString sql;
    try {
        // Only EDatabaseError from the translation ends the input quietly; any other exception
        // leaves this function.
        sql = TranslateJetSql(jet);
    } catch (const EDatabaseError&) {
        return 0;
    }
    run(db, sql.toUtf8());
    return 0;
}
