// Speed of printing: a class list of 1,000 students in 30 classes, one page
// per class, filled from the database and written as PDF; and the preview's
// first page of the same report on screen.

#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/QuickRep.h"
#include "platform/db/ADODB.h"
#include "printing/uFrmPrev.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// 1,000 students over 30 classes: i * 30 / 1000 puts students 0 to 33 into class index 0 and the
// last ones into index 29.
constexpr int kStudents = 1000;
constexpr int kClasses = 30;

// The members are destroyed in reverse order. The query closes before the connection, and the
// connection closes before the temporary directory and its database file go.
struct Fixture {
    QTemporaryDir dir;
    TADOConnection conn;
    std::unique_ptr<TADOQuery> students;

    Fixture()
    {
        const QString path = dir.filePath("Quilmar4.mdb");
        // The table is created through the callback while the file is made. The password must
        // equal the one in the connection string below.
        CreateDatabaseFile(path, "benchmarkdbx", [](TADOConnection& c) {
            c.Execute(
                "CREATE TABLE Schueler (SID INTEGER, KatNr SMALLINT, Famname TEXT(30), Vorname TEXT(30),"
                " Klasse TEXT(5), Anmerkung MEMO)");
        });
        conn.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                                 ";Jet OLEDB:Database Password=benchmarkdbx");
        conn.Open();
        // Filled through the raw handle with one prepared statement in one transaction, so the
        // setup stays short.
        sqlite3* db = conn.Handle();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Schueler VALUES (?, ?, ?, ?, ?, ?)", -1, &stmt, nullptr);
        for (int i = 0; i < kStudents; ++i) {
            const int klasse = i * kClasses / kStudents;
            const std::string famname = "Familienname" + std::to_string(i);
            const std::string vorname = "Vorname" + std::to_string(i % 97);
            // The short class name is year and letter: index 0 gives "1a", 5 gives "2b" and 29
            // gives "8b".
            const std::string kurz = std::to_string(klasse / 4 + 1) + char('a' + klasse % 4);
            sqlite3_bind_int(stmt, 1, i + 1);
            // Catalogue numbers run from 1 to 40.
            sqlite3_bind_int(stmt, 2, i % 40 + 1);
            sqlite3_bind_text(stmt, 3, famname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 4, vorname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 5, kurz.c_str(), -1, SQLITE_TRANSIENT);
            // Every tenth student gets the long remark that wraps. SQLITE_STATIC holds because
            // both texts are literals.
            sqlite3_bind_text(stmt, 6,
                              i % 10 == 0 ? "Eine Anmerkung, die über mehr als eine Zeile reicht, weil sie "
                                            "lang ist und im Memo umbrochen wird."
                                          : "",
                              -1, SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        students = std::make_unique<TADOQuery>(&conn);
        // Sorted by class first, so each class's rows are contiguous for the group band.
        students->SQL.Add("SELECT * FROM Schueler ORDER BY Klasse, KatNr, SID");
        students->Open();
    }
};

// Places a data-bound text at a given left and width, 10 from the band's top. It returns the field
// so callers can change its font.
TQRDBText* field(TQRCustomBand* band, TDataSet* ds, const char* name, double left, double width)
{
    auto* f = new TQRDBText(band, name);
    f->DataSet = ds;
    f->DataField = name;
    f->Left = left;
    f->Top = 10;
    f->Width = width;
    return f;
}

// The class list as the report forms build it: a page per class, a rule
// over each row, ten columns to tick, a memo where a student has a remark.
void buildClassList(TQuickRep& report, TDataSet* ds)
{
    report.DataSet = ds;
    report.ReportTitle = "Schülerliste";
    auto* header = new TQRBand(&report, rbPageHeader, "PageHeader");
    header->Height = 60;
    auto* title = new TQRLabel(header, "lbTitel");
    title->Caption = "Schülerliste";
    title->AlignToBand = true;
    title->Alignment = taRightJustify;
    title->Font.Size = 8;
    // The group expression reads the current row's Klasse. ForceNewPage starts each class on a new
    // page.
    auto* group = new TQRGroup(&report, "Klasse");
    group->Height = 100;
    group->ForceNewPage = true;
    group->Expression = [ds] { return ds->FieldByName("Klasse")->AsVariant(); };
    field(group, ds, "Klasse", 0, 300)->Font.Size = 12;
    auto* detail = new TQRBand(&report, rbDetail, "Detail");
    detail->Height = 55;
    detail->Frame.DrawTop = true;
    auto* number = new TQRSysData(detail, "Nr");
    number->Data = qrsDetailNo;
    number->Top = 10;
    field(detail, ds, "KatNr", 100, 80);
    field(detail, ds, "Famname", 200, 400)->Font.Style = fsBold;
    field(detail, ds, "Vorname", 600, 300);
    // Ten tick columns share the width right of 900. For a width of 1900, step is 100, and the 11
    // lines fall at 1899, 1799, …, 899.
    const double step = (detail->Width() - 900) / 10;
    for (int k = 0; k <= 10; ++k) {
        auto* line = new TQRShape(detail, "Linie");
        line->Shape = qrsVertLine;
        line->Left = detail->Width() - 1 - k * step;
        line->Width = 2;
        line->Height = 55;
    }
    // The child band has no height of its own; the stretching memo sizes it. BeforePrint
    // suppresses it when the remark is empty, so only every tenth row prints it.
    auto* notes = new TQRChildBand(detail, "Notizen");
    notes->Height = 0;
    notes->BeforePrint = [ds](TQRCustomBand*, bool& print) {
        print = !ds->FieldByName("Anmerkung")->AsString().isEmpty();
    };
    auto* memo = field(notes, ds, "Anmerkung", 200, 600);
    memo->WordWrap = true;
    memo->AutoStretch = true;
    memo->AutoSize = false;
    memo->Font.Size = 8;
    auto* footer = new TQRBand(&report, rbPageFooter, "PageFooter");
    footer->Height = 50;
    footer->Frame.DrawTop = true;
    auto* page = new TQRSysData(footer, "Seite");
    page->Data = qrsPageNumber;
    page->Text = "Seite ";
    auto* date = new TQRSysData(footer, "Datum");
    date->Data = qrsDate;
    date->AlignToBand = true;
    date->Alignment = taRightJustify;
}

// A function-local static builds the database on first use, before the timed loop, and both
// benchmarks share it.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ClassList30PagesToPdf(benchmark::State& state)
{
    QTemporaryDir out;
    // Print jobs go to a simulated printer writing into the temporary directory. The nullopt call
    // at the end turns the simulation off again.
    SimulatePrinters(QStringList{"Laser"}, out.path());
    TQuickRep report("qrSchuler");
    buildClassList(report, fixture().students.get());
    for (auto _ : state)
        report.Print();
    state.counters["pages"] = report.PageCount();
    // Counts the jobs of all iterations, not of one.
    state.counters["jobs"] = static_cast<double>(SimulatedJobs().size());
    SimulatePrinters(std::nullopt);
}
BENCHMARK(BM_ClassList30PagesToPdf)->Unit(benchmark::kMillisecond);

void BM_PreviewFirstPageOnScreen(benchmark::State& state)
{
    TQuickRep report("qrSchuler");
    buildClassList(report, fixture().students.get());
    for (auto _ : state) {
        // The pages are prepared before the preview asks for them. The callback then renders any
        // page on request.
        report.Prepare();
        TFrmPrev preview;
        preview.Init(0);
        preview.SetPageSource(report.PageCount(), [&report](int page, TCanvas& canvas, const TRect& rect) {
            report.RenderPage(page, canvas, rect);
        });
        preview.show();
        preview.repaint();
        QCoreApplication::processEvents();
        // Reading the first page's pixels keeps the render from being optimised away.
        benchmark::DoNotOptimize(preview.Page(1).constBits());
    }
}
BENCHMARK(BM_PreviewFirstPageOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Settings go to a throwaway directory. The offscreen platform is used unless one is already
    // set.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
