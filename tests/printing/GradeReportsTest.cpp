// The grade documents of the print centre: the performance overview of a
// student or a class with its grade rows, the summary of totals and
// averages and the chart; the final grades of a class; and a grading key
// printed from the key editor.

#include "GradeReportsFixture.h"
#include "core/uSettings.h"
#include "grades/USkala.h"
#include "grades/uSchnitt.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "printing/uFrmEnd.h"
#include "printing/uFrmReportsN.h"
#include "printing/uFrmSchlDruck.h"
#include "school/uDmSchule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

namespace {

// The reports form owned by the print-centre dialog; its qrLUeb report holds the pages of the last
// overview printed.
TFrmReportsN& ReportsN() { return *FrmPrinter->ReportsN; }

// The summaries of a printed overview, one per student, in print order.
QStringList Summaries()
{
    // Gathers the rich texts of all pages in order; each student's summary is one rich text, so
    // index 0 is the first student printed.
    QStringList all;
    for (const TQRPage& page : ReportsN().qrLUeb.Pages())
        all << RichTexts(page);
    return all;
}

// The entries of a summary's line that starts with head, without the head.
QStringList Entries(const QString& summary, const QString& subject, const QString& head)
{
    // Finds the subject's heading line, e.g. "Mathematik:", then scans the lines below it up to
    // the next line that ends in ':', the next subject. The first line that starts with head is
    // split at tabs, and its first field is dropped. An absent subject gives at = -1, the loop
    // never runs, and the result is empty.
    const QStringList lines = summary.split(u'\n');
    const qsizetype at = lines.indexOf(subject + ":");
    for (qsizetype i = at + 1; at >= 0 && i < lines.size() && !lines[i].endsWith(':'); ++i)
        if (lines[i].startsWith(head))
            return lines[i].split(u'\t').mid(1);
    return {};
}

TEST_F(GradeReportsTest, TheClassOverviewPrintsAPagePerStudentWithRowsSummaryAndChart)
{
    FillYear();
    // cbKurve adds the chart; three students give three pages.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF, [](TFrmPrinter& p) { p.cbKurve->setChecked(true); }), 3);
    const auto& pages = ReportsN().qrLUeb.Pages();
    const QStringList first = PageTexts(pages[0]);
    for (const char* text : {"Leistungsübersicht", "1a", "Adler Anna", "Fach", "Leistungstyp", "Gewichtung", "Klassen-",
                             "Schnitt", "Mathematik", "Schularbeit", "Mitarbeit", "Quilmar"})
        EXPECT_TRUE(first.contains(text)) << text;
    // rbKF prints the current subject only.
    EXPECT_FALSE(first.contains("Deutsch")) << "the current subject only";
    // The last student's page carries the average type's label and the name of the type in use.
    EXPECT_TRUE(PageTexts(pages[2]).contains("Schnittart:"));
    EXPECT_TRUE(PageTexts(pages[2]).contains("Schnitt über Kategorien"));
    EXPECT_EQ(SimulatedJobs().back().Title, "Quilmar-Leistungsübersicht");
    // One chart per student's page, three in all, each with a yellow background at pixel (5, 5).
    int pictures = 0;
    for (const TQRPage& page : pages)
        for (const TQRPageItem& item : page.Items)
            if (item.Kind == TQRPageItem::kPicture) {
                ++pictures;
                EXPECT_EQ(item.Image.pixelColor(5, 5), QColor(Qt::yellow)) << "the chart's background";
            }
    EXPECT_EQ(pictures, 3);
}

TEST_F(GradeReportsTest, TheAveragesPrintedAreThoseOfTheGradePageForEveryAverageType)
{
    FillYear();
    // Arts 0, 1 and 2 are the three average types; the grade page is reloaded after each change,
    // so its cells use the same type as the print.
    for (int art : {0, 1, 2}) {
        SCOPED_TRACE(art);
        dmMain->SetSchnittart(art);
        FraNoten->LoadNotenGrid();
        ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF), 3);
        const QStringList summaries = Summaries();
        ASSERT_EQ(summaries.size(), 3);
        for (int row = 1; row <= 2; ++row) {
            QStringList page;
            for (const char* part : {"Gesamt: ", "1.HJ: ", "2.HJ: "}) {
                // page.size() is 0, 1 and then 2 as the parts are added, so the cells read are
                // columns 3 to 5 of student rows 1 and 2; an empty cell is compared as "-,--".
                const QString cell = Students().Cells(3 + static_cast<int>(page.size()), row);
                page << part + (cell.isEmpty() ? QStringLiteral("-,--") : cell);
            }
            EXPECT_EQ(Entries(summaries[row - 1], "Mathematik", "- Notenschnitte:"), page) << row;
        }
    }
    // By year parts, Schularbeit weighing 2: (2 + 2 x 3) x 2 + 1 + 2 over
    // 3 x 2 + 2 in the first, (4 x 2 + 2 x 0.5) / (2 + 0.5) in the second,
    // the second weighing twice: (2.375 + 2 x 3.6) / 3.
    EXPECT_EQ(Entries(Summaries()[0], "Mathematik", "- Notenschnitte:"),
              (QStringList{"Gesamt: 3,19", "1.HJ: 2,38", "2.HJ: 3,60"}));
    // Like the line above, these come from the last print, made with art 2. Schularbeit over the
    // year: (2 x 1 + 3 x 2 + 4 x 1) / 4 = 3.00; Mitarbeit: (1 + 2 + 2 x 0.5) / 2.5 = 1.60.
    EXPECT_EQ(Entries(Summaries()[0], "Mathematik", "- Typenschnitte:"),
              (QStringList{"Schularbeit: 3,00", "Mitarbeit: 1,60"}));
    // Adler's stored totals are 2 in the first part and 3 in the second, with none for the whole
    // year.
    EXPECT_EQ(Entries(Summaries()[0], "Mathematik", "- Noten:"),
              (QStringList{"Gesamt: -,--", "1.HJ: 2,00", "2.HJ: 3,00"}));
}

TEST_F(GradeReportsTest, WithTwelveGradeTypesThePrintedAveragesAreStillThoseOfTheGradePage)
{
    FillYear();
    // Ten more types, each with a 2 of Adler's in the first year part; the
    // twelfth, a 5 in the second, moves every average it counts in.
    std::vector<int> typen;
    // i runs from 3 to 12, giving ten new types named "Typ 3" to "Typ 12", each with its own Sort.
    for (int i = 3; i <= 12; ++i) {
        Sql(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, %1, 'Typ %1', 0)").arg(i));
        // The newest PTyp 6 parameter is the type just inserted.
        typen.push_back(Count("SELECT MAX(PID) FROM Params WHERE PTyp=6"));
        // Types 3 to 11 get a 2 in part 1, and type 12 gets a 5 in part 2.
        StoreGrade(1, typen.back(), i < 12 ? 1 : 2, i < 12 ? 2 : 5);
    }
    dmMain->RefreshLists(ptAlle);
    dmMain->RefreshLTypenCombos();
    // The grade page's block matrices are rebuilt so they include the new types before the page is
    // loaded.
    FraNoten->BuildNotenMatrizen();
    for (int art : {0, 1, 2}) {
        SCOPED_TRACE(art);
        dmMain->SetSchnittart(art);
        FraNoten->LoadNotenGrid();
        ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF), 3);
        QStringList page;
        for (const char* part : {"Gesamt: ", "1.HJ: ", "2.HJ: "})
            page << part + Students().Cells(3 + static_cast<int>(page.size()), 1);
        EXPECT_EQ(Entries(Summaries()[0], "Mathematik", "- Notenschnitte:"), page);
    }
    const QStringList typenschnitte = Entries(Summaries()[0], "Mathematik", "- Typenschnitte:");
    // Schularbeit, Mitarbeit and the ten new types; the last one listed is the twelfth type added.
    ASSERT_EQ(typenschnitte.size(), 12);
    EXPECT_EQ(typenschnitte.last(), "Typ 12: 5,00");
}

TEST_F(GradeReportsTest, AStudentWithoutGradesGetsAnEmptyBlockNotTheOneOfTheStudentBefore)
{
    FillYear();
    // Cerny has no Mathematik grades, so every part must print as missing rather than carry
    // Berger's values from the summary before.
    const QStringList leer = {"Gesamt: -,--", "1.HJ: -,--", "2.HJ: -,--"};
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF), 3);
    // value(2) gives an empty string rather than failing when fewer than three summaries exist.
    const QString cerny = Summaries().value(2);
    EXPECT_TRUE(PageTexts(ReportsN().qrLUeb.Pages()[2]).contains("Cerny Clara"));
    EXPECT_EQ(Entries(cerny, "Mathematik", "- Noten:"), leer);
    EXPECT_EQ(Entries(cerny, "Mathematik", "- Notenschnitte:"), leer);
    // Without any grade, there are no type average entries.
    EXPECT_EQ(Entries(cerny, "Mathematik", "- Typenschnitte:"), QStringList{});

    // All subjects: each subject in use, in its order.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKA), 3);
    const QString alle = Summaries().value(2);
    // Subject headings are the lines that end in ':'; Mathematik comes before Deutsch.
    EXPECT_EQ(alle.split(u'\n').filter(QRegularExpression(":$")), (QStringList{"Mathematik:", "Deutsch:"}));
    EXPECT_EQ(Entries(alle, "Deutsch", "- Notenschnitte:"), leer);
    // Adler's Deutsch total of 1 in the first part.
    EXPECT_EQ(Entries(Summaries().value(0), "Deutsch", "- Noten:"),
              (QStringList{"Gesamt: -,--", "1.HJ: 1,00", "2.HJ: -,--"}));
}

TEST_F(GradeReportsTest, ALongNameKeepsToItsFieldBeforeTheBirthDate)
{
    // The date literal is month/day/year and prints as 14.03.2002; name parts of 40 characters
    // each overflow the name field.
    Sql("UPDATE Schueler SET Famname='Hohenberg-Schwarzenfels-Oberkirchheimerw', "
        "Vorname='Maximilian-Alexander Konstantin Friedric', GebDat=#03/14/2002# WHERE SID=1");
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF), 3);
    // The last match wins if a text appears more than once.
    const TQRPageItem *name = nullptr, *born = nullptr;
    for (const TQRPage& page : ReportsN().qrLUeb.Pages())
        for (const TQRPageItem& item : page.Items) {
            if (item.Kind != TQRPageItem::kText)
                continue;
            if (item.Text.startsWith("Hohenberg"))
                name = &item;
            if (item.Text == "14.03.2002")
                born = &item;
        }
    ASSERT_TRUE(name && born);
    // The shortened name ends in an ellipsis and stops at or before the left edge of the birth
    // date.
    EXPECT_TRUE(name->Text.endsWith(u'…')) << name->Text.toStdString();
    EXPECT_LE(name->Rect.right(), born->Rect.left());
}

TEST_F(GradeReportsTest, WithoutDetailsNoGradeRowPrintsButTheSummaryStillCountsThem)
{
    FillYear();
    // cbOhneDetail drops the grade rows and their headings.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF, [](TFrmPrinter& p) { p.cbOhneDetail->setChecked(true); }), 3);
    const QStringList page = PageTexts(ReportsN().qrLUeb.Pages()[0]);
    EXPECT_TRUE(page.contains("Adler Anna"));
    for (const char* text : {"Fach", "Leistungstyp", "Schularbeit", "SA"})
        EXPECT_FALSE(page.contains(text)) << text;
    // The type averages still use all grades, the same values as the detailed print.
    EXPECT_EQ(Entries(Summaries()[0], "Mathematik", "- Typenschnitte:"),
              (QStringList{"Schularbeit: 3,00", "Mitarbeit: 1,60"}));
    // cbKurve was not set here, so no page has a picture.
    for (const TQRPage& p : ReportsN().qrLUeb.Pages())
        for (const TQRPageItem& item : p.Items)
            EXPECT_NE(item.Kind, TQRPageItem::kPicture) << "no chart unless asked for";
}

TEST_F(GradeReportsTest, OneStudentOrTheClassOnPagesOfItsOwnOrOneAfterAnother)
{
    FillYear();
    // Makes Berger current; processing pending messages lets the change reach the print centre.
    dmMain->SetAktSchueler(2);
    ProcessPendingMessages();
    // rbSA prints Berger alone, on one page.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbSA), 1);
    EXPECT_EQ(Summaries().size(), 1);
    const QStringList page = PageTexts(ReportsN().qrLUeb.Pages()[0]);
    EXPECT_TRUE(page.contains("Berger Ben"));
    EXPECT_FALSE(page.contains("Adler Anna"));
    // rgMode index 1 prints the students one after another, so all three fit on a single page.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKA, [](TFrmPrinter& p) { p.rgMode->SetItemIndex(1); }), 1);
    EXPECT_EQ(Summaries().size(), 3);
}

// What a page of the overview shows from its top down: the students' lines,
// the headings of the grade rows, the rows and the summaries.
struct LUebSeite {
    // top is the item's top edge; was holds either a student's name or a kind, "Kopf", "Zeile" or
    // "Summe".
    struct Eintrag {
        double top;
        QString was;  // a student's name, "Kopf", "Zeile" or "Summe"
    };
    std::vector<Eintrag> eintraege;
    QStringList Folge() const
    {
        QStringList folge;
        for (const Eintrag& e : eintraege)
            folge << e.was;
        return folge;
    }
};

// Reduces a page to its student lines, its "Leistungstyp" headings, the subject cells of its grade
// rows and its rich-text summaries, and drops every other item. Sorting by top with stable_sort
// keeps items of equal height in page order.
LUebSeite SeiteOf(const TQRPage& page)
{
    LUebSeite s;
    for (const TQRPageItem& item : page.Items) {
        QString was;
        if (item.Kind == TQRPageItem::kRichText)
            was = "Summe";
        else if (item.Kind != TQRPageItem::kText)
            continue;
        else if (item.Text.endsWith("Anna") || item.Text.endsWith("Ben") || item.Text.endsWith("Clara"))
            was = item.Text;
        else if (item.Text == "Leistungstyp")
            was = "Kopf";
        else if (item.Text == "Mathematik" || item.Text == "Deutsch")
            was = "Zeile";
        else
            continue;
        s.eintraege.push_back({item.Rect.top(), was});
    }
    std::stable_sort(s.eintraege.begin(), s.eintraege.end(),
                     [](const auto& a, const auto& b) { return a.top < b.top; });
    return s;
}

TEST_F(GradeReportsTest, AStudentsPartGoneOnToANextPageStartsWithHisNameAndItsRowsWithTheHeading)
{
    FillYear();
    // Adler's rows, every third in Deutsch; how many a page holds below his
    // line and the heading.
    auto zeilen = [this](int n) {
        // One transaction covers the delete and all the inserts and is committed at the end.
        TADOTransaction t(dmMain->ADOConn);
        Sql("DELETE FROM Noten WHERE SID=1");
        for (int i = 0; i < n; ++i) {
            const int ngid = StoreGrade(1, Typ, 1, 1 + i % 5);
            if (i % 3 == 2)
                Sql(QString("UPDATE Notengruppen SET FID=%1 WHERE NGID=%2").arg(Deutsch).arg(ngid));
        }
        t.Commit();
    };
    zeilen(200);
    // 200 rows with the students one after another fill at least three pages; P is the number of
    // rows on the first.
    ASSERT_GE(PrintFromCentre(&TFrmPrinter::rbKF, [](TFrmPrinter& p) { p.rgMode->SetItemIndex(1); }), 3);
    const int P = static_cast<int>(SeiteOf(ReportsN().qrLUeb.Pages()[0]).Folge().count("Zeile"));
    ASSERT_GT(P, 30);

    // Around the end of a page the rows, their closing lines or the summary
    // go on to the next page, in one subject or all, a page per student or
    // one after another; each page so started says whose they are.
    // All subjects fill a page with about P rows, one subject with about
    // 3P / 2.
    const int Q = 3 * P / 2;
    // Values of n near one page of rows for all subjects (P), near one page for a single subject
    // (Q), and 3P + 5 for several pages.
    for (int n : {P - 2, P - 1, P, P + 1, Q - 1, Q, Q + 1, Q + 2, 3 * P + 5}) {
        zeilen(n);
        for (auto [option, mode] : {std::pair{&TFrmPrinter::rbKF, 0}, std::pair{&TFrmPrinter::rbKF, 1},
                                    std::pair{&TFrmPrinter::rbKA, 0}, std::pair{&TFrmPrinter::rbKA, 1}}) {
            // rbKA prints all subjects, rbKF the current one only.
            const bool alle = option == &TFrmPrinter::rbKA;
            SCOPED_TRACE(testing::Message() << n << " rows, all subjects " << alle << ", mode " << mode);
            ASSERT_GT(PrintFromCentre(option, [mode](TFrmPrinter& p) { p.rgMode->SetItemIndex(mode); }), 0);
            const auto& pages = ReportsN().qrLUeb.Pages();
            int adlerZeilen = 0;
            for (size_t i = 0; i < pages.size(); ++i) {
                const QStringList folge = SeiteOf(pages[i]).Folge();
                SCOPED_TRACE(testing::Message() << "page " << i + 1 << ": " << folge.join(", ").toStdString());
                // A page with no classified item is skipped.
                if (folge.isEmpty())
                    continue;
                EXPECT_TRUE(folge.first().endsWith("Anna") || folge.first().endsWith("Ben") ||
                            folge.first().endsWith("Clara"))
                    << "a page starts with a student's line";
                // schueler is the last student line on the page, kopf whether a heading came after
                // it, and leererKopf whether a heading still waits for its first row.
                QString schueler;
                bool kopf = false, leererKopf = false;
                for (const QString& was : folge) {
                    if (was == "Zeile") {
                        EXPECT_TRUE(kopf) << "rows under their heading";
                        // A bool added as 0 or 1, so this counts the rows under Adler's line.
                        adlerZeilen += schueler == "Adler Anna";
                        leererKopf = false;
                        continue;
                    }
                    // Anything other than a row right after a heading means the heading was
                    // printed over nothing.
                    EXPECT_FALSE(leererKopf) << "a heading over rows";
                    if (was == "Kopf") {
                        EXPECT_FALSE(kopf) << "one heading a student on a page";
                        kopf = leererKopf = true;
                    } else if (was != "Summe") {
                        // The same name twice in a row on one page would mean a student's line was
                        // repeated.
                        EXPECT_NE(was, schueler) << "a student's line once on a page";
                        schueler = was;
                        kopf = false;
                    }
                }
                // The page must not end with a heading over no rows.
                EXPECT_FALSE(leererKopf) << "a heading over rows";
            }
            // Each of Adler's rows prints exactly once across all pages: n rows with all subjects,
            // n - n / 3 in Mathematik.
            EXPECT_EQ(adlerZeilen, alle ? n : n - n / 3) << "every row once";
        }
    }
}

TEST_F(GradeReportsTest, GradeTypesWeightedZeroPrintMissingAverages)
{
    FillYear();
    // Sets every weight in KlassInfo to 0; Mitarbeit is then added with 0 too, so both types weigh
    // nothing.
    Sql("UPDATE KlassInfo SET Gewicht=0");
    Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                "VALUES (%1, %2, %3, 'Mitarbeit', 0, 0, TRUE)")
            .arg(Klasse)
            .arg(Fach)
            .arg(Typ2));
    for (int art : {0, 1, 2}) {
        // There is no grade page reload here; the summaries alone must show every average as
        // missing.
        dmMain->SetSchnittart(art);
        ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbKF), 3);
        EXPECT_EQ(Entries(Summaries()[0], "Mathematik", "- Notenschnitte:"),
                  (QStringList{"Gesamt: -,--", "1.HJ: -,--", "2.HJ: -,--"}))
            << art;
    }
}

// ---------------------------------------------------------------- averages of a subject

TEST(LUebSchnittTest, WeightsThatSumToNothingLeaveTheAverageMissing)
{
    // art is the average type, typGewicht the weight given with each grade, and hjGewicht the last
    // two entries of the part weights; hj and gesamt say whether HJ[1] and HJ[0] are expected.
    struct Case {
        int art;
        double typGewicht, hjGewicht;
        bool hj, gesamt;
    };
    // With a type weight of 0, no average exists for any art. With part weights of 0, art 2 keeps
    // HJ[1] but loses the total, while arts 0 and 1 keep both.
    for (const Case& c : {Case{0, 0, 1, false, false}, Case{1, 0, 1, false, false}, Case{2, 0, 1, false, false},
                          Case{2, 1, 0, true, false}, Case{0, 1, 0, true, true}, Case{1, 1, 0, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.art << " " << c.typGewicht << " " << c.hjGewicht);
        // Two grades of type 7 with values 2 and 4, so the type average is (2 + 4) / 2 = 3 in
        // every case.
        TSchnitt s(2);
        s.AddNote(1, 7, 2, 1, 0, c.typGewicht);
        s.AddNote(2, 7, 4, 1, 0, c.typGewicht);
        const TLUebSchnitt r = BerechneLUebSchnitt(s, c.art, {1, c.hjGewicht, c.hjGewicht});
        EXPECT_EQ(r.HJ[1].has_value(), c.hj);
        EXPECT_EQ(r.HJ[0].has_value(), c.gesamt);
        ASSERT_EQ(r.Typen.size(), 1u);
        EXPECT_DOUBLE_EQ(r.Typen[0].Schnitt.value_or(0), 3) << "a type's own average needs no type weight";
    }
}

TEST(LUebSchnittTest, ATwelfthGradeTypeCountsAndAnEmptyTableHasNoAverages)
{
    TSchnitt s(1);
    // Types 1 to 11 get a 2 and type 12 a 6, so every art gives a total of (11 x 2 + 6) / 12 =
    // 2.33.
    for (int typ = 1; typ <= 12; ++typ)
        s.AddNote(1, typ, typ <= 11 ? 2 : 6, 1, 0, 1);
    for (int art : {0, 1, 2}) {
        const TLUebSchnitt r = BerechneLUebSchnitt(s, art, {1, 1});
        ASSERT_EQ(r.Typen.size(), 12u) << art;
        EXPECT_EQ(r.Typen[11].TypID, 12);
        EXPECT_DOUBLE_EQ(r.Typen[11].Schnitt.value_or(0), 6);
        EXPECT_DOUBLE_EQ(r.HJ[0].value_or(0), (11 * 2 + 6) / 12.0) << art;
    }
    // An empty TSchnitt of two yields no part or total average and no type entries.
    const TLUebSchnitt leer = BerechneLUebSchnitt(TSchnitt(2), 1, {1, 1, 1});
    EXPECT_FALSE(leer.HJ[0] || leer.HJ[1] || leer.HJ[2]);
    EXPECT_TRUE(leer.Typen.empty());
}

// ---------------------------------------------------------------- final grades

// The texts of a page's row at the height of the text name.
QStringList RowOf(const TQRPage& page, const QString& name)
{
    // top stays -1 if name is absent; only items whose top lies within 20 of -1 are then gathered.
    double top = -1;
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText && item.Text == name)
            top = item.Rect.top();
    QStringList row;
    // Items within 20 of the name's top count as its row; the name itself is left out.
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText && item.Text != name && std::abs(item.Rect.top() - top) < 20)
            row << item.Text;
    return row;
}

TEST_F(GradeReportsTest, TheFinalGradesHaveAColumnPerSubjectAndTheTotalsInForceOfTheYearPart)
{
    FillYear();
    // Berger gets a second-part Deutsch total of 2. The next line sets Flags on Berger's grades of
    // value 2, and this total is his only one, so it prints as "2+".
    Gesamt(2, Deutsch, 2, 2, false);
    Sql("UPDATE Noten SET Flags=256 WHERE SID=2 AND Wert=2");
    TFrmEnd end;
    // The subjects in use, in their order.
    EXPECT_EQ(end.Faecher, (QStringList{"Mathematik", "Deutsch"}));
    // Part 1 of the final grades; DoPrint fills qrEnd.
    end.DoPrint(noEnd, 1, false);
    ASSERT_EQ(end.qrEnd.PageCount(), 1);
    const TQRPage& page = end.qrEnd.Pages()[0];
    const QStringList texts = PageTexts(page);
    for (const char* text : {"1a", "1. Halbjahr", "Notenübersicht", "Quilmar"})
        EXPECT_TRUE(texts.contains(text)) << text;
    EXPECT_EQ(end.Koepfe[0]->Lines.join(""), "Mathematik");
    // "Deutsch" has 7 letters, one letter per line of the vertical heading.
    EXPECT_EQ(end.Koepfe[1]->Lines.size(), 7) << "a letter a line";
    // Adler's part-1 totals: 2 in Mathematik and 1 in Deutsch.
    EXPECT_EQ(RowOf(page, "Adler Anna"), (QStringList{"2", "1"}));
    // Berger's part-1 Mathematik total of 4 is marked deleted, so his row is empty.
    EXPECT_EQ(RowOf(page, "Berger Ben"), QStringList{}) << "the deleted total is not in force";
    EXPECT_EQ(RowOf(page, "Cerny Clara"), QStringList{});
    // Both queries are closed again after printing.
    EXPECT_FALSE(dmSchule->ADOquSList.Active());
    EXPECT_FALSE(dmNoten->ADOquSemnoten.Active());

    // Part 2 is printed into the same qrEnd, so its first page now shows the second part.
    end.DoPrint(noEnd, 2, false);
    const TQRPage& second = end.qrEnd.Pages()[0];
    EXPECT_TRUE(PageTexts(second).contains("2. Halbjahr"));
    EXPECT_EQ(RowOf(second, "Adler Anna"), QStringList{"3"});
    EXPECT_EQ(RowOf(second, "Berger Ben"), QStringList{"2+"});
}

TEST_F(GradeReportsTest, ManySubjectsNarrowTheFinalGradeColumnsToTheSheet)
{
    // Thirty subjects with Sort 11 to 40; only the thirtieth is disabled.
    for (int i = 1; i <= 30; ++i)
        Sql(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, %1, 'Fach %1', %2)")
                .arg(i + 10)
                .arg(i == 30 ? "TRUE" : "FALSE"));
    TFrmEnd end;
    // Mathematik plus the 29 enabled subjects; the disabled one gets no column.
    ASSERT_EQ(end.Labels.size(), 30u) << "Mathematik and 29 enabled ones";
    const TQRLabel* last = end.Labels.back();
    // The last column ends within the band's width, with 0.01 allowed for rounding.
    EXPECT_LE(last->Left + last->Width, end.DetailBand1->Width() + 0.01);
    // Each column is as wide as the spacing between columns, so they touch without gaps.
    EXPECT_NEAR(end.Labels[0]->Width, end.Labels[1]->Left - end.Labels[0]->Left, 0.01);
}

TEST_F(GradeReportsTest, TheFinalGradesPrintFromThePrintCentreAndAnEmptyClassPrintsNothing)
{
    FillYear();
    // The class prints one page of final grades.
    ASSERT_EQ(PrintFromCentre(&TFrmPrinter::rbEnd), 1);
    EXPECT_EQ(SimulatedJobs().back().Title, "Endnoten - Übersicht");
    // Deleting all groups leaves the class without students, so the final grades print no job
    // while the overview still prints one page.
    Sql("DELETE FROM Gruppen");
    EXPECT_EQ(PrintFromCentre(&TFrmPrinter::rbEnd), 0);
    EXPECT_EQ(PrintFromCentre(&TFrmPrinter::rbKF), 1) << "the overview prints its frame";
}

// ---------------------------------------------------------------- grading keys

TEST_F(GradeReportsTest, TheKeyEditorPreviewsTheKeyWithItsDescriptionAndTable)
{
    TfrmSkala skala;
    skala.edBezeichnung->setText("SA-Schlüssel");
    skala.rgDetails->SetItemIndex(0);
    skala.rgSubDetails->SetItemIndex(0);
    // rgDetailsClick applies the chosen key kind and detail before printing.
    skala.rgDetailsClick();
    // The handler is registered before btnDruck opens the preview, and it closes the preview.
    dialogs->OnForm("FrmPrev", [](TForm& prev) { prev.Close(); });
    skala.btnDruck->click();
    EXPECT_TRUE(dialogs->Shown.contains("Form:FrmPrev"));
    TFrmSchlDruck& d = *FrmSchlDruck;
    const QStringList texts = PageTexts(d.qrSchlDruck.Pages()[0]);
    for (const char* text : {"Quilmar Notenschlüssel", "SA-Schlüssel", "Schlüsselart: Punkteschlüssel",
                             "Details: nach Punkten", "Stufen: 5", "Punktemaximum: 100", "Punkteminimum: 0"})
        EXPECT_TRUE(texts.contains(text)) << text;
    // Five steps from 0 to 100 points, worst grade first.
    EXPECT_EQ(d.Spalte1->Lines, (QStringList{"Note", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(d.Spalte2->Lines, (QStringList{"von (>=) ... Punkte", "0", "50", "63", "76", "89"}));
    // Each row's upper bound equals the next row's lower bound; for example, 50 ends grade 5 and
    // starts grade 4.
    EXPECT_EQ(d.Spalte3->Lines, (QStringList{"bis (<) ... Punkte", "50", "63", "76", "89", "100"}));

    // A linear key prints its points table, the points of one grade in a row.
    skala.rgSubDetails->SetItemIndex(2);
    skala.rgDetailsClick();
    skala.edPunkteMax->setText("20");
    skala.edPunkteMin->setText("10");
    const TSkalaDruck linear = skala.DruckDaten();
    EXPECT_TRUE(linear.Zeilen.contains("Stufen: Ganze Noten"));
    EXPECT_EQ(linear.Spalten[0].value(0), "Punkte");
    EXPECT_EQ(linear.Spalten[1].value(0), "Note");
    EXPECT_EQ(linear.Spalten[0].size(), linear.Spalten[1].size());
    EXPECT_EQ(linear.Spalten[1].mid(1), (QStringList{"5", "4", "3", "2", "1"}));
    int next = 0;
    // Each range "a - b" must start one after the previous end, beginning at 0.
    for (const QString& punkte : linear.Spalten[0].mid(1)) {
        const QStringList range = punkte.split(" - ");
        EXPECT_EQ(range.first().toInt(), next) << "each row starts after the one before";
        next = range.last().toInt() + 1;
    }
    // After the last row, next is that row's end + 1, so 21 means the table reaches the maximum of
    // 20.
    EXPECT_EQ(next, 21) << "to the maximum";
    // The linear key has no third column.
    EXPECT_TRUE(linear.Spalten[2].isEmpty());
}

}  // namespace
