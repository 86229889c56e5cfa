// The student lists of the print centre: a page per class with rows fitted
// to the page, the column variant, the A5 list and the Dediv form with their
// numbering and margins, the data sheets with and without addresses, and the
// absences per year part.

#include "core/uSettings.h"
#include "platform/Printers.h"
#include "platform/QuickRep.h"
#include "platform/StdCtrls.h"
#include "printing/ClassPrintFixture.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmReports.h"
#include "school/uDmSchule.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The top of the first text that starts with text; -1 when there is none.
double topOf(const TQRPage& page, const QString& text)
{
    // Items are searched in page order, and startsWith lets a prefix such as "Name0" match the
    // first of Name01 to Name09.
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText && item.Text.startsWith(text))
            return item.Rect.top();
    return -1;
}

// The vertical lines of a page that start at the height of y.
int verticalLinesAt(const TQRPage& page, double y)
{
    int n = 0;
    // Vertical means left equals right. The top is compared exactly, so y must come from the same
    // page's coordinates.
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kLine && item.Rect.left() == item.Rect.right() && item.Rect.top() == y)
            ++n;
    return n;
}

class StudentListReportTest : public ClassPrintTest {
protected:
    // Prints the option from the print centre's student page; the pages of
    // its job, or 0 when nothing was printed.
    int PrintFromCentre(QRadioButton* TFrmPrinter::*option, const std::function<void(TFrmPrinter&)>& set = {})
    {
        // The job count is taken first so that a print that makes no job can be told from one that
        // does. The handler runs once ShowModal opens the dialog: it switches to the student page,
        // picks the option, applies set, prints the list and closes with Cancel.
        const size_t jobs = SimulatedJobs().size();
        dialogs->OnForm("FrmPrinter", [&](TForm& f) {
            auto& p = static_cast<TFrmPrinter&>(f);
            p.pcPrint->SetActivePageIndex(ppSchueler);
            (p.*option)->click();
            if (set)
                set(p);
            p.btnListPrint->click();
            p.btnCancel->click();
        });
        FrmPrinter->ShowModal();
        if (SimulatedJobs().size() == jobs)
            return 0;
        // The pages of the newest job, e.g. 2 for sixty students at fitted height.
        return SimulatedJobs().back().Pages;
    }
    // The reports form belongs to FrmPrinter, so its pages and band heights can still be read
    // after the dialog has closed.
    static TFrmReports& Reports() { return *FrmPrinter->Reports; }
};

TEST_F(StudentListReportTest, RowsFitToThePageFiveTallOnOnePageSixtyAtNameHeightOnTwo)
{
    AddStudents(1, 5);
    FitToHeight = true;
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbSpalte), 1);
    TFrmReports& r = Reports();
    const TQRPage& page = r.qrSchuler.Pages()[0];
    // 297 mm less margins of 10 mm, header 6, group 10, footer 5 and twice
    // the closing rule's 2 mm: 2970 - 200 - 60 - 100 - 50 - 40 = 2520.
    EXPECT_EQ(r.DetailBand1->Height, 2520 / 5);
    // Each row is 504 high, so Name05's top lies 4 × 504 = 2016 below Name01's.
    EXPECT_EQ(topOf(page, "Name05") - topOf(page, "Name01"), 4 * 504);
    EXPECT_EQ(Texts(page).filter(QRegularExpression("^Name\\d+")).size(), 5);

    // Students 6 to 60 make sixty. 2520 / 60 = 42 is below the name's height, so the band stays at
    // 50 and the rows run onto a second page.
    AddStudents(6, 60);
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbSpalte), 2);
    EXPECT_EQ(r.DetailBand1->Height, 50) << "no lower than the name";
    EXPECT_GT(topOf(r.qrSchuler.Pages()[1], "Name60"), 0);
    EXPECT_EQ(SimulatedJobs().back().Title, "Schülerliste");

    FitToHeight = false;
    // Without fitting, each row is 90 high. At 28 rows a page, sixty students take 28 + 28 + 4,
    // which is three pages.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbSpalte), 3) << "28 rows a page";
    EXPECT_EQ(r.DetailBand1->Height, 90) << "the name and 4 mm";
}

}  // namespace

TEST_F(StudentListReportTest, TheColumnVariantShowsItsTickColumnsAndTheNameListOnlyTheLineBeforeTheName)
{
    AddStudents(1, 3);
    // A row's lines start 4 above the top of its name's text. The column variant draws 13 vertical
    // lines there, and the name list draws just one.
    for (auto [option, lines] : {std::pair{&TFrmPrinter::rbSpalte, 13}, std::pair{&TFrmPrinter::rbName, 1}}) {
        ASSERT_EQ(PrintFromCentre(option), 1);
        const TQRPage& page = Reports().qrSchuler.Pages()[0];
        EXPECT_EQ(verticalLinesAt(page, topOf(page, "Name02") - 4), lines);
    }
}

TEST_F(StudentListReportTest, TheTickColumnsFillTheBandFromTheNameToItsRightEdgeAtAnyMargins)
{
    AddStudents(1, 3);
    struct Case {
        int left, right;
    };
    // Left and right margins per case. The page is 2100 wide, so with 300 and 100 the band ends at
    // 2000.
    for (const Case& c : {Case{300, 100}, Case{100, 150}}) {
        ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbSpalte,
                                  [&](TFrmPrinter& p) {
                                      p.edLeft->SetValue(c.left);
                                      p.edRight->SetValue(c.right);
                                  }),
                  1);
        const TQRPage& page = Reports().qrSchuler.Pages()[0];
        const double rowTop = topOf(page, "Name02") - 4;
        std::vector<double> xs;
        for (const TQRPageItem& item : page.Items)
            if (item.Kind == TQRPageItem::kLine && item.Rect.left() == item.Rect.right() && item.Rect.top() == rowTop)
                xs.push_back(item.Rect.left());
        std::sort(xs.begin(), xs.end());
        const std::string at = QString("%1 %2").arg(c.left).arg(c.right).toStdString();
        ASSERT_EQ(xs.size(), 13u) << at;
        const double bandRight = 2100 - c.right;
        EXPECT_NEAR(xs.front(), c.left, 1) << at << ": the table's left edge";
        EXPECT_NEAR(xs.back(), bandRight, 1) << at << ": the last line closes the last column at the band's edge";
        // Ten equal columns right of the name, the first starting at its end.
        const double nameEnd = c.left + 190 + 560;
        EXPECT_GE(xs[2], nameEnd) << at;
        // xs[2] starts the first tick column. Ten equal steps from it must reach the last line,
        // and every later gap must equal the first step within 0.5.
        const double step = xs[3] - xs[2];
        EXPECT_NEAR(xs[2] + 10 * step, xs.back(), 0.5) << at;
        for (size_t i = 3; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[i - 1], step, 0.5) << at << " line " << i;
        EXPECT_GE(step, (bandRight - nameEnd) / 10 - 1) << at << ": the columns take the whole room";
    }
}

TEST_F(StudentListReportTest, ALongNameIsShortenedToItsFieldAndLeavesTheFieldsBesideItAlone)
{
    // The longest names a student may have: 40 letters each.
    const QString famname = "Hohenberg-Schwarzenfels-Oberkirchheimerw";
    const QString vorname = "Maximilian-Alexander Konstantin Friedric";
    AddStudent({.SID = 1, .KatNr = 1, .Famname = famname, .Vorname = vorname}, k5a);
    Sql("UPDATE Schueler SET TelNr='0711 1234567', Strasse='Am Langen Weinberg 12' WHERE SID=1");
    // shortened is the text the cut field starts with. For the Dediv form only its first 20
    // letters are expected.
    struct Case {
        QRadioButton* TFrmPrinter::*option;
        TQuickRep TFrmReports::*report;
        QString shortened;  // the start of the text that is cut
    };
    const Case cases[] = {{&TFrmPrinter::rbName, &TFrmReports::qrSchuler, famname},
                          {&TFrmPrinter::rbSpalte, &TFrmReports::qrSchuler, famname},
                          {&TFrmPrinter::rbA5, &TFrmReports::qrA5, famname},
                          {&TFrmPrinter::rbTimer, &TFrmReports::qrSchTT, famname.left(20)}};
    // Address, telephone and birth date are switched on so the name has neighbours. The name item
    // is the last text that starts with the first nine letters of shortened.
    for (const Case& c : cases) {
        ASSERT_EQ(PrintFromCentre(c.option,
                                  [](TFrmPrinter& p) {
                                      for (int item : {0, 1, 6})  // address, telephone, birth date
                                          p.clbListe->item(item)->setCheckState(Qt::Checked);
                                  }),
                  1);
        const TQuickRep& report = Reports().*c.report;
        const std::string at = report.Name.toStdString() + " " + std::to_string(Reports().Option);
        const TQRPage& page = report.Pages()[0];
        const TQRPageItem* name = nullptr;
        for (const TQRPageItem* item : TextItems(page))
            if (item->Text.startsWith(c.shortened.left(9)))
                name = item;
        ASSERT_TRUE(name) << at;
        EXPECT_TRUE(name->Text.endsWith(u'…')) << at << " " << name->Text.toStdString();
        // The printed text ends in an ellipsis, and its first 12 letters start the expected name.
        EXPECT_TRUE(c.shortened.startsWith(name->Text.left(12))) << at;
        // The texts of the row and the lines of its tick columns share no room.
        std::vector<std::pair<double, double>> spans;
        for (const TQRPageItem* item : TextItems(page))
            if (std::abs(item->Rect.top() - name->Rect.top()) < 1)
                spans.emplace_back(item->Rect.left(), item->Rect.right());
        for (const TQRPageItem& item : page.Items)
            if (item.Kind == TQRPageItem::kLine && item.Rect.left() == item.Rect.right() &&
                item.Rect.top() < name->Rect.top() && item.Rect.bottom() > name->Rect.bottom())
                spans.emplace_back(item.Rect.left(), item.Rect.left());
        // There must be at least three spans. Sorted by left edge, no span may reach past the next
        // one's start (0.01 tolerance), and the last must end inside the right margin.
        ASSERT_GE(spans.size(), 3u) << at;
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first + 0.01)
                << at << ": " << spans[i - 1].first << "-" << spans[i - 1].second << " runs over " << spans[i].first;
        EXPECT_LE(spans.back().second, report.Page.Width() - report.Page.RightMargin + 0.01) << at;
    }
}

TEST_F(StudentListReportTest, TheChosenDetailsStandBesideTheNameAndTheHeaderNamesClassAndYear)
{
    AddStudents(1, 2);
    // Student 1 gets a telephone number and Geschlecht TRUE, shown together as "0815, M". Student
    // 2 keeps its stored value and shows "W" alone.
    Sql("UPDATE Schueler SET TelNr='0815', Geschlecht=TRUE WHERE SID=1");
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbName,
                              [](TFrmPrinter& p) {
                                  p.clbListe->item(1)->setCheckState(Qt::Checked);  // "TelefonNr."
                                  p.clbListe->item(5)->setCheckState(Qt::Checked);  // "Geschlecht"
                              }),
              1);
    const QStringList page = Texts(Reports().qrSchuler.Pages()[0]);
    EXPECT_TRUE(page.contains("0815, M"));
    EXPECT_TRUE(page.contains("W"));
    // The header gives the title, the class caption with the class, the school year and the page
    // number.
    for (const char* text : {"Schülerliste", "Klasse/Gruppe:", "5a", "2009/10", "Seite 1", "Quilmar"})
        EXPECT_TRUE(page.contains(text)) << text;
}

TEST_F(StudentListReportTest, AnEmptyClassPrintsNoListButTheDataSheetsAndAbsencesPrintTheirFrame)
{
    // No students are added. The four lists make no job, while the data sheets and the absences
    // print one page each.
    for (auto [option, pages] :
         {std::pair{&TFrmPrinter::rbName, 0}, std::pair{&TFrmPrinter::rbSpalte, 0}, std::pair{&TFrmPrinter::rbA5, 0},
          std::pair{&TFrmPrinter::rbTimer, 0}, std::pair{&TFrmPrinter::rbStamm, 1}, std::pair{&TFrmPrinter::rbFehl, 1}})
        EXPECT_EQ(PrintFromCentre(option), pages);
    // The student query is closed again even though nothing was listed.
    EXPECT_FALSE(dmSchule->ADOquSList.Active()) << "the list is closed again";
}

TEST_F(StudentListReportTest, TheA5ListAndTheDedivFormNumberByCountOrByCatalogueNumber)
{
    AddStudent({.SID = 1, .KatNr = 3, .Famname = "Berger", .Vorname = "Anna"}, k5a);
    AddStudent({.SID = 2, .KatNr = 7, .Famname = "Zeller", .Vorname = "Max"}, k5a);
    struct Case {
        QRadioButton* TFrmPrinter::*option;
        bool virtualNr;
        QStringList numbers;
    };
    for (const Case& c :
         {Case{&TFrmPrinter::rbA5, true, {"1", "2"}}, Case{&TFrmPrinter::rbA5, false, {"3", "7"}},
          Case{&TFrmPrinter::rbTimer, true, {"1", "2"}}, Case{&TFrmPrinter::rbTimer, false, {"3", "7"}}}) {
        // With VirtualSNr the students are numbered by position (1, 2); without it the catalogue
        // numbers 3 and 7 appear. The pattern keeps only single-digit texts, and both forms print
        // landscape.
        VirtualSNr = c.virtualNr;
        ASSERT_EQ(PrintFromCentre(c.option), 1);
        const TQuickRep& report = c.option == &TFrmPrinter::rbA5 ? Reports().qrA5 : Reports().qrSchTT;
        const QStringList numbers = Texts(report.Pages()[0]).filter(QRegularExpression("^\\d$"));
        EXPECT_EQ(numbers, c.numbers) << report.Name.toStdString() << " " << c.virtualNr;
        EXPECT_EQ(SimulatedJobs().back().Orientation, poLandscape);
    }
}

TEST_F(StudentListReportTest, TheA5ListGroupsByTheListsClassOrGroupAndPrintsItsShortName)
{
    // The group "Chor" holds one student of 5a and one of 5b and is made the current class. Reload
    // and ProcessPendingMessages run before the print centre opens.
    const int chor = AddKlasse(year, "Chor", true);
    const int k5b = AddKlasse(year, "5b");
    AddStudent({.SID = 1, .KatNr = 1, .Famname = "Berger", .Vorname = "Anna"}, k5a);
    AddStudent({.SID = 2, .KatNr = 2, .Famname = "Zeller", .Vorname = "Max"}, k5b);
    Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (1, %1), (2, %1)").arg(chor));
    Reload();
    dmMain->SetAktKlGr(chor);
    ProcessPendingMessages();
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbA5), 1) << "students of two classes are one group";
    const TFrmReports& r = Reports();
    // Chor appears twice: once in the page header and once in the single group header.
    EXPECT_EQ(Texts(r.qrA5.Pages()[0]).count("Chor"), 2) << "page header and group header";
    // Five bands share the page between the margins of 10 mm: 210 - 20 - 6 - 6 - 2.
    EXPECT_EQ(r.DetailBand2->Height, (2100 - 200 - 60 - 60 - 20) / 2);
}

TEST_F(StudentListReportTest, TheA5ListsRowsAreCutAtTenCentimetresAndRaisedToTheName)
{
    AddStudents(1, 1);
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbA5), 1);
    // A single student's row is cut to 1000 (10 cm). Sixty rows fall to the name's 50 and spill
    // onto a second page.
    EXPECT_EQ(Reports().DetailBand2->Height, 1000);
    AddStudents(2, 60);
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbA5), 2);
    EXPECT_EQ(Reports().DetailBand2->Height, 50);
}

TEST_F(StudentListReportTest, FormMarginsFollowTheShiftAndTheRotationAndNeverGoBelowNought)
{
    AddStudents(1, 2);
    struct Case {
        QRadioButton* TFrmPrinter::*option;
        int horz, vert;
        bool invert;
        double left, right, top, bottom;
    };
    // The A5 form starts at 1630/70/100/100. horz 30 and vert 20 move the top to 130, the bottom
    // to 70, the left to 1610 and the right to 90. horz 150 would take the bottom to −50, which is
    // held at 0. On the Dediv form, vert 400 and horz 80 would take the left to −70 and the bottom
    // to −30, both held at 0.
    const Case cases[] = {
        {&TFrmPrinter::rbA5, 0, 0, false, 1630, 70, 100, 100},
        {&TFrmPrinter::rbA5, 30, 20, false, 1610, 90, 130, 70},
        {&TFrmPrinter::rbA5, 30, 20, true, 150, 1550, 70, 130},
        {&TFrmPrinter::rbA5, 150, 0, false, 1630, 70, 250, 0},
        {&TFrmPrinter::rbTimer, 0, 0, false, 330, 50, 50, 50},
        {&TFrmPrinter::rbTimer, 10, 20, false, 310, 70, 60, 40},
        {&TFrmPrinter::rbTimer, 10, 20, true, 170, 210, 40, 60},
        {&TFrmPrinter::rbTimer, 80, 400, false, 0, 450, 130, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PrintFromCentre(c.option,
                                  [&](TFrmPrinter& p) {
                                      p.edHorz->SetValue(c.horz);
                                      p.edVert->SetValue(c.vert);
                                      p.cbInvertRot->setChecked(c.invert);
                                  }),
                  1);
        const TQRPageSetup& page = (c.option == &TFrmPrinter::rbA5 ? Reports().qrA5 : Reports().qrSchTT).Page;
        const std::string at = QString("%1 %2 %3").arg(c.horz).arg(c.vert).arg(c.invert).toStdString();
        EXPECT_EQ(page.LeftMargin, c.left) << at;
        EXPECT_EQ(page.RightMargin, c.right) << at;
        EXPECT_EQ(page.TopMargin, c.top) << at;
        EXPECT_EQ(page.BottomMargin, c.bottom) << at;
    }
}

TEST_F(StudentListReportTest, TheA4ListsTakeThePrintCentresMargins)
{
    AddStudents(1, 2);
    // Only left and top are changed; the right margin stays at 100.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbFehl,
                              [](TFrmPrinter& p) {
                                  p.edLeft->SetValue(250);
                                  p.edTop->SetValue(60);
                              }),
              1);
    const TQRPageSetup& page = Reports().qrFehl.Page;
    EXPECT_EQ(page.LeftMargin, 250);
    EXPECT_EQ(page.TopMargin, 60);
    EXPECT_EQ(page.RightMargin, 100);
}

TEST_F(StudentListReportTest, DataSheetsAreAPagePerStudentWithTheAddressesOnlyWhenAsked)
{
    AddStudents(1, 3);
    Sql("UPDATE Schueler SET Strasse='Hauptstraße 12', Anmerkung='Braucht einen Platz vorne.' WHERE SID=2");
    // There is one sheet per student in order, so page index 1 is Name02's and page 0 must not
    // name it. The street and its caption follow the addresses box, while the remark always
    // prints.
    for (bool addresses : {true, false}) {
        ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbStamm, [&](TFrmPrinter& p) { p.cbAdressen->setChecked(addresses); }),
                  3);
        const QStringList second = Texts(Reports().qrStammdaten.Pages()[1]);
        EXPECT_EQ(second.contains("Straße, Nr.: "), addresses);
        EXPECT_EQ(second.contains("Hauptstraße 12"), addresses);
        EXPECT_TRUE(second.contains("Braucht einen Platz vorne."));
        EXPECT_TRUE(second.contains("Name02"));
        EXPECT_FALSE(Texts(Reports().qrStammdaten.Pages()[0]).contains("Name02"));
    }
}

TEST_F(StudentListReportTest, AbsencesAreCountedInDaysAndHoursPerYearPartOfTheCurrentYear)
{
    AddStudents(1, 2);
    const int other = AddYear("2008/09", 2);
    auto absence = [](int sid, int jid, int part, bool excused, bool day, int hours) {
        // Each call adds one absence row; part goes into JSubID.
        Sql(QString("INSERT INTO Fehl (SID, JID, JSubID, Datum, Entschuldigt, Fehltag, Stunden) VALUES "
                    "(%1, %2, %3, #10/05/2009#, %4, %5, %6)")
                .arg(sid)
                .arg(jid)
                .arg(part)
                .arg(excused ? "TRUE" : "FALSE")
                .arg(day ? "TRUE" : "FALSE")
                .arg(hours));
    };
    // In the current year, part 1 has three day absences of 6, 5 and 4 hours, two of them excused.
    // Part 2 has two hours without a day, unexcused. The last two rows belong to 2008/09.
    absence(1, year, 1, true, true, 6);
    absence(1, year, 1, false, true, 5);
    absence(1, year, 1, true, true, 4);
    absence(1, year, 2, false, false, 2);
    absence(1, other, 1, false, true, 7);
    absence(2, other, 1, true, true, 3);
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbFehl), 1);
    const QStringList page = Texts(Reports().qrFehl.Pages()[0]);
    // HJ, Fehltage, Stundensumme, E, UE after their captions, each year part a line.
    const qsizetype first = page.indexOf("HJ:");
    ASSERT_GE(first, 0);
    // Captions and values alternate, so the i-th value sits at the caption's index + 1 + 2i. value
    // gives an empty string past the end.
    auto values = [&](qsizetype at) {
        QStringList v;
        for (int i = 0; i < 5; ++i)
            v << page.value(at + 1 + 2 * i);
        return v;
    };
    // Part 1 gives 3 days, 6 + 5 + 4 = 15 hours, 2 excused and 1 unexcused. Part 2's unexcused
    // hours count neither as excused nor as unexcused, since no day was missed.
    EXPECT_EQ(values(first), (QStringList{"1", "3", "15", "2", "1"}));
    EXPECT_EQ(values(page.indexOf("HJ:", first + 1)), (QStringList{"2", "0", "2", "0", "0"}));
    EXPECT_EQ(page.count("HJ:"), 2) << "the other year's absences are left out";
    // The absence query is closed after printing.
    EXPECT_FALSE(dmSchule->ADOquSListFehl.Active());
}

TEST_F(StudentListReportTest, ThePreviewShowsTheListAndItsDruckenPrintsIt)
{
    AddStudents(1, 3);
    int shown = 0;
    // The preview handler is registered inside the print centre's handler, just before the preview
    // button opens it. Its print button makes the only job.
    dialogs->OnForm("FrmPrinter", [&](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        p.pcPrint->SetActivePageIndex(ppSchueler);
        p.rbStamm->click();
        dialogs->OnForm("FrmPrev", [&](TForm& prev) {
            shown = static_cast<TFrmPrev&>(prev).PageCount();
            static_cast<TFrmPrev&>(prev).btnPrint->click();
        });
        p.btnListPrev->click();
        p.btnCancel->click();
    });
    FrmPrinter->ShowModal();
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Pages, 3);
}

TEST_F(StudentListReportTest, TheLabelOptionIsNoListOfItsOwn)
{
    AddStudents(1, 2);
    // A report form made directly, without the print centre; the label option makes no print job
    // there.
    TFrmReports reports;
    reports.PrintListe(loEtikett, 0, false);
    EXPECT_TRUE(SimulatedJobs().empty());
}
