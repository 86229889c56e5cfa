// Choices where the tables' owners leave type, size or key open:
// - Text sizes: Params.Bezeichnung 50 (subject, holiday, school-year and
//   setting names); Personen.Username and Passwort 50, Famname and Vorname 40,
//   Titel 30; Notengruppen.Bezeichnung and KlassInfo.Bezeichnung 50. The
//   student columns take the widths the import shows.
// - Unsigned 16-bit columns (Struktur.Version and Sub, Fehl.JSubID,
//   Notengruppen.JSubID, the Word columns of Termine) are INTEGER, which holds
//   their whole range; signed 16-bit ones are SMALLINT.
// - Schueler.SID is no auto-number (the program gives out MAX+1): a plain
//   INTEGER with a unique index. Schueler2 keeps one row per student: a unique
//   index on SID. Gruppen and Rechte have no key, only indexes.
// - Defaults where a row written without the column would otherwise drop out
//   of the program's queries or weigh nothing: the Gewicht columns 1,
//   KlassInfo.Showing TRUE, Termine.RepeatType and RepeatEndDate 0 ("no
//   repetition", "no end"). Boolean columns are 0 unless written.
// - Klassen.Sort (SMALLINT, like Params.Sort): the class combo boxes read and
//   order by it.
// - SQLite's index names are unique in the whole file, so each carries its
//   table's name; the lookup lists' index keeps the name iSort.

#include "core/uNewDatabase.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "platform/db/ADODB.h"

#include <sqlite3.h>

QStringList MainDatabaseSchema()
{
    return {
        "CREATE TABLE Params (PID AUTOINCREMENT PRIMARY KEY, PTyp SMALLINT, Sort SMALLINT, Bezeichnung TEXT(50), "
        "Flags INTEGER, DT1 DATETIME, DT2 DATETIME, Anmerkung MEMO, Disabled BIT, Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iSort ON Params (PTyp, Sort)",

        "CREATE TABLE Struktur (CID AUTOINCREMENT PRIMARY KEY, Version INTEGER, Sub INTEGER, Command MEMO, "
        "Erledigt BIT)",
        "CREATE TABLE PalmSync (PSID AUTOINCREMENT PRIMARY KEY, Tablename VARCHAR(50), LastSync DateTime, "
        "SyncOK BIT, Info MEMO)",

        "CREATE TABLE Personen (PrID AUTOINCREMENT PRIMARY KEY, Username TEXT(50), Passwort TEXT(50), "
        "Famname TEXT(40), Vorname TEXT(40), Titel TEXT(30), KID INTEGER, IsAdmin BIT)",
        "CREATE INDEX iPersonenUsername ON Personen (Username)",
        "CREATE TABLE Rechte (PrID INTEGER, KID INTEGER, FID INTEGER, Lesen BIT, Schreiben BIT)",
        "CREATE INDEX iRechtePrIDKIDFID ON Rechte (PrID, KID, FID)",

        "CREATE TABLE Klassen (KID AUTOINCREMENT PRIMARY KEY, JID INTEGER, Kurz TEXT(5), Lang TEXT(30), "
        "Gruppe BIT, Flags INTEGER, Sort SMALLINT, Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iKlassenJID ON Klassen (JID)",
        "CREATE TABLE JSub (JSID AUTOINCREMENT PRIMARY KEY, JID INTEGER, JSub SMALLINT, DVon DATETIME, "
        "DBis DATETIME, Gewicht DOUBLE DEFAULT 1)",
        "CREATE INDEX iJSubJID ON JSub (JID, JSub)",

        "CREATE TABLE Schueler (SID INTEGER, KatNr SMALLINT, Famname TEXT(40), Vorname TEXT(40), GebDat DATETIME, "
        "Geschlecht BIT, Zusatz TEXT(40), Strasse TEXT(40), PLZ TEXT(10), Ort TEXT(40), TelNr TEXT(40), "
        "ADR1N TEXT(60), ADR1P TEXT(10), ADR1O TEXT(40), ADR1T1 TEXT(40), ADR1T2 TEXT(40), "
        "ADR2N TEXT(60), ADR2P TEXT(10), ADR2O TEXT(40), ADR2T1 TEXT(40), ADR2T2 TEXT(40), Anmerkung MEMO, "
        "RID INTEGER, MID INTEGER, LID INTEGER, VKID INTEGER, Flags INTEGER, Abgemeldet BIT, KID INTEGER, "
        "ADR1S TEXT(50), ADR2S TEXT(50), ADR1I TEXT(30), ADR2I TEXT(30), Modified DATETIME, PalmID INTEGER)",
        "CREATE UNIQUE INDEX iSchuelerSID ON Schueler (SID)",
        "CREATE TABLE Gruppen (SID INTEGER, KID INTEGER, Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iGruppenSID ON Gruppen (SID)",
        "CREATE INDEX iGruppenKID ON Gruppen (KID, SID)",

        "CREATE TABLE Schueler2 (SID INTEGER, Anmerkung MEMO, Bild IMAGE)",
        "CREATE UNIQUE INDEX iSchueler2SID ON Schueler2 (SID)",
        "CREATE TABLE Fehl (FID AUTOINCREMENT PRIMARY KEY, SID INTEGER, JID INTEGER, JSubID INTEGER, "
        "Datum DATETIME, Entschuldigt BIT, Fehltag BIT, Stunden SMALLINT, Anmerkung MEMO)",
        "CREATE INDEX iFehlSID ON Fehl (SID, Datum)",
        "CREATE TABLE Verbal (VID AUTOINCREMENT PRIMARY KEY, JID INTEGER, SID INTEGER, V1 MEMO, V2 MEMO, V3 MEMO, "
        "V4 MEMO)",
        "CREATE INDEX iVerbalSID ON Verbal (SID, JID)",

        "CREATE TABLE Listentext (Kennung AUTOINCREMENT PRIMARY KEY, KGID INTEGER, JID INTEGER, Flag INTEGER, "
        "Datum DATETIME, Anmerkung MEMO, Listinfo IMAGE, Listinfo2 MEMO, Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iListentextKGID ON Listentext (KGID)",
        "CREATE TABLE Listen (LID AUTOINCREMENT PRIMARY KEY, Kennung INTEGER, SID INTEGER, FlagA INTEGER, "
        "FlagB INTEGER, Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iListenKennung ON Listen (Kennung, SID)",

        "CREATE TABLE Noten  (NID AUTOINCREMENT PRIMARY KEY, SID integer, NGID integer, Flags integer, Wert  REAL,  "
        "Punkte SMALLINT, Teilnoten IMAGE, Anm1 MEMO, Anm2 MEMO, Deleted BIT, Dirty BIT, Handled BIT,   "
        "Archived BIT, ExtID integer, Modified Datetime, PalmID integer ) ",
        "CREATE INDEX iNotenNGIDSID ON Noten (NGID, SID)",
        "CREATE INDEX iNotenSID ON Noten (SID)",
        "CREATE TABLE Notengruppen (NGID AUTOINCREMENT PRIMARY KEY, JID INTEGER, JSubID INTEGER, FID INTEGER, "
        "TypID INTEGER, STypID INTEGER, Gewicht DOUBLE DEFAULT 1, MaxPunkte SMALLINT, Bezeichnung TEXT(50), "
        "NGFlags INTEGER, KeyInfo IMAGE, Anmerkung MEMO, Datum DATETIME, KGID INTEGER, KeyID INTEGER, PrID INTEGER, "
        "PunkteVerteilung IMAGE, Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iNotengruppenKGIDFID ON Notengruppen (KGID, FID)",
        "CREATE INDEX iNotengruppenJIDFID ON Notengruppen (JID, FID)",
        "CREATE TABLE KlassInfo (KIID AUTOINCREMENT PRIMARY KEY, KID INTEGER, FID INTEGER, TypID INTEGER, "
        "Bezeichnung TEXT(50), Gewicht DOUBLE DEFAULT 1, Flags INTEGER, Showing BIT DEFAULT TRUE, "
        "Modified DATETIME, PalmID INTEGER)",
        "CREATE INDEX iKlassInfoKIDFID ON KlassInfo (KID, FID, TypID)",
        "CREATE TABLE Schluessel (KeyID AUTOINCREMENT PRIMARY KEY, KeyInfo IMAGE)",

        "CREATE TABLE Termine (TID AUTOINCREMENT PRIMARY KEY, Beginn DATETIME, Ende DATETIME, KID INTEGER, "
        "FID INTEGER, Description MEMO, Notes MEMO, Flags INTEGER, Reserved INTEGER, AlarmAdvanceTime INTEGER, "
        "AlarmAdvanceUnit INTEGER, RepeatType INTEGER DEFAULT 0, Reserved2 INTEGER, RepeatEndDate DATETIME DEFAULT 0, "
        "RepeatFreq INTEGER, RepeatOn INTEGER, RepeatStartWeek INTEGER, Reserved3 INTEGER, NumOfExceptions SMALLINT, "
        "Exception IMAGE, ExtID INTEGER, Archived BIT, Deleted BIT, Dirty BIT, Busy BIT, Secret BIT, Handled BIT, "
        "NoTime BIT, Stpl BIT, StplID INTEGER, StdNr INTEGER, Modified DATETIME)",
        "CREATE INDEX iTermineBeginn ON Termine (Beginn)",
        "CREATE INDEX iTermineEnde ON Termine (Ende)",
        "CREATE INDEX iTermineModified ON Termine (Modified)",
        "CREATE INDEX iTermineKIDFID ON Termine (KID, FID)",
        "CREATE INDEX iTermineStplID ON Termine (StplID)",

        "CREATE TABLE Themen (ThID AUTOINCREMENT PRIMARY KEY, Titel TEXT(127), Abstract MEMO, FID INTEGER, "
        "Stufe INTEGER, Flags INTEGER)",
        "CREATE INDEX iThemenFID ON Themen (FID)",
        "CREATE TABLE Dokumente (DocID AUTOINCREMENT PRIMARY KEY, ThID INTEGER, R INTEGER, Inhalt MEMO, DTID INTEGER, "
        "Quellen MEMO, Medien MEMO, Punkte MEMO, Verlauf MEMO, Flags INTEGER)",
        "CREATE INDEX iDokumenteThID ON Dokumente (ThID, R)",
        "CREATE TABLE UPL (UID AUTOINCREMENT PRIMARY KEY, DocID INTEGER, TID INTEGER, Flags INTEGER, R INTEGER)",
        "CREATE INDEX iUPLTID ON UPL (TID, R)",
        "CREATE INDEX iUPLDocID ON UPL (DocID)",
        "CREATE TABLE DocTypes (DTID AUTOINCREMENT PRIMARY KEY, Beschreibung TEXT(63))",
    };
}

QStringList MainDatabaseSeedRows()
{
    return {
        "INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('Admin', '', 0, TRUE)",
        // Marks the grade table as rebuilt without its relation, as the schema
        // upgrade does once for older files.
        "INSERT INTO Params (PTyp, Sort, Bezeichnung, Flags, DT1, DT2, Anmerkung, Disabled) "
        "VALUES (100, 100, 'Info', 0, Now(), Now(), 'Noten: Beziehung gelöscht', TRUE)",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (1, 'Text')",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (2, 'Textdatei')",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (3, 'RTF-Dokument')",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (4, 'Datei')",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (5, 'Bild')",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (6, 'Internetadresse')",
        "INSERT INTO DocTypes (DTID, Beschreibung) VALUES (7, 'Multimedia')",
    };
}

QStringList OutlookDatabaseSchema()
{
    return {
        "CREATE TABLE OT (OID AUTOINCREMENT PRIMARY KEY, TID integer, EntryID VARCHAR(50), O2T BIT, T2O BIT, "
        "Konflikt BIT, Handled BIT)",
    };
}

void EnsureStudentCascade(TADOConnection& connection)
{
    // SQLite's own catalogue and trigger syntax: run as they are, not as Jet SQL.
    sqlite3_stmt* probe = nullptr;
    sqlite3_prepare_v2(connection.Handle(),
                       "SELECT 1 FROM sqlite_master WHERE type='trigger' AND name='trSchuelerDelete'", -1, &probe,
                       nullptr);
    const bool exists = probe && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (exists)
        return;
    char* error = nullptr;
    const int rc = sqlite3_exec(connection.Handle(),
                                "CREATE TRIGGER trSchuelerDelete AFTER DELETE ON Schueler BEGIN "
                                "DELETE FROM Gruppen WHERE SID=OLD.SID; "
                                "DELETE FROM Noten WHERE SID=OLD.SID; "
                                "DELETE FROM Schueler2 WHERE SID=OLD.SID; "
                                "DELETE FROM Fehl WHERE SID=OLD.SID; "
                                "DELETE FROM Verbal WHERE SID=OLD.SID; "
                                "DELETE FROM Listen WHERE SID=OLD.SID; "
                                "END",
                                nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw EDatabaseError(message, "CREATE TRIGGER trSchuelerDelete", rc);
    }
}

namespace {

// Statements in SQLite's own syntax (IF EXISTS, an index on an expression):
// run as they are, not through the Jet translation.
void execNative(TADOConnection& connection, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements) {
        char* error = nullptr;
        const int rc = sqlite3_exec(connection.Handle(), sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            throw EDatabaseError(message, sql, rc);
        }
    }
}

}  // namespace

void EnsureTermineIndexes(TADOConnection& connection)
{
    execNative(connection, {"CREATE INDEX IF NOT EXISTS iTermineTypBeginn ON Termine (RepeatType, Beginn)",
                            "CREATE INDEX IF NOT EXISTS iTermineTypDauer ON Termine (RepeatType, Ende-Beginn)"});
}

bool EnsureNotenIndexes(TADOConnection& connection)
{
    auto hasIndex = [&](const char* name) {
        sqlite3_stmt* probe = nullptr;
        sqlite3_prepare_v2(connection.Handle(), "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1", -1,
                           &probe, nullptr);
        sqlite3_bind_text(probe, 1, name, -1, SQLITE_STATIC);
        const bool exists = probe && sqlite3_step(probe) == SQLITE_ROW;
        sqlite3_finalize(probe);
        return exists;
    };
    if (hasIndex("iNotenNGIDSID") && hasIndex("iNotengruppenJIDFID") && !hasIndex("iNotenNGID") &&
        !hasIndex("iNotengruppenJID"))
        return false;
    // Each replaces the index on its first column alone, which it serves as well.
    execNative(connection,
               {"CREATE INDEX IF NOT EXISTS iNotenNGIDSID ON Noten (NGID, SID)", "DROP INDEX IF EXISTS iNotenNGID",
                "CREATE INDEX IF NOT EXISTS iNotengruppenJIDFID ON Notengruppen (JID, FID)",
                "DROP INDEX IF EXISTS iNotengruppenJID"});
    return true;
}

void CreateNewDatabase(const QString& folder)
{
    QString dir = folder;
    AddBackslash(dir);
    const QString main = dir + "Quilmar4.mdb";
    const QString outlook = dir + "RA4Outlk.mdb";
    // A file whose name differs only in case is the folder's database too.
    if (FindFileIgnoringCase(dir, "Quilmar4.mdb").isEmpty())
        CreateDatabaseFile(main, kDatabasePassword, [](TADOConnection& conn) {
            for (const QString& sql : MainDatabaseSchema() + MainDatabaseSeedRows())
                conn.Execute(sql);
            EnsureStudentCascade(conn);
            EnsureTermineIndexes(conn);
        });
    if (FindFileIgnoringCase(dir, "RA4Outlk.mdb").isEmpty())
        CreateDatabaseFile(outlook, kDatabasePassword, [](TADOConnection& conn) {
            for (const QString& sql : OutlookDatabaseSchema())
                conn.Execute(sql);
        });
}
