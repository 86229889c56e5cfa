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
#include "SchoolFill.h"
#include "calendar/uCalendarShell.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/db/JetSql.h"

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kSubjects = 4, kTypes = 6;

int fill(const QString& folder)
{
    ForceDirectories(folder);
    CreateNewDatabase(folder);
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/Quilmar4.mdb").toUtf8().constData(), &db) != SQLITE_OK)
        return 1;
    // The tables' text columns use the layer's collation.
    RegisterJetExtensions(db);
    const bench::SchoolShape shape;
    std::vector<int> faecher, typen;
    int JID = 0;
    {
        bench::Insert param(db, "INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (?1, ?2, ?3, 0)");
        for (int f = 0; f < kSubjects; ++f)
            faecher.push_back(param.text(3, "Fach " + std::to_string(f + 1))({1, double(f + 1), 0}).LastID());
        for (int t = 0; t < kTypes; ++t)
            typen.push_back(param.text(3, "Typ " + std::to_string(t + 1))({6, double(t + 1), 0}).LastID());
        JID = param.text(3, "2009/10")({15, 1, 0}).LastID();
        bench::Insert schueler(db,
                               "INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (?1, ?2, ?3, 'Vorname')");
        for (int s = 1; s <= shape.classes * shape.perClass; ++s)
            schueler.text(3, "Name " + std::to_string(s))({double(s), double((s - 1) % shape.perClass + 1), 0});
    }
    bench::FillSchoolYear(db, shape, 2009, JID, faecher, typen, 1);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Noten", -1, &count, nullptr);
    const int grades = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    sqlite3_close(db);
    if (grades != shape.classes * shape.perClass * kSubjects * (shape.tests + shape.free)) {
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
