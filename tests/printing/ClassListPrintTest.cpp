// The printed check list: the caption and legend of the list's kind, the 32
// columns with their dates over the marks, shaded every other column, the
// students with their sums; printed and previewed from the tab's buttons.

#include "core/uMain.h"
#include "printing/ClassPrintFixture.h"
#include "printing/uFrmListendruck.h"
#include "printing/uFrmPrev.h"
#include "school/ClassListFixture.h"

#include <QFile>

namespace {

class ClassListPrintTest : public ClassPrintTest {
protected:
    void SetUp() override
    {
        ClassPrintTest::SetUp();
        AddStudents(1, 3);
        Reload();
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgSchueler);
        ShowTab(TFraSchueler::tabListen);
    }

    // A list of the kind with marks: student 1 mark A in column 0, student 2
    // marks A and B in column 5; column 5 dated 24.12.2005.
    void MakeList(int typ)
    {
        kennung = NeueListe(*dialogs, typ, "Deutsch 5a\nzweite Zeile");
        ASSERT_GE(kennung, 1);
        GoToStudent(1);
        dmSchule->ToggleMarke(false);
        dmSchule->SetListeSpalte(5);
        GoToStudent(2);
        dmSchule->ToggleMarke(false);
        dmSchule->ToggleMarke(true);
        ASSERT_TRUE(dmSchule->SetListeDatum(QDateToDateTime(QDate(2005, 12, 24))));
    }

    // The report prepared for the current list, as the print action hands it over.
    std::unique_ptr<TFrmListendruck> Prepared()
    {
        auto form = std::make_unique<TFrmListendruck>();
        form->Daten = dmSchule->ListeDaten;
        form->qrLDruck.Prepare();
        return form;
    }

    // The texts drawn in column i on page 1: its heading ("head") above the
    // first student, or its marks ("row") from the first student down.
    static QStringList ColumnTexts(const TFrmListendruck& form, int i, const QString& part)
    {
        const TQRPage& page = form.qrLDruck.Pages()[0];
        double firstRow = 0;
        for (const TQRPageItem* item : TextItems(page))
            if (item->Text == "Name01 Vorname")
                firstRow = item->Rect.top();
        const double left = form.qrLDruck.Page.LeftMargin + form.Marken[i]->Left;
        QStringList texts;
        for (const TQRPageItem* item : TextItems(page))
            if (std::abs(item->Rect.left() - left) < 0.5 && (item->Rect.top() >= firstRow) == (part == "row"))
                texts << item->Text;
        return texts;
    }

    int kennung = 0;
};

TEST_F(ClassListPrintTest, AnAttendanceListPrintsItsMarksUnderTheDatesOfTheColumns)
{
    MakeList(nlFehltage);
    const auto form = Prepared();
    ASSERT_EQ(form->qrLDruck.PageCount(), 1);
    const QStringList texts = Texts(form->qrLDruck.Pages()[0]);
    for (const char* expected : {"Deutsch 5a", "Anwesenheitskontrolle (AN)", "E/U", "SID", "Klasse", "Name", "2009/10",
                                 "Liste", "Quilmar", "Name01 Vorname", "Name03 Vorname"})
        EXPECT_TRUE(texts.contains(expected)) << expected << texts.join("|").toStdString();
    // Column 0 without a date, column 5 with its day and month.
    EXPECT_EQ(ColumnTexts(*form, 0, "head"), (QStringList{"*"}));
    EXPECT_EQ(ColumnTexts(*form, 5, "head"), (QStringList{"24", "12"}));
    // Student 1: mark A without B in column 0 is "U"; student 2: "E" in column 5.
    EXPECT_EQ(ColumnTexts(*form, 0, "row"), (QStringList{"U", " ", " "}));
    EXPECT_EQ(ColumnTexts(*form, 5, "row"), (QStringList{" ", "E", " "}));
    EXPECT_EQ(ColumnTexts(*form, 31, "row"), (QStringList{" ", " ", " "}));
}

TEST_F(ClassListPrintTest, EveryKindPrintsItsCaptionLegendAndMarks)
{
    struct Case {
        int typ;
        const char* caption;
        const char* legend;
        const char* markB;
    };
    // A list made as "Sonstige" prints as a general list.
    for (const Case& c : {Case{nlFehltage, "Anwesenheitskontrolle (AN)", "E/U", "E"},
                          Case{nlHausuebung, "Hausaufgabenkontrolle (HA)", "T/F", "T"},
                          Case{nlSonstige, "Allgemeine Liste (*)", "+/-", "+"}}) {
        SCOPED_TRACE(c.caption);
        MakeList(c.typ);
        const auto form = Prepared();
        EXPECT_EQ(form->qrlbInfo->Caption, c.caption);
        EXPECT_EQ(form->qrlbInfo2->Caption, c.legend);
        EXPECT_EQ(ColumnTexts(*form, 5, "row"), (QStringList{" ", c.markB, " "}));
    }
}

TEST_F(ClassListPrintTest, OddColumnsAreShadedAndTheColumnsShareTheRoomBetweenNameAndSums)
{
    MakeList(nlFehltage);
    const auto form = Prepared();
    int shaded = 0;
    for (const TQRPageItem& item : form->qrLDruck.Pages()[0].Items)
        if (item.Kind == TQRPageItem::kFill && item.Color == 0xEEEEEE)
            ++shaded;
    EXPECT_EQ(shaded, 16 * (1 + 3));  // the headings and three rows
    const double x0 = form->qrdbName->Left + form->qrdbName->Width + 10;
    EXPECT_DOUBLE_EQ(form->Marken[0]->Left, x0);
    EXPECT_DOUBLE_EQ(form->Marken[31]->Left + form->Marken[31]->Width, form->qrdbSumme->Left - 30);
    EXPECT_DOUBLE_EQ(form->Koepfe[7]->Left, form->Marken[7]->Left);
}

TEST_F(ClassListPrintTest, PrintingAndPreviewFromTheTabKeepTheGridOnItsStudent)
{
    MakeList(nlHausuebung);
    GoToStudent(2);
    const size_t jobs = SimulatedJobs().size();
    FraSchueler->btnPrintListe->click();
    ASSERT_EQ(SimulatedJobs().size(), jobs + 1);
    EXPECT_EQ(SimulatedJobs().back().Title, "Liste");
    EXPECT_EQ(SimulatedJobs().back().Pages, 1);
    EXPECT_TRUE(QFile::exists(SimulatedJobs().back().FileName));
    EXPECT_EQ(dmSchule->ADOquListen.FieldByName("SID")->AsInteger(), 2);

    int pages = 0;
    dialogs->OnForm("FrmPrev", [&pages](TForm& f) {
        auto& prev = static_cast<TFrmPrev&>(f);
        pages = prev.PageCount();
        prev.btnClose->click();
    });
    FraSchueler->btnPrevListe->click();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(SimulatedJobs().size(), jobs + 1);
    EXPECT_EQ(dmSchule->ADOquListen.FieldByName("SID")->AsInteger(), 2);
}

TEST_F(ClassListPrintTest, AListOfFortyStudentsGoesOnToASecondPage)
{
    AddStudents(4, 80);
    Reload();
    MakeList(nlFehltage);
    const auto form = Prepared();
    EXPECT_EQ(form->qrLDruck.PageCount(), 2);
    // The title with the dates is on the first page only; the header on every page.
    EXPECT_FALSE(Texts(form->qrLDruck.Pages()[1]).contains("Anwesenheitskontrolle (AN)"));
    EXPECT_TRUE(Texts(form->qrLDruck.Pages()[1]).contains("Liste"));
}

}  // namespace
