// The Dediv grade form: a row per student of the grade page, the grades of
// the first three grade types in five columns each per year part, the
// averages, and margins that follow the printer's rotation and the print
// position's correction.

#include "grades/GradePageFixture.h"
#include "platform/Printers.h"
#include "printing/ClassPrintFixture.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmReports.h"

#include <QRadioButton>
#include <cmath>

namespace {

class GradeFormPrintTest : public GradePageTest {
protected:
    void SetUp() override
    {
        GradePageTest::SetUp();
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        Printer()->SetPrinterIndex(0);
        FrmPrinter->edHorz->SetValue(0);
        FrmPrinter->edVert->SetValue(0);
    }
    void TearDown() override
    {
        GradePageTest::TearDown();
        SimulatePrinters(std::nullopt);
    }

    void PrintForm()
    {
        dialogs->OnForm("FrmPrinter", [](TForm& f) {
            auto& p = static_cast<TFrmPrinter&>(f);
            p.rbNTimer->click();
            p.btnPrintN->click();
            p.btnCancel->click();
        });
        FrmPrinter->ShowModal();
    }

    // The texts of a student's row by label: number 0, name 1, the grade
    // columns from 2, the averages last.
    static std::map<int, QString> Row(const QString& name)
    {
        const TQuickRep& r = FrmPrinter->qrNTimer;
        std::map<int, QString> row;
        if (r.PageCount() < 1)
            return row;
        const TQRPage& page = r.Pages()[0];
        double top = -1;
        for (const TQRPageItem* item : TextItems(page))
            if (item->Text == name)
                top = item->Rect.top();
        const auto& labels = FrmPrinter->NTimerLabels;
        for (const TQRPageItem* item : TextItems(page)) {
            if (std::abs(item->Rect.top() - top) > 0.5)
                continue;
            for (size_t i = 0; i < labels.size(); ++i)
                if (std::abs(item->Rect.left() - (r.Page.LeftMargin + labels[i]->Left)) < 0.5)
                    row[int(i)] = item->Text;
        }
        return row;
    }
};

TEST_F(GradeFormPrintTest, EachTypesGradesStandInTheirYearPartsGroupBesideTheAverages)
{
    StoreGrade(1, Typ, 1, 2);
    StoreGrade(1, Typ, 2, 3);
    StoreGrade(1, Typ2, 1, 4);
    StoreGrade(1, TypGesamtnote, 1, 2);
    FraNoten->LoadNotenGrid();
    PrintForm();
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Orientation, poLandscape);
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);
    EXPECT_EQ(FrmPrinter->qrlbKlasse->Caption, "1a");
    EXPECT_EQ(FrmPrinter->qrlbFach->Caption, "Mathematik");

    const auto row = Row("Adler Anna");
    const std::map<int, QString> expected = {{0, "1"},
                                             {1, "Adler Anna"},
                                             {2, "2"},
                                             {7, "4"},
                                             {17, Students().Cells(4, 1)},
                                             {18, "3"},
                                             {33, Students().Cells(5, 1)},
                                             {34, Students().Cells(3, 1)}};
    EXPECT_EQ(row, expected);
    EXPECT_EQ(Row("Cerny Clara"), (std::map<int, QString>{{0, "3"}, {1, "Cerny Clara"}}));
}

TEST_F(GradeFormPrintTest, AGroupTakesFiveGradesAndLeavesTheNextGroupAndTheAveragesAlone)
{
    // A third type, whose second year part's group is the last before the
    // averages.
    Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 3, 'Test', 0)");
    const int typ3 = Count("SELECT PID FROM Params WHERE PTyp=6 AND Bezeichnung='Test'");
    dmMain->RefreshLists(ptAlle);
    FraNoten->BuildNotenMatrizen();
    for (int i = 0; i < 7; ++i) {
        StoreGrade(2, Typ, 1, 1 + i % 5);
        StoreGrade(2, typ3, 2, 1 + i % 5);
    }
    StoreGrade(2, Typ2, 1, 5);
    FraNoten->LoadNotenGrid();
    PrintForm();
    ASSERT_EQ(SimulatedJobs().size(), 1u);

    const auto row = Row("Berger Ben");
    // The first five grades of each group, in their order on the page.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row.at(2 + i), QString::number(1 + i)) << i;
        EXPECT_EQ(row.at(28 + i), QString::number(1 + i)) << i;
    }
    EXPECT_EQ(row.at(7), "5");
    EXPECT_FALSE(row.contains(8));
    EXPECT_EQ(row.at(33), Students().Cells(5, 2));
    EXPECT_EQ(row.at(34), Students().Cells(3, 2));
}

TEST_F(GradeFormPrintTest, NoTwoFieldsOfARowShareRoomAndTheRowKeepsToTheFormInTheFormsOrderAndWidths)
{
    // Both year parts of a block filled, and the averages beside them.
    for (int hj : {1, 2})
        for (int i = 0; i < 5; ++i) {
            StoreGrade(1, Typ, hj, 1 + (i + hj) % 5);
            StoreGrade(1, Typ2, hj, 1 + i % 4);
        }
    FraNoten->LoadNotenGrid();
    for (bool invert : {false, true}) {
        FrmPrinter->cbInvertRot->setChecked(invert);
        PrintForm();
        const TQuickRep& r = FrmPrinter->qrNTimer;
        ASSERT_EQ(r.PageCount(), 1);
        const auto& labels = FrmPrinter->NTimerLabels;
        ASSERT_EQ(labels.size(), 35u);
        // The fields as the form has them: number, name, fifteen grades, the
        // first year part's average, fifteen grades, its average, the total.
        for (size_t i = 0; i < labels.size(); ++i) {
            const double width = i == 0 ? 50 : i == 1 ? 510 : i == 17 || i == 33 ? 70 : i == 34 ? 85 : 60;
            EXPECT_EQ(labels[i]->Width, width) << i;
        }

        // Where the texts of Adler's row landed on the page.
        double top = -1;
        for (const TQRPageItem* item : TextItems(r.Pages()[0]))
            if (item->Text == "Adler Anna")
                top = item->Rect.top();
        std::vector<const TQRPageItem*> row;
        for (const TQRPageItem* item : TextItems(r.Pages()[0]))
            if (std::abs(item->Rect.top() - top) < 0.5)
                row.push_back(item);
        ASSERT_EQ(row.size(), 2u + 20 + 3) << invert;
        std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->Rect.left() < b->Rect.left(); });
        const double formLeft = r.Page.LeftMargin, formRight = formLeft + 2600;
        EXPECT_GE(row.front()->Rect.left(), formLeft) << invert;
        EXPECT_LE(row.back()->Rect.right(), formRight + 0.01) << invert;
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_LE(row[i - 1]->Rect.right(), row[i]->Rect.left() + 0.01)
                << invert << ": \"" << row[i - 1]->Text.toStdString() << "\" runs into \"" << row[i]->Text.toStdString()
                << "\"";
        for (const TQRPageItem* item : row)
            EXPECT_FALSE(item->Text.endsWith(u'…')) << "\"" << item->Text.toStdString() << "\" fits its field";
        EXPECT_EQ(row.back()->Text, Students().Cells(3, 1)) << "the total last";
    }
}

TEST_F(GradeFormPrintTest, MarginsFollowTheRotationAndTheCorrectionButNeverGoBelowNought)
{
    struct Case {
        int horz, vert;
        bool invert;
    };
    const Case cases[] = {{0, 0, false},    {0, 0, true},        {999, 999, false},
                          {999, 999, true}, {-999, -999, false}, {-999, -999, true}};
    for (const Case& c : cases) {
        FrmPrinter->edHorz->SetValue(c.horz);
        FrmPrinter->edVert->SetValue(c.vert);
        FrmPrinter->cbInvertRot->setChecked(c.invert);
        PrintForm();
        const TQRPageSetup& page = FrmPrinter->qrNTimer.Page;
        for (double m : {page.LeftMargin, page.RightMargin, page.TopMargin, page.BottomMargin})
            EXPECT_GE(m, 0) << c.horz << " " << c.invert;
        EXPECT_EQ(page.TopMargin, page.BottomMargin);
        if (c.horz == 0) {
            // The form is 279 mm long; the sheet's other 18 mm stay at the
            // left when the printer turns the sheet one way.
            const bool oneWay = TFrmReports::LandscapeRotation(c.invert) < 181;
            EXPECT_EQ(page.LeftMargin, oneWay ? 320 : 140) << c.invert;
            EXPECT_EQ(page.RightMargin, 50) << c.invert;
            EXPECT_EQ(page.TopMargin, 50) << c.invert;
        }
    }
}

TEST_F(GradeFormPrintTest, AClassWithoutStudentsPrintsTheFormWithoutRows)
{
    Sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '1b', '', FALSE, 0, 2)")
            .arg(Jahr));
    dmMain->RefreshLists(ptAlle);
    dmMain->SetAktKlGr(Count("SELECT MAX(KID) FROM Klassen"));
    // Another page is shown: the grade page is loaded for the form.
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgParams);
    FrmMain->pcMainChange();
    ProcessPendingMessages();
    PrintForm();
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);
    EXPECT_EQ(FrmPrinter->qrlbKlasse->Caption, "1b");
    EXPECT_EQ(FrmPrinter->NTimerRowNo, 0);
    for (const QString& t : Texts(FrmPrinter->qrNTimer.Pages()[0]))
        EXPECT_FALSE(t == "Adler Anna" || t == "YYY") << t.toStdString();
}

}  // namespace
