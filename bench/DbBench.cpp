// The dataset layer against the same work done with SQLite's C API, on a
// generated database of school size: 1,000 students, 40 classes and groups,
// 2,000 tests, 100,000 grades, 20,000 appointments. Each pair of benchmarks
// ends in _Layer and _Raw; after the runs the ratios layer / raw are printed.

#include "BenchReporter.h"
#include "platform/db/ADODB.h"
#include "platform/db/JetSql.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

// Every benchmark runs on one School, built on first use by school(). Its database file is made
// and given its schema through the layer, then filled through a second, raw SQLite connection to
// the same file. Each _Layer benchmark works through TADOConnection and its datasets. Its _Raw
// twin uses statements on the raw handle over the same rows, with matching conversions. Unlike the
// other benchmark programs, main starts neither the program nor a Qt application. It prints the
// ratio of every pair it finds.
const QString kPassword = QStringLiteral("benchmarkdbx");

// This is Jet DDL, run through the layer's translation. The index on Noten.NGID serves the NGID=
// counts, and the one on Termine.Beginn serves the calendar's ranges. NotenNeu has Noten's columns
// and stays empty for the append benchmarks.
const char* const kSchema[] = {
    "CREATE TABLE Klassen (KID AUTOINCREMENT PRIMARY KEY, JID INTEGER, Kurz TEXT(5), Lang TEXT(30), Gruppe BIT,"
    " Flags INTEGER, Modified DATETIME, PalmID INTEGER)",
    "CREATE TABLE Schueler (SID INTEGER, KatNr SMALLINT, RID INTEGER, Famname TEXT(30), Vorname TEXT(30),"
    " Strasse TEXT(50), PLZ TEXT(10), Ort TEXT(30), GebDat DATETIME, Geschlecht BIT, Abgemeldet BIT,"
    " Anmerkung MEMO, KID INTEGER, Modified DATETIME, PalmID INTEGER)",
    "CREATE TABLE Gruppen (SID INTEGER, KID INTEGER, Modified DATETIME, PalmID INTEGER)",
    "CREATE TABLE Notengruppen (NGID AUTOINCREMENT PRIMARY KEY, JID INTEGER, JSubID INTEGER, FID INTEGER,"
    " TypID INTEGER, STypID INTEGER, Gewicht DOUBLE, MaxPunkte SMALLINT, Bezeichnung TEXT(50), NGFlags INTEGER,"
    " KeyInfo IMAGE, Anmerkung MEMO, Datum DATETIME, KGID INTEGER, KeyID INTEGER, Modified DATETIME, PalmID INTEGER)",
    "CREATE TABLE Noten (NID AUTOINCREMENT PRIMARY KEY, SID integer, NGID integer, Flags integer, Wert REAL,"
    " Punkte SMALLINT, Teilnoten IMAGE, Anm1 MEMO, Anm2 MEMO, Deleted BIT, Dirty BIT, Handled BIT, Archived BIT,"
    " ExtID integer, Modified Datetime, PalmID integer)",
    "CREATE INDEX iNotenNGID ON Noten (NGID)",
    "CREATE TABLE NotenNeu (NID AUTOINCREMENT PRIMARY KEY, SID integer, NGID integer, Flags integer, Wert REAL,"
    " Punkte SMALLINT, Teilnoten IMAGE, Anm1 MEMO, Anm2 MEMO, Deleted BIT, Dirty BIT, Handled BIT, Archived BIT,"
    " ExtID integer, Modified Datetime, PalmID integer)",
    "CREATE TABLE Termine (TID AUTOINCREMENT PRIMARY KEY, Beginn DATETIME, Ende DATETIME, KID INTEGER, FID INTEGER,"
    " Description MEMO, Notes MEMO, Flags INTEGER, Deleted BIT, Archived BIT, Modified DATETIME, PalmID INTEGER)",
    "CREATE INDEX iTermineBeginn ON Termine (Beginn)",
};

// On any failure the whole program stops, after printing SQLite's message (empty when none came
// back) and the statement.
void rawExec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", error ? error : "", sql);
        std::abort();
    }
}

// Runs one INSERT per row, the binder filling the row's values.
template <typename Binder>
void fillTable(sqlite3* db, const char* sql, int rows, Binder bind)
{
    // The statement is prepared once and reset after each row. sqlite3_reset keeps the bindings,
    // so the binder must bind every parameter for every row, or the previous row's value stays. A
    // row that does not finish aborts the program.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < rows; ++i) {
        bind(stmt, i);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n%s\n", sqlite3_errmsg(db), sql);
            std::abort();
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

void text(sqlite3_stmt* stmt, int index, const std::string& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the text. This is needed because the callers pass
    // temporary strings that are destroyed when this call returns.
    sqlite3_bind_text(stmt, index, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Member order matters. dir is constructed first, so path can lie inside it. The destructor closes
// raw before conn and then dir are destroyed, so the folder goes last.
struct School {
    QTemporaryDir dir;
    QString path;
    TADOConnection conn;
    sqlite3* raw = nullptr;

    School()
    {
        path = dir.filePath(QStringLiteral("Quilmar4.mdb"));
        CreateDatabaseFile(path, kPassword);
        conn.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                                                "Jet OLEDB:Database Password=%2")
                                     .arg(path, kPassword));
        for (const char* ddl : kSchema)
            conn.Execute(QString::fromUtf8(ddl));
        // The raw side is opened as the layer opens its file (one thread, no
        // mutex) and gets what the translated schema needs (collation,
        // functions of its triggers), nothing else.
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        RegisterJetExtensions(raw);
        fill();
    }
    ~School() { sqlite3_close(raw); }

    // One transaction holds all 124,040 rows, and the tables are filled so that the classes and
    // tests a row refers to already exist.
    void fill()
    {
        static const char* const names[] = {"Huber", "Maier", "Gruber", "Wagner",  "Müller", "Pichler", "Steiner",
                                            "Moser", "Mayer", "Hofer",  "Leitner", "Berger", "Fuchs",   "Eder"};
        rawExec(raw, "BEGIN");
        fillTable(raw, "INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags) VALUES (1, ?1, ?2, ?3, 0)", 40,
                  [](sqlite3_stmt* s, int i) {
                      // Short names run 1A, 1B, 1C, 1D, 2A and so on: i = 5 gives 5 / 4 + 1 = 2
                      // and 'A' + 1, so 2B. Gruppe is -1 for every fourth class and 0 otherwise.
                      text(s, 1, std::to_string(i / 4 + 1) + char('A' + i % 4));
                      text(s, 2, "Klasse " + std::to_string(i));
                      sqlite3_bind_int(s, 3, i % 4 == 3 ? -1 : 0);
                  });
        fillTable(raw,
                  "INSERT INTO Schueler (SID, KatNr, RID, Famname, Vorname, Strasse, PLZ, Ort, GebDat, Geschlecht,"
                  " Abgemeldet, KID) VALUES (?1, ?2, 1, ?3, ?4, ?5, '4020', 'Linz', ?6, ?7, 0, ?8)",
                  1000, [](sqlite3_stmt* s, int i) {
                      sqlite3_bind_int(s, 1, i + 1);
                      // Each class has 25 students: KatNr runs 1 to 25, and KID is i / 25 + 1.
                      // Students 1 to 25 are in class 1 and student 1000 is in class 40. Gruppen
                      // repeats the same pairs.
                      sqlite3_bind_int(s, 2, i % 25 + 1);
                      text(s, 3, names[i % 14]);
                      text(s, 4, "Vorname" + std::to_string(i));
                      text(s, 5, "Hauptstraße " + std::to_string(i % 90));
                      sqlite3_bind_double(s, 6, 36000 + i % 2000);
                      sqlite3_bind_int(s, 7, i % 2 ? -1 : 0);
                      sqlite3_bind_int(s, 8, i / 25 + 1);
                  });
        fillTable(raw, "INSERT INTO Gruppen (SID, KID) VALUES (?1, ?2)", 1000, [](sqlite3_stmt* s, int i) {
            sqlite3_bind_int(s, 1, i + 1);
            sqlite3_bind_int(s, 2, i / 25 + 1);
        });
        fillTable(raw,
                  "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, Gewicht, MaxPunkte, Bezeichnung, NGFlags, Datum,"
                  " KGID) VALUES (1, ?1, ?2, ?3, 1.0, 48, ?4, 65536, ?5, ?6)",
                  2000, [](sqlite3_stmt* s, int i) {
                      // The tests alternate between the two year parts and cycle through 12
                      // subjects and 4 types. Each belongs to class i % 40 + 1, and Datum spreads
                      // over 300 days.
                      sqlite3_bind_int(s, 1, i % 2 + 1);
                      sqlite3_bind_int(s, 2, i % 12 + 1);
                      sqlite3_bind_int(s, 3, i % 4);
                      text(s, 4, "Schularbeit " + std::to_string(i % 6 + 1));
                      sqlite3_bind_double(s, 5, 40000 + i % 300);
                      sqlite3_bind_int(s, 6, i % 40 + 1);
                  });
        fillTable(raw,
                  "INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Teilnoten, Anm1, Deleted, Dirty, Handled,"
                  " Archived, Modified, PalmID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0, 0, 0, ?8, 0)",
                  100000, [](sqlite3_stmt* s, int i) {
                      static const char parts[16] = {1, 0, 0, 0, 0, 0, 0, 64, 2, 0, 0, 0, 0, 0, 8, 64};
                      // Grade i goes to student i % 1000 + 1 and test i % 2000 + 1, so every test
                      // gets 50 grades and every student 100. parts has static storage, which lets
                      // SQLITE_STATIC skip the copy. Every fifth grade gets the blob and every
                      // tenth a remark; the rest get NULL there.
                      sqlite3_bind_int(s, 1, i % 1000 + 1);
                      sqlite3_bind_int(s, 2, i % 2000 + 1);
                      sqlite3_bind_int(s, 3, i % 7 == 0 ? 0x100 : 0);
                      sqlite3_bind_double(s, 4, 1 + i % 5);
                      sqlite3_bind_int(s, 5, i % 48);
                      if (i % 5 == 0)
                          sqlite3_bind_blob(s, 6, parts, sizeof parts, SQLITE_STATIC);
                      else
                          sqlite3_bind_null(s, 6);
                      if (i % 10 == 0)
                          text(s, 7, "mündliche Mitarbeit");
                      else
                          sqlite3_bind_null(s, 7);
                      sqlite3_bind_double(s, 8, 40000.25 + i % 300);
                  });
        fillTable(raw,
                  "INSERT INTO Termine (Beginn, Ende, KID, FID, Description, Notes, Flags, Deleted, Archived, Modified)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, NULL, 0, 0, 0, ?1)",
                  20000, [](sqlite3_stmt* s, int i) {
                      // Each day has eight 50-minute appointments starting 8:00 to 15:00, i / 8
                      // days after day 40000. For example, i = 17 begins on day 40002 at 9:00. The
                      // 20,000 rows cover 2,500 days, and Modified reuses ?1.
                      const double begin = 40000 + i / 8 + (8 + i % 8) / 24.0;
                      sqlite3_bind_double(s, 1, begin);
                      sqlite3_bind_double(s, 2, begin + 50.0 / 1440);
                      sqlite3_bind_int(s, 3, i % 40 + 1);
                      sqlite3_bind_int(s, 4, i % 12 + 1);
                      text(s, 5, "Stunde " + std::to_string(i % 8 + 1));
                  });
        rawExec(raw, "COMMIT");
    }
};

School& school()
{
    // This function-local static is built by the first benchmark that asks, before its timed loop.
    // It then lives until the program ends, so every benchmark shares one file.
    static School s;
    return s;
}

// ---------------------------------------------------------------- reading 100,000 grades

void BM_ReadGrades_Layer(benchmark::State& state)
{
    School& s = school();
    for (auto _ : state) {
        TADOQuery q(&s.conn);
        q.SQL.SetText(QStringLiteral("SELECT * FROM Noten"));
        q.Open();
        // The fields are collected once. Each value is read through the accessor its type calls
        // for, so the layer converts every column of every row.
        const std::vector<TField*> fields(q.Fields().begin(), q.Fields().end());
        double sum = 0;
        qsizetype bytes = 0;
        for (; !q.Eof(); q.Next())
            for (const TField* f : fields) {
                switch (f->DataType()) {
                case ftMemo:
                case ftWideString: bytes += f->AsString().size(); break;
                case ftBlob: bytes += f->AsBytes().size(); break;
                case ftFloat:
                case ftDateTime: sum += f->AsFloat(); break;
                case ftBoolean: sum += f->AsBoolean(); break;
                default: sum += static_cast<double>(f->AsLargeInt());
                }
            }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReadGrades_Raw(benchmark::State& state)
{
    School& s = school();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // The statement is prepared anew in each iteration, as the layer side opens a new query
        // each time.
        sqlite3_prepare_v2(s.raw, "SELECT * FROM Noten", -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        double sum = 0;
        qsizetype bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: sum += static_cast<double>(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: sum += sqlite3_column_double(stmt, c); break;
                // Text and blobs are copied into QString and QByteArray, so the raw side also ends
                // with Qt values. NULLs fall to default and add nothing.
                case SQLITE_TEXT:
                    bytes += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                               sqlite3_column_bytes(stmt, c))
                                 .size();
                    break;
                case SQLITE_BLOB:
                    bytes += QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                        sqlite3_column_bytes(stmt, c))
                                 .size();
                    break;
                default: break;
                }
            }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
}

// ---------------------------------------------------------------- locating in 10,000 rows

std::vector<int> randomKeys()
{
    // The fixed seed 42 gives both sides the same 1,000 keys, which may repeat, in the same order.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(1, 10000);
    std::vector<int> keys(1000);
    for (int& k : keys)
        k = pick(random);
    return keys;
}

void BM_Locate1000In10000_Layer(benchmark::State& state)
{
    School& s = school();
    // The 10,000 rows are opened once, outside the timing. Each Locate moves the cursor, so kid
    // reads the found row's value.
    TADOQuery q(&s.conn);
    q.SQL.SetText(QStringLiteral("SELECT * FROM Termine WHERE TID <= 10000"));
    q.Open();
    const TField* kid = q.FieldByName(QStringLiteral("KID"));
    const std::vector<int> keys = randomKeys();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int key : keys)
            if (q.Locate(QStringLiteral("TID"), key))
                sum += kid->AsInteger();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Locate1000In10000_Raw(benchmark::State& state)
{
    School& s = school();
    sqlite3_stmt* stmt = nullptr;
    // Each key is one lookup by primary key. Column 3 is KID in Termine's column order (TID,
    // Beginn, Ende, KID).
    sqlite3_prepare_v2(s.raw, "SELECT * FROM Termine WHERE TID=?1 AND TID <= 10000", -1, &stmt, nullptr);
    const std::vector<int> keys = randomKeys();
    for (auto _ : state) {
        int64_t sum = 0;
        rawExec(s.raw, "BEGIN");  // one read lock for all lookups, as the layer's one read
        for (int key : keys) {
            sqlite3_bind_int(stmt, 1, key);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                sum += sqlite3_column_int(stmt, 3);
            sqlite3_reset(stmt);
        }
        rawExec(s.raw, "COMMIT");
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
}

// ---------------------------------------------------------------- appending 10,000 rows

void BM_Append10000_Layer(benchmark::State& state)
{
    School& s = school();
    TADOTable t(&s.conn);
    t.SetTableName(QStringLiteral("NotenNeu"));
    t.Open();
    TField* sid = t.FieldByName(QStringLiteral("SID"));
    TField* ngid = t.FieldByName(QStringLiteral("NGID"));
    TField* flags = t.FieldByName(QStringLiteral("Flags"));
    TField* wert = t.FieldByName(QStringLiteral("Wert"));
    TField* punkte = t.FieldByName(QStringLiteral("Punkte"));
    TField* deleted = t.FieldByName(QStringLiteral("Deleted"));
    TField* modified = t.FieldByName(QStringLiteral("Modified"));
    for (auto _ : state) {
        // All 10,000 Append and Post pairs share one transaction, as the raw side shares one BEGIN
        // and COMMIT.
        s.conn.BeginTrans();
        for (int i = 0; i < 10000; ++i) {
            t.Append();
            sid->SetAsInteger(i % 1000 + 1);
            ngid->SetAsInteger(i % 2000 + 1);
            flags->SetAsInteger(0);
            wert->SetAsFloat(1 + i % 5);
            punkte->SetAsInteger(i % 48);
            deleted->SetAsBoolean(false);
            modified->SetAsDateTime(40000.5);
            t.Post();
        }
        s.conn.CommitTrans();
        // Between iterations, untimed, the table is closed before its rows are deleted through the
        // raw connection, then reopened empty. Every iteration thus appends to an empty table.
        state.PauseTiming();
        t.Close();
        rawExec(s.raw, "DELETE FROM NotenNeu");
        t.Open();
        state.ResumeTiming();
    }
}

void BM_Append10000_Raw(benchmark::State& state)
{
    School& s = school();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(s.raw,
                       "INSERT INTO NotenNeu (SID, NGID, Flags, Wert, Punkte, Deleted, Modified)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                       -1, &stmt, nullptr);
    for (auto _ : state) {
        rawExec(s.raw, "BEGIN");
        for (int i = 0; i < 10000; ++i) {
            sqlite3_bind_int(stmt, 1, i % 1000 + 1);
            sqlite3_bind_int(stmt, 2, i % 2000 + 1);
            sqlite3_bind_int(stmt, 3, 0);
            sqlite3_bind_double(stmt, 4, 1 + i % 5);
            sqlite3_bind_int(stmt, 5, i % 48);
            sqlite3_bind_int(stmt, 6, 0);
            sqlite3_bind_double(stmt, 7, 40000.5);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        rawExec(s.raw, "COMMIT");
        state.PauseTiming();
        // The rows are deleted untimed, so each round inserts into an empty table, as the layer
        // side does.
        rawExec(s.raw, "DELETE FROM NotenNeu");
        state.ResumeTiming();
    }
    sqlite3_finalize(stmt);
}

// ---------------------------------------------------------------- 1,000 small statements

// Jet text for the layer, the same statement in SQLite's form for the raw API.
QString jetStatement(int i, int round)
{
    // -round makes each round's texts new. Flags in Noten are only 0 or 0x100, so Flags<>-round
    // holds for every round above 0 and the counts do not change. Round 0 gives Flags<>0, the text
    // the repeated benchmarks use.
    return QStringLiteral("SELECT COUNT(*) FROM Noten WHERE NGID=%1 AND Deleted=FALSE AND Flags<>%2")
        .arg(i)
        .arg(-round);
}

std::string sqliteStatement(int i, int round)
{
    return "SELECT COUNT(*) FROM Noten WHERE NGID=" + std::to_string(i) + " AND Deleted=0 AND Flags<>" +
           std::to_string(-round);
}

void BM_Different1000Statements_Layer(benchmark::State& state)
{
    School& s = school();
    // The counter is static, so rounds keep counting across calls of the benchmark and no text
    // runs twice. The 1,000 texts are built while timing is paused.
    static int round = 0;
    QStringList texts;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        texts.clear();
        for (int i = 1; i <= 1000; ++i)
            texts << jetStatement(i, round);
        state.ResumeTiming();
        for (const QString& sql : texts)
            s.conn.Execute(sql);
    }
}

void BM_Different1000Statements_Raw(benchmark::State& state)
{
    School& s = school();
    static int round = 0;
    std::vector<std::string> texts;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        texts.clear();
        for (int i = 1; i <= 1000; ++i)
            texts.push_back(sqliteStatement(i, round));
        state.ResumeTiming();
        for (const std::string& sql : texts)
            rawExec(s.raw, sql.c_str());
    }
}

void BM_Repeated1000Statements_Layer(benchmark::State& state)
{
    School& s = school();
    const QString sql = jetStatement(7, 0);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            s.conn.Execute(sql);
}

void BM_Repeated1000Statements_Raw(benchmark::State& state)
{
    School& s = school();
    const std::string sql = sqliteStatement(7, 0);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            rawExec(s.raw, sql.c_str());
}

// ---------------------------------------------------------------- a calendar week

// As the calendar loads a day: one query whose text alternates between the
// appointments starting on the day and the long ones begun in the week
// before, with a dozen fields read by name from every row, seven days a week.
const QString kWeekSelect =
    QStringLiteral("SELECT t.*, k.Kurz AS Klasse FROM Termine t LEFT JOIN Klassen k ON t.KID=k.KID ");
// For day D this query finds rows begun after D - 1 and before D + 1 that end after D. Every
// generated row lasts 50 minutes within its own day, so day 40200 returns rows 1600 to 1607.
const QString kWeekSingles = kWeekSelect + QStringLiteral(
                                               "WHERE t.Beginn>:DM1 AND t.Beginn<:D1 AND t.Ende>:D AND t.Deleted=FALSE "
                                               "AND t.Archived=FALSE ORDER BY t.Beginn");
// This query takes long appointments begun one to seven days earlier. No generated row lasts more
// than a day, so it returns none and only the query itself is timed.
const QString kWeekLong =
    kWeekSelect + QStringLiteral(
                      "WHERE t.Beginn>:DM7 AND t.Beginn<=:DM1 AND t.Ende-t.Beginn>1 AND t.Ende>:D AND t.Deleted=FALSE "
                      "AND t.Archived=FALSE");
const char* const kRawWeekSingles =
    "SELECT t.*, k.Kurz AS Klasse FROM Termine t LEFT JOIN Klassen k ON t.KID=k.KID "
    "WHERE t.Beginn>?1-1 AND t.Beginn<?1+1 AND t.Ende>?1 AND t.Deleted=0 AND t.Archived=0 ORDER BY t.Beginn";
const char* const kRawWeekLong =
    "SELECT t.*, k.Kurz AS Klasse FROM Termine t LEFT JOIN Klassen k ON t.KID=k.KID "
    "WHERE t.Beginn>?1-7 AND t.Beginn<=?1-1 AND t.Ende-t.Beginn>1 AND t.Ende>?1 AND t.Deleted=0 AND t.Archived=0";
// The week covers days 40200 to 40206, inside the 2,500 generated days that start at 40000.
constexpr double kWeekStart = 40200;

struct WeekSums {
    double times = 0;
    int64_t numbers = 0;
    qsizetype text = 0;
};

void BM_CalendarWeek_Layer(benchmark::State& state)
{
    School& s = school();
    TADOQuery q(&s.conn);
    WeekSums sums;
    for (auto _ : state) {
        for (int day = 0; day < 7; ++day) {
            const double D = kWeekStart + day;
            for (const QString* sql : {&kWeekSingles, &kWeekLong}) {
                // The same dataset is closed, given the other text and its parameters, and
                // reopened for each of the 14 queries of a week.
                q.Close();
                q.SQL.SetText(*sql);
                q.Parameters.ParamByName(QStringLiteral("DM1"))->Value = D - 1;
                q.Parameters.ParamByName(QStringLiteral("D"))->Value = D;
                if (sql == &kWeekSingles)
                    q.Parameters.ParamByName(QStringLiteral("D1"))->Value = D + 1;
                else
                    q.Parameters.ParamByName(QStringLiteral("DM7"))->Value = D - 7;
                q.Open();
                for (; !q.Eof(); q.Next()) {
                    // Fields are looked up by name on every row. The raw side reads the same
                    // thirteen values by position.
                    sums.times += q.FieldByName("Beginn")->AsDateTime() + q.FieldByName("Ende")->AsDateTime() +
                                  q.FieldByName("Modified")->AsDateTime();
                    sums.numbers += q.FieldByName("TID")->AsInteger() + q.FieldByName("KID")->AsInteger() +
                                    q.FieldByName("FID")->AsInteger() + q.FieldByName("Flags")->AsInteger() +
                                    q.FieldByName("PalmID")->AsInteger() + q.FieldByName("Deleted")->AsBoolean() +
                                    q.FieldByName("Archived")->AsBoolean();
                    sums.text += q.FieldByName("Description")->AsString().size() +
                                 q.FieldByName("Notes")->AsString().size() + q.FieldByName("Klasse")->AsString().size();
                }
            }
        }
        q.Close();
    }
    benchmark::DoNotOptimize(sums);
}

void BM_CalendarWeek_Raw(benchmark::State& state)
{
    School& s = school();
    sqlite3_stmt* stmts[2] = {};
    sqlite3_prepare_v2(s.raw, kRawWeekSingles, -1, &stmts[0], nullptr);
    sqlite3_prepare_v2(s.raw, kRawWeekLong, -1, &stmts[1], nullptr);
    const auto text = [](sqlite3_stmt* st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c))
            .size();
    };
    WeekSums sums;
    for (auto _ : state) {
        for (int day = 0; day < 7; ++day) {
            const double D = kWeekStart + day;
            for (sqlite3_stmt* st : stmts) {
                // Only ?1 is bound, because both raw texts derive their other bounds from it.
                sqlite3_reset(st);
                sqlite3_bind_double(st, 1, D);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // The positions follow Termine's column order: 0 TID, 1 Beginn, 2 Ende, 3 KID,
                    // 4 FID, 5 Description, 6 Notes, 7 Flags, 8 Deleted, 9 Archived, 10 Modified,
                    // 11 PalmID, then 12 Klasse from the join.
                    sums.times +=
                        sqlite3_column_double(st, 1) + sqlite3_column_double(st, 2) + sqlite3_column_double(st, 10);
                    sums.numbers += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 3) + sqlite3_column_int(st, 4) +
                                    sqlite3_column_int(st, 7) + sqlite3_column_int(st, 11) +
                                    (sqlite3_column_int(st, 8) != 0) + (sqlite3_column_int(st, 9) != 0);
                    sums.text += text(st, 5) + text(st, 6) + text(st, 12);
                }
            }
        }
    }
    for (sqlite3_stmt* st : stmts)
        sqlite3_finalize(st);
    benchmark::DoNotOptimize(sums);
}

BENCHMARK(BM_ReadGrades_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGrades_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate1000In10000_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate1000In10000_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append10000_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append10000_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Different1000Statements_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Different1000Statements_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repeated1000Statements_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repeated1000Statements_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarWeek_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalendarWeek_Raw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The benchmark library is initialized directly, and an argument it does not understand ends
    // the run with 1 before any database is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlayer time / raw SQLite time\n");
    const std::string layer = "_Layer";
    // The map is ordered by name. Each _Layer entry is paired with its base plus _Raw, and pairs
    // without a raw time, or with a zero one, are skipped. BM_Locate1000In10000_Layer, for
    // example, prints as Locate1000In10000, because substr(3) cuts off BM_.
    for (const auto& [name, time] : reporter.times) {
        if (name.size() <= layer.size() || name.compare(name.size() - layer.size(), layer.size(), layer) != 0)
            continue;
        const std::string base = name.substr(0, name.size() - layer.size());
        if (const auto raw = reporter.times.find(base + "_Raw"); raw != reporter.times.end() && raw->second > 0)
            std::printf("  %-32s %6.2f\n", base.substr(3).c_str(), time / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
