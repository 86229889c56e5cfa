// A school-size database for the start benchmark, and the program's peak
// memory on it.
//   bench_school_db fill <data folder>
//     a new database with one school year: 20 classes of 25 students, 4
//     subjects, 6 tests per class and subject and 18 grades of their own per
//     student and subject (48,000 grades), 30 weekly lessons and 1,000
//     single appointments.
//   bench_school_db peak <program folder>
//     starts the program on <program folder>/DATA, shows the grade page of
//     the first class and subject, the performance overview and the calendar,
//     and prints the resident memory then and its peak.

#include "Quilmar4.h"
#include "calendar/uCalendarShell.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "grades/uObjects.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/db/JetSql.h"

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kClasses = 20, kPerClass = 25, kSubjects = 4, kTypes = 6, kTests = 6, kFree = 18;

sqlite3* gDb = nullptr;

void exec(const char* sql) { sqlite3_exec(gDb, sql, nullptr, nullptr, nullptr); }

// A prepared statement reset and bound for each row.
class Insert {
public:
    explicit Insert(const char* sql) { sqlite3_prepare_v2(gDb, sql, -1, &st_, nullptr); }
    ~Insert() { sqlite3_finalize(st_); }
    Insert& operator()(std::initializer_list<double> values)
    {
        int i = 1;
        for (double v : values) {
            if (!(texts_ & (1u << i)))
                sqlite3_bind_double(st_, i, v);
            ++i;
        }
        sqlite3_step(st_);
        sqlite3_reset(st_);
        texts_ = 0;
        return *this;
    }
    // A text for parameter i of the next row; its place among the values
    // is passed over.
    Insert& text(int i, const char* s)
    {
        sqlite3_bind_text(st_, i, s, -1, SQLITE_TRANSIENT);
        texts_ |= 1u << i;
        return *this;
    }
    static int LastID() { return static_cast<int>(sqlite3_last_insert_rowid(gDb)); }

private:
    sqlite3_stmt* st_ = nullptr;
    unsigned texts_ = 0;
};

int fill(const QString& folder)
{
    ForceDirectories(folder);
    CreateNewDatabase(folder);
    if (sqlite3_open((folder + "/Quilmar4.mdb").toUtf8().constData(), &gDb) != SQLITE_OK)
        return 1;
    // The tables' text columns use the layer's collation.
    RegisterJetExtensions(gDb);
    exec("BEGIN");
    Insert param("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (?1, ?2, ?3, 0)");
    std::vector<int> faecher, typen;
    for (int f = 0; f < kSubjects; ++f) {
        param.text(3, ("Fach " + std::to_string(f + 1)).c_str())({1, double(f + 1), 0});
        faecher.push_back(Insert::LastID());
    }
    for (int t = 0; t < kTypes; ++t) {
        param.text(3, ("Typ " + std::to_string(t + 1)).c_str())({6, double(t + 1), 0});
        typen.push_back(Insert::LastID());
    }
    const int year = 2009;
    param.text(3, "2009/10")({15, 1, 0});
    const int JID = Insert::LastID();
    Insert jsub("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (?1, ?2, ?3, ?4, 1)");
    jsub({double(JID), 1, EncodeDate(year, 9, 1), EncodeDate(year + 1, 1, 31)});
    jsub({double(JID), 2, EncodeDate(year + 1, 2, 1), EncodeDate(year + 1, 7, 9)});
    Insert schueler("INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (?1, ?2, ?3, 'Vorname')");
    Insert klasse("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (?1, ?2, '', 0, 0, ?3)");
    Insert gruppe("INSERT INTO Gruppen (SID, KID) VALUES (?1, ?2)");
    Insert test(
        "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, NGFlags, Datum, KGID, Bezeichnung) "
        "VALUES (?1, ?2, ?3, ?4, 0, 1, ?5, ?6, ?7, 'SA')");
    Insert note("INSERT INTO Noten (SID, NGID, Flags, Wert, Deleted) VALUES (?1, ?2, 0, ?3, 0)");
    int first = 0;
    for (int k = 0; k < kClasses; ++k) {
        const std::string kurz = std::to_string(k / 4 + 5) + char('a' + k % 4);
        klasse.text(2, kurz.c_str())({double(JID), 0, double(k + 1)});
        const int KID = Insert::LastID();
        if (k == 0)
            first = KID;
        const int firstSID = 1 + k * kPerClass;
        for (int s = 0; s < kPerClass; ++s) {
            schueler.text(3,
                          ("Name " + std::to_string(firstSID + s)).c_str())({double(firstSID + s), double(s + 1), 0});
            gruppe({double(firstSID + s), double(KID)});
        }
        for (int f = 0; f < kSubjects; ++f) {
            const double FID = faecher[f];
            for (int t = 0; t < kTests; ++t) {
                const int part = t % 2 + 1;
                const double datum = EncodeDate(part == 1 ? year : year + 1, part == 1 ? 10 : 3, 1 + t);
                test(
                    {double(JID), double(part), FID, double(typen[t % kTypes]), double(ngfArbeit), datum, double(KID)});
                const int NGID = Insert::LastID();
                for (int s = 0; s < kPerClass; ++s)
                    note({double(firstSID + s), double(NGID), double(1 + (s + t) % 5)});
            }
            for (int s = 0; s < kPerClass; ++s)
                for (int i = 0; i < kFree; ++i) {
                    const int part = i % 2 + 1;
                    const double datum = EncodeDate(part == 1 ? year : year + 1, part == 1 ? 11 : 4, 1 + i);
                    test({double(JID), double(part), FID, double(typen[i % kTypes]), 0, datum, 0});
                    note({double(firstSID + s), double(Insert::LastID()), double(1 + (s + i) % 5)});
                }
        }
    }
    Insert termin(
        "INSERT INTO Termine (Beginn, Ende, KID, FID, Description, Flags, RepeatType, RepeatEndDate, RepeatFreq, "
        "RepeatOn, NumOfExceptions, Stpl, Deleted, Archived) VALUES (?1, ?2, ?3, ?4, 'Stunde', 36, ?5, ?6, 1, ?7, "
        "0, ?8, 0, 0)");
    const double monday = EncodeDate(year, 9, 7);
    for (int i = 0; i < 30; ++i) {
        const int weekday = i % 5;
        const double beginn = monday + weekday + (8 + i / 5) / 24.0;
        termin({beginn, beginn + 50.0 / 1440, double(first + i % kClasses), double(faecher[i % kSubjects]), 2,
                EncodeDate(year + 1, 7, 9), double(1 << (weekday + 1)), 1});
    }
    for (int i = 0; i < 1000; ++i) {
        const double beginn = monday + (i * 7919) % 300 + (7 + i % 12) / 24.0;
        termin({beginn, beginn + (15 + i % 165) / 1440.0, 0, 0, 0, 0, 0, 0});
    }
    exec("COMMIT");
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(gDb, "SELECT count(*) FROM Noten", -1, &count, nullptr);
    const int grades = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    sqlite3_close(gDb);
    if (grades != kClasses * kPerClass * kSubjects * (kTests + kFree)) {
        std::fprintf(stderr, "the school was not filled: %d grades\n", grades);
        return 1;
    }
    return 0;
}

double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

int peak(int argc, char** argv, const QString& prog)
{
    TQApplication app(argc, argv);
    SetCommandLine({"Quilmar4"});
    RunUnitStartRoutines(prog);
    CreateMainBlockForms();
    FrmMain->Show();
    ProcessPendingMessages();
    dmMain->SetAktKlGr(dmMain->FirstValue("SELECT MIN(KID) FROM Klassen", 0).toInt());
    dmMain->SetAktFach(dmMain->FirstValue("SELECT MIN(PID) FROM Params WHERE PTyp=1", 0).toInt());
    ProcessPendingMessages();
    for (int page : {TFrmMain::pgNoten, TFrmMain::pgLeistung}) {
        FrmMain->pcMain->SetActivePageIndex(page);
        FrmMain->pcMainChange();
        ProcessPendingMessages();
    }
    mnTerminClick();
    ProcessPendingMessages();
    std::printf(
        "resident %.1f MB, peak %.1f MB after the grade page, the overview and the calendar "
        "(class %s of %d students, subject %s)\n",
        statusMegabytes("VmRSS:"), statusMegabytes("VmHWM:"), qPrintable(dmMain->GetAktKlGrKurz()),
        dmMain->ADOquSchueler.RecordCount(), qPrintable(dmMain->GetAktFachName()));
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "fill") {
        QCoreApplication app(argc, argv);
        return fill(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::string(argv[1]) == "peak")
        return peak(argc, argv, QString::fromLocal8Bit(argv[2]) + "/");
    std::fprintf(stderr, "usage: %s fill <data folder> | peak <program folder>\n", argv[0]);
    return 2;
}
