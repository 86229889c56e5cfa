// A new database file: its statements run, its tables have the columns the
// program and the schema upgrade expect, and the program's own statements
// run on it.

#include "core/uNewDatabase.h"
#include "platform/SysUtils.h"
#include "platform/db/JetTestDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class NewDatabaseSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and gtest then skips the test body, so no test runs
        // on a half-built database.
        ASSERT_TRUE(dir.isValid());
        // The database is a new file inside the per-test temporary directory, so every test starts
        // from an empty file and none sees another's rows.
        db = std::make_unique<JetTestDb>(dir.filePath("Quilmar4.mdb"));
        // The schema statements come before the seed rows because the inserts need the tables.
        // exec returns an empty string on success and the error text otherwise, and the failing
        // statement is printed with it. The assertion stops the loop at the first failure, so
        // later statements never run on a broken schema.
        for (const QString& sql : MainDatabaseSchema() + MainDatabaseSeedRows())
            ASSERT_EQ(db->exec(sql), QString()) << sql.toStdString();
    }

    QStringList columns(const QString& table)
    {
        QStringList out;
        // The table name is pasted into the SQL with arg(), so it must be a plain identifier
        // without quotes.
        for (const QVariantList& r :
             db->rows(QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table)))
            out << r[0].toString() + u' ' + r[1].toString();
        return out;
    }

    // dir is declared before db, so db is destroyed first and the database file is closed before
    // the directory and its files are removed.
    QTemporaryDir dir;
    std::unique_ptr<JetTestDb> db;
};

// Checks each expected table column by column and in order, then checks that the database holds
// exactly these tables and no others.
TEST_F(NewDatabaseSchemaTest, EveryTableHasItsColumnsWithTheContractTypes)
{
    // The two trailing columns shared by several tables. QStringList + appends them at the end,
    // and the list comparison is order-sensitive, so they must stay the last two columns of those
    // tables.
    const QStringList sync = {"Modified DATETIME", "PalmID INTEGER"};
    const QList<std::pair<QString, QStringList>> expected = {
        {"Params",
         QStringList{"PID INTEGER", "PTyp SMALLINT", "Sort SMALLINT", "Bezeichnung VARCHAR(50)", "Flags INTEGER",
                     "DT1 DATETIME", "DT2 DATETIME", "Anmerkung MEMO TEXT", "Disabled BOOLEAN"} +
             sync},
        {"Struktur", {"CID INTEGER", "Version INTEGER", "Sub INTEGER", "Command MEMO TEXT", "Erledigt BOOLEAN"}},
        {"PalmSync",
         {"PSID INTEGER", "Tablename VARCHAR(50)", "LastSync DATETIME", "SyncOK BOOLEAN", "Info MEMO TEXT"}},
        {"Personen",
         {"PrID INTEGER", "Username VARCHAR(50)", "Passwort VARCHAR(50)", "Famname VARCHAR(40)", "Vorname VARCHAR(40)",
          "Titel VARCHAR(30)", "KID INTEGER", "IsAdmin BOOLEAN"}},
        {"Rechte", {"PrID INTEGER", "KID INTEGER", "FID INTEGER", "Lesen BOOLEAN", "Schreiben BOOLEAN"}},
        {"Klassen", QStringList{"KID INTEGER", "JID INTEGER", "Kurz VARCHAR(5)", "Lang VARCHAR(30)", "Gruppe BOOLEAN",
                                "Flags INTEGER", "Sort SMALLINT"} +
                        sync},
        {"JSub", {"JSID INTEGER", "JID INTEGER", "JSub SMALLINT", "DVon DATETIME", "DBis DATETIME", "Gewicht DOUBLE"}},
        {"Schueler",
         QStringList{"SID INTEGER",        "KatNr SMALLINT",      "Famname VARCHAR(40)", "Vorname VARCHAR(40)",
                     "GebDat DATETIME",    "Geschlecht BOOLEAN",  "Zusatz VARCHAR(40)",  "Strasse VARCHAR(40)",
                     "PLZ VARCHAR(10)",    "Ort VARCHAR(40)",     "TelNr VARCHAR(40)",   "ADR1N VARCHAR(60)",
                     "ADR1P VARCHAR(10)",  "ADR1O VARCHAR(40)",   "ADR1T1 VARCHAR(40)",  "ADR1T2 VARCHAR(40)",
                     "ADR2N VARCHAR(60)",  "ADR2P VARCHAR(10)",   "ADR2O VARCHAR(40)",   "ADR2T1 VARCHAR(40)",
                     "ADR2T2 VARCHAR(40)", "Anmerkung MEMO TEXT", "RID INTEGER",         "MID INTEGER",
                     "LID INTEGER",        "VKID INTEGER",        "Flags INTEGER",       "Abgemeldet BOOLEAN",
                     "KID INTEGER",        "ADR1S VARCHAR(50)",   "ADR2S VARCHAR(50)",   "ADR1I VARCHAR(30)",
                     "ADR2I VARCHAR(30)"} +
             sync},
        {"Gruppen", QStringList{"SID INTEGER", "KID INTEGER"} + sync},
        {"Schueler2", {"SID INTEGER", "Anmerkung MEMO TEXT", "Bild BLOB"}},
        {"Fehl",
         {"FID INTEGER", "SID INTEGER", "JID INTEGER", "JSubID INTEGER", "Datum DATETIME", "Entschuldigt BOOLEAN",
          "Fehltag BOOLEAN", "Stunden SMALLINT", "Anmerkung MEMO TEXT"}},
        {"Verbal",
         {"VID INTEGER", "JID INTEGER", "SID INTEGER", "V1 MEMO TEXT", "V2 MEMO TEXT", "V3 MEMO TEXT", "V4 MEMO TEXT"}},
        {"Listentext", QStringList{"Kennung INTEGER", "KGID INTEGER", "JID INTEGER", "Flag INTEGER", "Datum DATETIME",
                                   "Anmerkung MEMO TEXT", "Listinfo BLOB", "Listinfo2 MEMO TEXT"} +
                           sync},
        {"Listen",
         QStringList{"LID INTEGER", "Kennung INTEGER", "SID INTEGER", "FlagA INTEGER", "FlagB INTEGER"} + sync},
        {"Noten",
         QStringList{"NID INTEGER", "SID INTEGER", "NGID INTEGER", "Flags INTEGER", "Wert DOUBLE", "Punkte SMALLINT",
                     "Teilnoten BLOB", "Anm1 MEMO TEXT", "Anm2 MEMO TEXT", "Deleted BOOLEAN", "Dirty BOOLEAN",
                     "Handled BOOLEAN", "Archived BOOLEAN", "ExtID INTEGER"} +
             sync},
        {"Notengruppen",
         QStringList{"NGID INTEGER", "JID INTEGER", "JSubID INTEGER", "FID INTEGER", "TypID INTEGER", "STypID INTEGER",
                     "Gewicht DOUBLE", "MaxPunkte SMALLINT", "Bezeichnung VARCHAR(50)", "NGFlags INTEGER",
                     "KeyInfo BLOB", "Anmerkung MEMO TEXT", "Datum DATETIME", "KGID INTEGER", "KeyID INTEGER",
                     "PrID INTEGER", "PunkteVerteilung BLOB"} +
             sync},
        {"KlassInfo", QStringList{"KIID INTEGER", "KID INTEGER", "FID INTEGER", "TypID INTEGER",
                                  "Bezeichnung VARCHAR(50)", "Gewicht DOUBLE", "Flags INTEGER", "Showing BOOLEAN"} +
                          sync},
        {"Schluessel", {"KeyID INTEGER", "KeyInfo BLOB"}},
        {"Termine",
         {"TID INTEGER",
          "Beginn DATETIME",
          "Ende DATETIME",
          "KID INTEGER",
          "FID INTEGER",
          "Description MEMO TEXT",
          "Notes MEMO TEXT",
          "Flags INTEGER",
          "Reserved INTEGER",
          "AlarmAdvanceTime INTEGER",
          "AlarmAdvanceUnit INTEGER",
          "RepeatType INTEGER",
          "Reserved2 INTEGER",
          "RepeatEndDate DATETIME",
          "RepeatFreq INTEGER",
          "RepeatOn INTEGER",
          "RepeatStartWeek INTEGER",
          "Reserved3 INTEGER",
          "NumOfExceptions SMALLINT",
          "Exception BLOB",
          "ExtID INTEGER",
          "Archived BOOLEAN",
          "Deleted BOOLEAN",
          "Dirty BOOLEAN",
          "Busy BOOLEAN",
          "Secret BOOLEAN",
          "Handled BOOLEAN",
          "NoTime BOOLEAN",
          "Stpl BOOLEAN",
          "StplID INTEGER",
          "StdNr INTEGER",
          "Modified DATETIME"}},
        {"Themen",
         {"ThID INTEGER", "Titel VARCHAR(127)", "Abstract MEMO TEXT", "FID INTEGER", "Stufe INTEGER", "Flags INTEGER"}},
        {"Dokumente",
         {"DocID INTEGER", "ThID INTEGER", "R INTEGER", "Inhalt MEMO TEXT", "DTID INTEGER", "Quellen MEMO TEXT",
          "Medien MEMO TEXT", "Punkte MEMO TEXT", "Verlauf MEMO TEXT", "Flags INTEGER"}},
        {"UPL", {"UID INTEGER", "DocID INTEGER", "TID INTEGER", "Flags INTEGER", "R INTEGER"}},
        {"DocTypes", {"DTID INTEGER", "Beschreibung VARCHAR(63)"}},
    };
    // Collected as a QVariantList so it compares directly with what db->column returns.
    QVariantList tables;
    for (const auto& [table, cols] : expected) {
        // EXPECT rather than ASSERT, so every table with wrong columns is reported in one run,
        // each tagged with its name.
        EXPECT_EQ(columns(table), cols) << table.toStdString();
        tables << table;
    }
    // QString's operator< compares UTF-16 code units and is case-sensitive, like SQLite's BINARY
    // collation, so both sides order the same way. For example, "DocTypes" sorts before
    // "Dokumente" because 'c' < 'k', and "UPL" sorts as upper case.
    std::sort(tables.begin(), tables.end(),
              [](const QVariant& a, const QVariant& b) { return a.toString() < b.toString(); });
    // SQLite creates sqlite_sequence itself for AUTOINCREMENT tables, so it is left out. A table
    // that is missing or extra, or a name that differs only in case, fails this check.
    EXPECT_EQ(db->column("SELECT name FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence' ORDER BY name "
                         "COLLATE BINARY"),
              tables)
        << "table names as the upgrade compares them, with case";
}

TEST_F(NewDatabaseSchemaTest, SeedRowsLetAdminInAndMarkTheGradeTableRebuilt)
{
    // The Admin row must exist with PrID 1. The exact row list also shows that there is only one
    // such row.
    EXPECT_EQ(db->rows("SELECT PrID, Username, Passwort FROM Personen WHERE Username='Admin'"),
              (QList<QVariantList>{{1, "Admin", ""}}));
    // The lookup uses lower-case 'admin' and still has to find the row seeded as 'Admin', so
    // Username must compare without regard to case. The flag reads -1, which is how this schema
    // stores true.
    EXPECT_EQ(db->value("SELECT IsAdmin FROM Personen WHERE Username='admin'"), -1);
    // The Params row with PTyp 100 and Sort 100 is the marker row. There must be exactly one, or
    // the index access below would be out of range.
    const auto marker =
        db->rows("SELECT Bezeichnung, Flags, DT1, Anmerkung, Disabled FROM Params WHERE PTyp=100 AND Sort=100");
    ASSERT_EQ(marker.size(), 1);
    EXPECT_EQ(marker[0][0], QVariant("Info"));
    // Dates are held as day counts, so 0.01 is a tolerance of 14.4 minutes between the seed run
    // and this check.
    EXPECT_NEAR(marker[0][2].toDouble(), Now(), 0.01);
    EXPECT_EQ(marker[0][3], QVariant(QStringLiteral("Noten: Beziehung gelöscht")));
    // Disabled is true, stored as -1 like every boolean here.
    EXPECT_EQ(marker[0][4], -1);
    // The seed fills DocTypes with ids 1 to 7 and nothing else.
    EXPECT_EQ(db->column("SELECT DTID FROM DocTypes ORDER BY DTID"), (QVariantList{1, 2, 3, 4, 5, 6, 7}));
}

// Booleans store true as -1, VARCHAR lengths are enforced, and SID in Schueler rejects duplicates.
TEST_F(NewDatabaseSchemaTest, BooleansAndTextSizesAreKeptAsJetKeepsThem)
{
    // The leading, trailing and doubled spaces are kept as the program writes them, so the
    // statements must be accepted with that spacing.
    ASSERT_EQ(db->exec(" INSERT INTO Rechte (PrID,KID,FID,Lesen,Schreiben)  VALUES (1,2,3,0,0) "), QString());
    ASSERT_EQ(db->exec("UPDATE Rechte SET Lesen=1"), QString());
    EXPECT_EQ(db->rows("SELECT Lesen, Schreiben FROM Rechte"), (QList<QVariantList>{{-1, 0}}));

    ASSERT_EQ(db->exec(" INSERT INTO Klassen (JID,Kurz,Lang,Gruppe,Flags)  VALUES(1,'4AHIT','Informatik',1,0) "),
              QString());
    EXPECT_EQ(db->value("SELECT Gruppe FROM Klassen"), -1);
    EXPECT_NE(db->exec(" INSERT INTO Klassen (JID,Kurz,Lang,Gruppe,Flags)  VALUES(1,'4AHITN','',0,0) "), QString());
    EXPECT_NE(db->exec(" UPDATE Klassen SET Kurz='4AHITN' "), QString());
    EXPECT_EQ(db->column("SELECT Kurz FROM Klassen"), (QVariantList{"4AHIT"}));
    // Both inserts go through one exec call. The second repeats SID 1, so the call must return an
    // error. Whether the first row stays is not checked.
    EXPECT_NE(db->exec("INSERT INTO Schueler (SID) VALUES (1); INSERT INTO Schueler (SID) VALUES (1)"), QString())
        << "SID is unique";
}

// Runs the upgrade's rebuild of Noten in its order: create Noten2 with Jet-style types, copy Noten
// into it, drop Noten, recreate Noten and copy the data back. The rows must survive, and the
// booleans must still read as -1.
TEST_F(NewDatabaseSchemaTest, TheGradeTableRebuildOfTheUpgradeKeepsTheGrades)
{
    // The CREATE lists 16 columns, which are the 14 Noten columns plus Modified and PalmID in the
    // same order. This matters because INSERT ... SELECT * copies by position. AUTOINCREMENT,
    // IMAGE, MEMO and BIT are the Jet spellings the upgrade uses.
    const QString create =
        "CREATE TABLE %1  (NID AUTOINCREMENT PRIMARY KEY, SID integer, NGID integer, Flags integer, "
        "Wert  REAL,  Punkte SMALLINT, Teilnoten IMAGE, Anm1 MEMO, Anm2 MEMO, Deleted BIT, Dirty BIT, "
        "Handled BIT,   Archived BIT, ExtID integer, Modified Datetime, PalmID integer ) ";
    // '007' is inserted as text so the round trip must keep the leading zeros. TRUE must come back
    // as -1.
    ASSERT_EQ(db->exec("INSERT INTO Noten (NID, SID, NGID, Wert, Anm1, Deleted) VALUES (5, 1, 2, 1.5, '007', TRUE)"),
              QString());
    // The steps must run in this order. Noten can only be dropped once its rows are in Noten2, and
    // Noten2 can only be dropped after the copy back.
    for (const QString& sql :
         {create.arg("Noten2"), QStringLiteral("INSERT INTO Noten2 SELECT * FROM Noten"),
          QStringLiteral("DROP Table Noten"), create.arg("Noten"),
          QStringLiteral("INSERT INTO Noten SELECT * FROM Noten2"), QStringLiteral("DROP Table Noten2")})
        ASSERT_EQ(db->exec(sql), QString()) << sql.toStdString();
    EXPECT_EQ(db->rows("SELECT NID, SID, NGID, Wert, Anm1, Deleted FROM Noten"),
              (QList<QVariantList>{{5, 1, 2, 1.5, "007", -1}}));
    // After the rebuild, the recreated BIT columns still turn any nonzero value into -1: Dirty=2
    // reads as -1 just like Deleted=1.
    ASSERT_EQ(db->exec("UPDATE Noten SET Deleted=1, Dirty=2"), QString());
    EXPECT_EQ(db->rows("SELECT Deleted, Dirty FROM Noten"), (QList<QVariantList>{{-1, -1}}));
}

// The exchange table lives in a second database file in the same temporary directory. It is built
// from its own schema list, and the local object closes it when the test ends.
TEST_F(NewDatabaseSchemaTest, OutlookDatabaseHasTheExchangeTable)
{
    JetTestDb outlook(dir.filePath("RA4Outlk.mdb"));
    for (const QString& sql : OutlookDatabaseSchema())
        ASSERT_EQ(outlook.exec(sql), QString()) << sql.toStdString();
    ASSERT_EQ(outlook.exec("INSERT INTO OT (TID, EntryID, O2T) VALUES (1, 'abc', 1)"), QString());
    // The keyword false is accepted for the boolean columns, and every flag then reads 0.
    ASSERT_EQ(outlook.exec(" UPDATE OT SET Handled=false, O2T=false, T2O=false, Konflikt=false "), QString());
    EXPECT_EQ(outlook.rows("SELECT OID, TID, EntryID, O2T, T2O, Konflikt, Handled FROM OT"),
              (QList<QVariantList>{{1, 1, "abc", 0, 0, 0, 0}}));
}

// Statements as the program writes them (identifiers filled in, parameters
// left unbound): each must run on a new database.
TEST_F(NewDatabaseSchemaTest, TheProgramsStatementsRunOnTheNewSchema)
{
    // The statements run in array order, and later ones depend on rows left by earlier ones. The
    // Jet syntax is kept as written: #mm/dd/yyyy# date literals, + for joining strings, \r\n line
    // breaks and :name parameters.
    const char* const statements[] = {
        "UPDATE KlassInfo SET Showing = -1",
        "UPDATE Termine SET Modified=#12/30/1899#",
        "Delete FROM Schueler2 WHERE NOT SID IN (SELECT SID FROM Schueler)",
        "SELECT Distinct Bezeichnung\r\nFROM Notengruppen\r\nWHERE KGID<>0\r\nORDER BY Bezeichnung",
        "SELECT  ng.*\r\nFROM Notengruppen ng\r\nWHERE ng.KGID=:KGID AND ng.FID=:FID\r\nAND (ng.NGFlags >= 65536)\r\n"
        "ORDER BY ng.Datum DESC",
        " SELECT PID,Bezeichnung,Flags,Sort FROM Params WHERE (PTyp=1  OR PTyp=6 ) AND Disabled=0 ORDER BY Sort ",
        " SELECT KID,Kurz,Flags,Sort FROM Klassen WHERE JID=3  AND Gruppe=-0 ORDER BY Sort ",
        " SELECT MAX(Sort) FROM Params WHERE PTyp=1 ",
        " INSERT INTO Params (PTyp,Sort,Flags,Bezeichnung, Anmerkung, Disabled)    VALUES (1, 1, 0, 'Deutsch', '', 0 "
        ") ",
        " UPDATE Params SET Bezeichnung='Mathematik', Anmerkung='', Flags=255 WHERE PID=2 AND PTyp=1 ",
        " SELECT MAX(PID) FROM Params Where PTYP=1",
        " SELECT count(*) FROM KlassInfo WHERE FID=2",
        " SELECT count(*) FROM Themen WHERE FID=2",
        " SELECT count(*) FROM Schueler WHERE LID=2",
        " SELECT DT1 FROM Params WHERE PID=2",
        "SELECT s.*, g.KID AS gKID\r\nFROM Schueler s, Gruppen g\r\nWHERE s.SID=g.SID  and g.KID=:KID \r\n"
        " ORDER BY  s.Geschlecht DESC, s.Famname, s.Vorname ",
        "SELECT s.*\r\nFROM Schueler s\r\nWHERE (not s.Abgemeldet)  \r\n  AND (s.SID in (SELECT SID FROM Gruppen WHERE "
        "KID=:K1ID))\r\n  AND (not s.SID in (SELECT SID FROM Gruppen WHERE KID=:K2ID))\r\nORDER BY s.KatNr",
        "SELECT  p.Bezeichnung, k.Kurz, k.Lang\r\nFROM Klassen k, Params p\r\nWHERE k.JID=p.PID AND k.Gruppe=0\r\n"
        "  AND k.KID IN (SELECT KID FROM Gruppen  WHERE SID=:SID)",
        " SELECT Famname+' '+Vorname FROM Schueler WHERE SID=1",
        " SELECT MAX(KatNr) FROM Schueler WHERE SID IN (SELECT SID FROM Gruppen WHERE KID=1) ",
        " INSERT INTO Gruppen (KID,SID) VALUES (1,1) ",
        " DELETE FROM Gruppen WHERE KID=2 AND SID IN (SELECT SID From Gruppen WHERE KID=1) ",
        " SELECT s.* FROM Schueler s  WHERE NOT (s.SID IN (SELECT g.SID FROM Gruppen g, Klassen k                      "
        " "
        "WHERE g.KID=k.KID AND k.JID=3 AND k.Gruppe=0))  AND Abgemeldet=0 ",
        " SELECT COUNT(SID)  FROM Gruppen g WHERE g.KID=1 AND NOT SID IN (SELECT SID FROM Gruppen g, Klassen k "
        "                      WHERE g.KID=k.KID AND k.JID=4 AND k.Gruppe=0) ",
        " INSERT INTO Gruppen SELECT SID, 2 AS KID  FROM Gruppen g WHERE g.KID=1 AND NOT SID IN (SELECT SID FROM "
        "Gruppen g, Klassen k                       WHERE g.KID=k.KID AND k.JID=4 AND k.Gruppe=0) ",
        "SELECT COUNT(SID) FROM Gruppen g, Klassen k        WHERE g.KID=k.KID AND k.JID=4 AND k.Gruppe=0        AND "
        "SID=1",
        " INSERT INTO Klassen (JID,Kurz,Lang,Gruppe,Flags)  VALUES(3,'1A','Erste',0,0) ",
        " UPDATE Klassen SET Kurz='1B', Lang='Erste B'  WHERE KID=1 ",
        " SELECT COUNT(*) FROM Listentext WHERE KGID=1 ",
        " DELETE FROM JSub WHERE JID=3 AND JSub>2 ",
        " INSERT INTO JSub (JID,JSub,DVon,DBIs) VALUES (3,1,#09/01/2009#,#01/31/2010#) ",
        " DELETE FROM Noten WHERE NGID IN (SELECT NGID FROM Notengruppen WHERE  JID=3) ",
        " DELETE FROM Listen WHERE Kennung IN (SELECT Kennung FROM Listentext WHERE  JID=3) ",
        " DELETE FROM Fehl WHERE  JID=3 ",
        "SELECT *\r\nFROM Rechte\r\nWHERE PrID=:PrID AND KID=:KID AND FID=:FID",
        " UPDATE Rechte SET Lesen=-1, Schreiben=0 WHERE PrID=1 AND KID=1 AND FID=2 ",
        "SELECT l.LID, l.SID, l.FlagA, l.FlagB, l.Kennung, s.Famname, s.Vorname, \r\n  s.KatNr, s.Geschlecht, "
        "s.GebDat, "
        "s.RID, s.MID, s.LID, s.ADR1P\r\nFROM Listen l, Schueler s\r\nWHERE l.SID=s.SID AND l.Kennung=:Kennung\r\n"
        " ORDER BY  s.KatNr ",
        " UPDATE Listentext SET Listinfo=Listinfo2 ",
        " UPDATE Listentext SET Flag=256 WHERE Kennung=1",
        " UPDATE Listen SET FlagA=1, FlagB=0 WHERE LID=1",
        " UPDATE Listentext SET Listinfo2=Listinfo WHERE Kennung=1 ",
        "SELECT\r\n  p.Bezeichnung as Schuljahr, f.JSubID AS Halbjahr, sum(f.Stunden) AS StdSumme, sum(-f.Fehltag) AS "
        "AnzFTage,\r\n  sum(f.Entschuldigt*f.Fehltag) AS Entsch, sum((f.Entschuldigt=0)*f.Fehltag) AS Unentsch\r\n"
        "FROM\r\n  Params p, Fehl f\r\nWHERE\r\n JID=3\r\nGROUP BY\r\n  p.Bezeichnung, f.JSubID\r\nORDER BY "
        "p.Bezeichnung DESC",
        " UPDATE Params Set Sort=Sort+1 WHERE PTyp=1 AND Sort>=2",
        "SELECT  k.Kurz, k.Lang\r\nFROM Klassen k\r\nWHERE k.JID=\r\n3\r\nAND k.Gruppe=0  AND k.KID IN (SELECT KID "
        "FROM "
        "Gruppen  WHERE SID=\r\n1\r\n)\r\n ",
        " UPDATE Noten SET Deleted=1 WHERE NGID IN  (SELECT NGID FROM Notengruppen WHERE STypID=2) ",
        " SELECT * FROM JSub WHERE JID=3 AND DBis>=#12/31/2009# ORDER BY DBis ",
        " SELECT Gewicht FROM JSub WHERE JID=3 AND JSub=1 ",
        "SELECT p.Bezeichnung, kl.Flags, kl.Gewicht\r\nFROM Params p, KlassInfo kl\r\nWHERE p.PID=kl.TypID AND "
        "kl.KID=:pKID AND kl.FID=:pFID",
        " UPDATE Notengruppen SET KeyID=0 WHERE KeyID=1 ",
        " DELETE From Schluessel WHERE KeyID=1 ",
        " UPDATE Klassen SET Flags=4096 WHERE KID=1",
        " SELECT * FROM Noten n, Notengruppen ng WHERE n.SID=1               AND n.NGID=ng.NGID ",
        " SELECT Wert, Flags FROM Noten WHERE NGID=1 AND Deleted=0 ",
        "SELECT n.*, g.*, p.Sort, p.Bezeichnung AS Fach\r\nFROM Noten n, Notengruppen g, Params p\r\nWHERE n.SID=:SID "
        "AND "
        "n.NGID=g.NGID AND g.FID=p.PID AND n.Deleted=0\r\nAND g.JID=3\r\n  AND g.FID=2\r\n ORDER BY g.Datum, p.Sort ",
        "SELECT *\r\nFROM KlassInfo\r\nWHERE FID=:FID AND TypID=:TypID\r\nAND KID=1",
        "SELECT n.Wert, n.Flags, ng.JID, ng.JSubID, ng.FID,  n.SID \r\nFROM Noten n, Notengruppen ng\r\nWHERE "
        "n.NGID=ng.NGID  AND n.SID=:SID AND ng.TypID=0\r\n AND ng.JID=3 AND ng.JSubID=1",
        " SELECT * FROM Noten n, Notengruppen ng  WHERE n.NGID=ng.NGID AND ng.FID=2     AND n.SID in (SELECT SID FROM "
        "Gruppen WHERE KID=1)  AND ng.TypID=0 AND ng.JID=3 AND ng.JSubID>0  AND n.Deleted=0  ORDER BY n.SID DESC, "
        "ng.JSubID, ng.Datum, ng.NGID ASC ",
        " SELECT * FROM KlassInfo WHERE KID=1 AND FID=2                               AND TypID=6 AND Flags=1 ",
        " SELECT * FROM Schueler s WHERE (SID IN (SELECT SID FROM Gruppen WHERE KID=1) )  AND (Abgemeldet=0)  ORDER "
        "BY  s.KatNr ",
        "SELECT n.*,ng.*,\r\n  p1.Bezeichnung AS Fach, p2.Bezeichnung as LTyp\r\nFROM Noten n, Notengruppen ng, Params "
        "p1, Params p2\r\nWHERE \r\n n.NGID=ng.NGID AND n.SID=:SID AND ng.JID=:JID AND ng.FID=:FID\r\n  AND "
        "ng.TypID>0 AND n.Wert>0 AND n.Deleted=0\r\n  AND p1.PID=ng.FID AND p2.PID=ng.TypID \r\nORDER BY ng.TypID, "
        "ng.Datum",
        " SELECT * FROM Termine WHERE TID=1 ",
        " UPDATE Termine SET Deleted=TRUE WHERE StplID>0 and (StplID IN (SELECT TID FROM Termine WHERE DELETED=TRUE)) ",
        " SELECT * FROM Termine  WHERE (Ende>#12/31/2009# AND Beginn<#01/01/2010#)        AND Deleted=0 AND "
        "RepeatType=0  AND Archived=0 ORDER BY Beginn ",
        " SELECT * FROM Termine  WHERE (Beginn<#01/01/2010#)        AND Deleted=0 AND RepeatType<>0  AND Archived=0 "
        "AND ((RepeatEndDate=0 OR RepeatEndDate>=#12/31/2009#))  ORDER BY Beginn ",
        " SELECT DT1,DT2,PTyp FROM Params WHERE (PTyp=2 OR PTyp=3)  AND DT1<=#12/31/2009# AND DT2>=#12/31/2009#  ",
        " SELECT t.TID, t.KID, t.FID, t.StdNr, t.Beginn, t.Ende, t.RepeatEndDate,  k.Kurz AS KlGr, p.Bezeichnung AS "
        "Fach FROM Termine t, Klassen k, Params p  WHERE t.KID=k.KID AND t.FID=p.PID  AND Stpl<>0 AND Deleted=0 AND "
        "Archived=0 AND RepeatType=2  AND (Beginn<=#06/30/2010# OR RepeatEndDate>=#09/01/2009#)  AND k.JID=3  ORDER BY "
        "Beginn ",
        " SELECT Count(*) AS Anzahl FROM Termine WHERE StplID=1  ",
        " UPDATE Termine SET Deleted=1 WHERE StplID=1  ",
        " SELECT * FROM Params WHERE (PTyp=3 AND DT1=#12/31/2009#)    OR (PTyp=2 AND DT1<=#12/31/2009# AND "
        "DT2>=#12/31/2009#) ",
        " SELECT Bezeichnung, DT1, DT2 FROM Params WHERE PTyp=11 ORDER BY DT1 ",
        " DELETE FROM Params WHERE PTyp=11 ",
        " INSERT INTO Params (PTyp,Bezeichnung,DT1,DT2) VALUES (11,'1. Einheit','08:00','08:50') ",
        "SELECT * FROM Termine WHERE KID=:KID1 AND FID=:FID1 AND Deleted=0 AND Archived=0 ORDER BY Beginn",
        "SELECT u.UID,  u.DocID, u.Flags AS uFlags, u.R,u.TID, d.Inhalt, d.Quellen, d.DTID, d.Flags AS dFlags, t.Titel "
        "FROM UPL u, Dokumente d, Themen t WHERE u.TID=:TID AND u.DocID=d.DocID AND d.ThID=t.ThID ORDER BY u.R",
        "SELECT t.Beginn, t.Ende, t.FID, t.KID FROM UPL u, Termine t WHERE  u.DocID=:DocID AND u.TID=t.TID ORDER BY "
        "t.Beginn",
        "SELECT d.Inhalt, d.Quellen, d.Medien, d.Punkte, d.Verlauf, d.Flags, t.TID, t.Beginn, t.Ende, t.KID, t.FID "
        "FROM "
        "Dokumente d, UPL u, Termine t WHERE d.ThID=:ThID AND d.DocID=u.DocID and u.TID=t.TID",
        " DELETE FROM UPL WHERE DocID IN (SELECT DocID FROM Dokumente WHERE ThID=1) ",
        " UPDATE Dokumente SET R=0 WHERE R IS NULL ",
        " SELECT * FROM Dokumente  WHERE ThID=1 AND DocID<>2 AND R<=3 ORDER BY R DESC ",
        " UPDATE Dokumente SET R=R+1  WHERE R>=3 AND ThID=1 AND DocID<>2 ",
        " SELECT MAX(R) AS MAXR FROM UPL WHERE TID=1 ",
        " SELECT TID FROM Termine WHERE (Stpl) AND (Deleted=0) AND (Archived=0)  AND FID=2 AND KID=1  AND "
        "Beginn>=#12/31/2009#  ORDER BY Beginn DESC ",
        " UPDATE UPL SET TID=1 WHERE TID=2 ",
        "SELECT u.UID,  u.DocID, u.Flags AS uFlags, u.R,u.TID,\r\n  d.Inhalt, d.Quellen, d.Medien, d.Verlauf, "
        "d.Punkte,\r\n  d.DTID, d.Flags AS dFlags,\r\n  t.Titel\r\nFROM UPL u, Dokumente d, Themen t\r\nWHERE "
        "u.DocID=d.DocID AND d.ThID=t.ThID AND u.TID=:TID1\r\nORDER BY u.R",
        " INSERT INTO Listentext (JID,KGID,Flag,Anmerkung,Datum)  VALUES (3,1,1,'Anwesenheit','31.12.2009') ",
        " SELECT MAX(Kennung) FROM Listentext ",
        " INSERT INTO Listen SELECT SID, 1 AS Kennung, 0 AS FlagA, 0 AS FlagB FROM Gruppen  WHERE KID=1",
        " UPDATE Termine SET Handled=false ",
        " SELECT * FROM Termine WHERE  ((Ende>#12/17/2009#) OR (RepeatType>0)) AND (Handled=0) ",
        " SELECT * FROM Termine WHERE Modified>=#12/17/2009# AND Handled=0 ",
        " SELECT Noten.NID, Noten.Flags, Noten.Wert, Noten.Punkte, Notengruppen.JSubID, Notengruppen.TypID, "
        "Notengruppen.STypID, Notengruppen.Gewicht,  Notengruppen.MaxPunkte, Notengruppen.Datum,  Params.Bezeichnung  "
        "FROM (Noten INNER JOIN Notengruppen ON Noten.NGID=Notengruppen.NGID)        LEFT JOIN Params ON "
        "Notengruppen.TypID=Params.PID  ORDER BY Notengruppen.TypID, Notengruppen.JSubID, Notengruppen.Datum ",
    };
    // EXPECT rather than ASSERT, so every statement that fails is reported with its text, not just
    // the first one.
    for (const char* sql : statements)
        EXPECT_EQ(db->exec(QString::fromUtf8(sql)), QString()) << sql;
    // Gruppen gets (1,1) from the plain insert. The DELETE for KID 2 finds nothing. The INSERT ...
    // SELECT then copies SID 1 into KID 2, because no class has JID 4 and the NOT IN subquery is
    // empty.
    EXPECT_EQ(db->rows("SELECT KID, SID FROM Gruppen ORDER BY KID"), (QList<QVariantList>{{1, 1}, {2, 1}}));
    // The only Listen row comes from the copy out of Gruppen KID 1. The check expects 1 in Kennung
    // and SID 1 in SID, the columns named by the aliases in that statement.
    EXPECT_EQ(db->rows("SELECT Kennung, SID FROM Listen"), (QList<QVariantList>{{1, 1}}));
    // The text '31.12.2009' is stored as the day count 40178, counted from the same zero date as
    // the #12/30/1899# literal above.
    EXPECT_EQ(db->rows("SELECT Datum FROM Listentext"), (QList<QVariantList>{{40178}}));
    // The earlier DELETE leaves a single PTyp 11 row. Times are fractions of a day: 08:00 is
    // 480/1440 = 1/3 and 08:50 is 530/1440 = 53/144.
    EXPECT_EQ(db->rows("SELECT DT1, DT2 FROM Params WHERE PTyp=11"), (QList<QVariantList>{{1.0 / 3, 53.0 / 144}}));
}

}  // namespace
