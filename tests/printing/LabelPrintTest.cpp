// Address labels: the sheet's grid of labels, the four lines and their
// spacing, labels that do not fit, the layout files and the copy of the
// last layout in the settings store, and closing with unsaved changes.

#include "core/uSettings.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "printing/ClassPrintFixture.h"
#include "printing/uFrmEti.h"
#include "printing/uFrmPrinter.h"
#include "school/uDmSchule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Returns the first text item on the page whose text matches exactly, or nullptr, so callers can
// test the result as a flag or dereference it once found.
const TQRPageItem* find(const TQRPage& page, const QString& text)
{
    for (const TQRPageItem* item : TextItems(page))
        if (item->Text == text)
            return item;
    return nullptr;
}

class LabelPrintTest : public ClassPrintTest {
protected:
    // findText gives -1 for a name the list lacks, which clears the selection; the assertion then
    // fails with the field name, but being fatal inside a helper it only leaves Choose and the
    // test runs on.
    static void Choose(QComboBox* combo, const QString& field)
    {
        combo->setCurrentIndex(combo->findText(field));
        ASSERT_GE(combo->currentIndex(), 0) << field.toStdString();
    }
};

TEST_F(LabelPrintTest, TheDefaultSheetHasFourColumnsOfTenLabelsFilledRowByRow)
{
    AddStudents(1, 45);
    TFrmEti eti;
    Choose(eti.cb1[0], "Famname");
    eti.PrintEtiketten(false);
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    // Forty-five students at forty per sheet leave five for the second page, where student 45 is
    // looked for at the end.
    EXPECT_EQ(SimulatedJobs()[0].Pages, 2) << "40 labels on the first sheet";
    EXPECT_EQ(eti.qrPickerl.Page.Columns, 4);
    const TQRPage& sheet = eti.qrPickerl.Pages()[0];
    // Half of 254 less two lines of 45 and two gaps of (127 - 90) / 7.
    const double line1 = 127 - 2 * (45 + 37.0 / 7);
    struct Case {
        int student, column, row;
    };
    // Labels fill a row before the next: student 5 starts row 1 in column 0, and student 40 closes
    // the sheet in column 3 of row 9.
    for (const Case& c : {Case{1, 0, 0}, Case{2, 1, 0}, Case{4, 3, 0}, Case{5, 0, 1}, Case{40, 3, 9}}) {
        // The number is padded to two digits, so student 5 is looked up as Name05.
        const TQRPageItem* item = find(sheet, QStringLiteral("Name%1").arg(c.student, 2, 10, QChar('0')));
        ASSERT_TRUE(item) << c.student;
        // Left edge 100, label pitch 485 and an inset of 20: student 40 in column 3 starts at 100
        // + 1455 + 20 = 1575.
        EXPECT_DOUBLE_EQ(item->Rect.left(), 100 + c.column * 485 + 20) << c.student;
        // Tops step by the label height 254 from 100; the first line sits line1, about 26.43,
        // below each label's top.
        EXPECT_DOUBLE_EQ(item->Rect.top(), 100 + c.row * 254 + line1) << c.student;
    }
    EXPECT_TRUE(find(eti.qrPickerl.Pages()[1], "Name45"));
}

TEST_F(LabelPrintTest, TheLineSpacingSetsTheFourLinesSymmetricAboutTheMiddle)
{
    AddStudents(1, 1);
    TFrmEti eti;
    struct Case {
        int dist;
        double gap;
    };
    // H = 127, two lines of 45; the rest shared by 7, 5 or 3.
    for (const Case& c : {Case{0, 37.0 / 7}, Case{1, 37.0 / 5}, Case{2, 37.0 / 3}}) {
        eti.rgDist->SetItemIndex(c.dist);
        eti.PrintEtiketten(false);
        const double line1 = 127 - 2 * (45 + c.gap);
        // Each line is 45 high and the space between the second and third lines is twice the gap,
        // so that pair straddles the middle.
        const double tops[] = {line1, line1 + 45 + c.gap, line1 + 90 + 3 * c.gap, line1 + 135 + 4 * c.gap};
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(eti.QRExpr[i]->Top, tops[i]) << c.dist << " line " << i + 1;
        // With the dist 2 numbers, 12.33 + 196.67 + 45 = 254: the space above the first line
        // equals the space below the fourth.
        EXPECT_DOUBLE_EQ(tops[0] + tops[3] + 45, 254) << "symmetric";
    }
}

TEST_F(LabelPrintTest, LabelsOfNoWidthOrWiderThanTheSheetPrintInOneColumn)
{
    AddStudents(1, 3);
    TFrmEti eti;
    Choose(eti.cb1[0], "Famname");
    // Widths 0, 2500 and 2001 each fall back to one column; Name02 at 120, the first column's left
    // edge, shows the second label stacks under the first rather than beside it.
    for (int width : {0, 2500, 2001}) {
        eti.seWidth->SetValue(width);
        eti.PrintEtiketten(false);
        EXPECT_EQ(eti.qrPickerl.Page.Columns, 1) << width;
        EXPECT_EQ(find(eti.qrPickerl.Pages()[0], "Name02")->Rect.left(), 120) << width;
    }
    EXPECT_EQ(SimulatedJobs().size(), 3u);
}

TEST_F(LabelPrintTest, LabelsTooLowForFourLinesAskForTheHeightAndPrintNothing)
{
    AddStudents(1, 3);
    TFrmEti eti;
    // Two lines of 45 fill 90; at height 181 half the label is 90.5 and the job goes through.
    eti.seHeight->SetValue(181);
    eti.PrintEtiketten(false);
    EXPECT_EQ(SimulatedJobs().size(), 1u) << "half of 181 holds two lines of 45";
    // At 180 half the label is exactly 90, which is rejected: the window asks for a height, the OK
    // answer is used up, and no second job appears.
    eti.seHeight->SetValue(180);
    dialogs->Answer("Höhe?", mrOk);
    eti.PrintEtiketten(false);
    EXPECT_EQ(SimulatedJobs().size(), 1u);
}

TEST_F(LabelPrintTest, ALineIsTheFreeTextThenTheFirstFieldAndTheSecondAfterTwoBlanks)
{
    AddStudents(1, 1);
    // Student 1 gets a postcode and a town so the second line has values for both of its fields.
    Sql("UPDATE Schueler SET PLZ='12345', Ort='Neustadt' WHERE SID=1");
    TFrmEti eti;
    eti.ed11->setText("An ");
    Choose(eti.cb1[0], "Vorname");
    Choose(eti.cb2[0], "Famname");
    Choose(eti.cb1[1], "PLZ");
    Choose(eti.cb2[1], "Ort");
    // The third line gets a second field but no first; the count of two text items shows it prints
    // nothing.
    Choose(eti.cb2[2], "Ort");
    eti.cbF[0]->setChecked(true);
    eti.PrintEtiketten(false);
    const TQRPage& sheet = eti.qrPickerl.Pages()[0];
    // The free text leads, the first field follows directly, and two blanks part it from the
    // second.
    EXPECT_TRUE(find(sheet, "An Vorname  Name01"));
    EXPECT_TRUE(find(sheet, "12345  Neustadt"));
    EXPECT_EQ(TextItems(sheet).size(), 2u) << "a second field alone prints nothing";
    EXPECT_EQ(find(sheet, "An Vorname  Name01")->Font.Style, fsBold);
    EXPECT_EQ(find(sheet, "12345  Neustadt")->Font.Style, 0);
}

TEST_F(LabelPrintTest, ALayoutSavedToAFileComesBackInTheNextWindowWithCommaAndUmlaut)
{
    AddStudents(1, 1);
    // The layout file lies in the work folder under the program directory, which the save dialog
    // must offer as its start.
    const QString file = Prog() + "ETTI/Klasse.ini";
    {
        TFrmEti eti;
        EXPECT_EQ(eti.WorkPath, Prog() + "ETTI/");
        eti.seLeft->SetValue(80);
        eti.seWidth->SetValue(700);
        eti.rgDist->SetItemIndex(2);
        // A comma and an umlaut in the free text must survive the round trip through the file.
        eti.ed11->setText("Familie Müller, z. Hd. ");
        Choose(eti.cb1[2], "Ort");
        eti.cbF[3]->setChecked(true);
        dialogs->SaveFile(file);
        EXPECT_TRUE(eti.Save(false));
        EXPECT_EQ(dialogs->FileRequests.back().InitialDir, Prog() + "ETTI/");
        EXPECT_EQ(dialogs->FileRequests.back().DefaultExt, "ini");
        // After saving, the caption carries the file name in brackets and the layout counts as
        // unmodified.
        EXPECT_EQ(eti.Caption(), "RERovev: [Klasse.ini]");
        EXPECT_FALSE(eti.Modified);
        eti.Close();
    }
    // Closing records the file's path in the settings store, which the next window reads to reopen
    // it.
    EXPECT_EQ(TRegIniFile(kEtiRegKey).ReadString("Data", "Filename", ""), file);
    // The settings store's copy is not used while the file is there.
    TRegIniFile(kEtiRegKey).WriteInteger("Size", "Left", 300);
    TFrmEti eti;
    EXPECT_EQ(eti.Filename, file);
    // Left comes back as 80, not the 300 just written to the store, so the values came from the
    // file.
    EXPECT_EQ(eti.seLeft->Value(), 80);
    EXPECT_EQ(eti.seWidth->Value(), 700);
    EXPECT_EQ(eti.rgDist->ItemIndex(), 2);
    EXPECT_EQ(eti.ed11->text(), "Familie Müller, z. Hd. ");
    EXPECT_EQ(eti.cb1[2]->currentText(), "Ort");
    // The first chooser of line one was never set and stays empty after loading.
    EXPECT_EQ(eti.cb1[0]->currentIndex(), -1);
    EXPECT_TRUE(eti.cbF[3]->isChecked());
    EXPECT_FALSE(eti.Modified);
}

TEST_F(LabelPrintTest, WithoutItsFileTheLastLayoutComesFromTheSettingsStore)
{
    AddStudents(1, 1);
    {
        TFrmEti eti;
        eti.seTop->SetValue(150);
        Choose(eti.cb1[0], "Famname");
        // Cleared so that closing asks nothing; the layout still reaches the settings store, as
        // the reads below show.
        eti.Modified = false;
        eti.Close();
    }
    TRegIniFile reg(kEtiRegKey);
    // Points the store at a file this test never creates, so the window must fall back to the
    // store's own copy.
    reg.WriteString("Data", "Filename", Prog() + "ETTI/weg.ini");
    // An unknown field name; the window leaves the matching chooser empty instead of failing.
    reg.WriteString("Zeilen", "12", "Unbekannt");
    reg.UpdateFile();
    TFrmEti eti;
    EXPECT_EQ(eti.Filename, "");
    EXPECT_EQ(eti.Caption(), "Quilmar - Etikettendruck");
    EXPECT_EQ(eti.seTop->Value(), 150);
    EXPECT_EQ(eti.cb1[0]->currentText(), "Famname");
    EXPECT_EQ(eti.cb1[1]->currentIndex(), -1) << "a field the list lacks selects nothing";
}

TEST_F(LabelPrintTest, ALayoutFileOfAnotherProgramOpensWithItsUmlautsAndCommas)
{
    AddStudents(1, 1);
    // A file outside the work folder, written as raw bytes with CRLF endings, a trailing blank,
    // and section and key names in other cases than the program writes.
    const QString file = Path("alt.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[size]\r\nleft=50\r\nHEIGHT=300\r\n[ZEILEN]\r\ntext=Gr\xFC\xDF"
        "e, Familie \r\n11=famname\r\nf1=1\r\n");
    f.close();
    TFrmEti eti;
    dialogs->OpenFile(file);
    eti.mnOeffnen->trigger();
    EXPECT_EQ(eti.Filename, file);
    // Opening a file moves the work folder to that file's directory.
    EXPECT_EQ(eti.WorkPath, Dir());
    EXPECT_EQ(eti.seLeft->Value(), 50);
    EXPECT_EQ(eti.seHeight->Value(), 300);
    // The trailing blank of the stored text is gone after loading, and the lower-case field name
    // still selects Famname.
    EXPECT_EQ(eti.ed11->text(), "Grüße, Familie");
    EXPECT_EQ(eti.cb1[0]->currentText(), "Famname");
    EXPECT_TRUE(eti.cbF[0]->isChecked());

    // New drops the file and restores the defaults: left 100, height 254, no fields and no bold.
    eti.mnNeu->trigger();
    EXPECT_EQ(eti.Filename, "");
    EXPECT_EQ(eti.seLeft->Value(), 100);
    EXPECT_EQ(eti.seHeight->Value(), 254);
    EXPECT_EQ(eti.cb1[0]->currentIndex(), -1);
    EXPECT_FALSE(eti.cbF[0]->isChecked());
}

TEST_F(LabelPrintTest, ClosingWithChangesAsksAndCancellingTheSaveKeepsTheWindowOpen)
{
    AddStudents(1, 1);
    dialogs->OnForm("FrmPrinter", [this](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        p.pcPrint->SetActivePageIndex(ppSchueler);
        p.rbEtikett->click();
        EXPECT_TRUE(p.btnSetupEti->isVisibleTo(p.tsSchueler));
        // Changing the width marks the layout modified, so closing asks whether to save.
        dialogs->OnForm("FrmEti", [](TForm& form) {
            auto& eti = static_cast<TFrmEti&>(form);
            eti.seWidth->SetValue(600);
            eti.btnClose->click();
        });
        dialogs->Answer("Geänderte Einstellungen speichern?", mrYes);
        // The empty path leaves the save undone, so the close is refused and the next handler
        // finds the window still open with width 600.
        dialogs->SaveFile("");
        // The window refused to close; now it is saved.
        dialogs->OnForm("FrmEti", [](TForm& form) {
            auto& eti = static_cast<TFrmEti&>(form);
            EXPECT_EQ(eti.seWidth->Value(), 600);
            eti.btnClose->click();
        });
        dialogs->Answer("Geänderte Einstellungen speichern?", mrYes);
        dialogs->SaveFile(Path("neu.ini"));
        // Opens the label window; the first close is refused, the second saves to neu.ini.
        p.btnSetupEti->click();
        p.btnCancel->click();
    });
    FrmPrinter->ShowModal();
    EXPECT_EQ(TIniFile(Path("neu.ini")).ReadInteger("Size", "Width", 0), 600);
    EXPECT_EQ(TRegIniFile(kEtiRegKey).ReadInteger("Size", "Width", 0), 600);
    // Once the print centre is gone, the student list query is closed.
    EXPECT_FALSE(dmSchule->ADOquSList.Active());

    // No closes without saving; the settings store keeps what was in force.
    dialogs->OnForm("FrmEti", [](TForm& form) {
        auto& eti = static_cast<TFrmEti&>(form);
        eti.seWidth->SetValue(500);
        eti.btnClose->click();
    });
    dialogs->Answer("Geänderte Einstellungen speichern?", mrNo);
    // Opens the label window straight from the print centre's handler, without showing the print
    // centre.
    FrmPrinter->btnSetupEtiClick();
    EXPECT_EQ(TIniFile(Path("neu.ini")).ReadInteger("Size", "Width", 0), 600);
    EXPECT_EQ(TRegIniFile(kEtiRegKey).ReadInteger("Size", "Width", 0), 500);
}

TEST_F(LabelPrintTest, ThePrintCentrePrintsAndPreviewsTheLabels)
{
    AddStudents(1, 5);
    // Key 11 holds line one's first field, so the five labels get the family name.
    TRegIniFile reg(kEtiRegKey);
    reg.WriteString("Zeilen", "11", "Famname");
    reg.UpdateFile();
    dialogs->OnForm("FrmPrinter", [this](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        p.pcPrint->SetActivePageIndex(ppSchueler);
        p.rbEtikett->click();
        p.btnListPrint->click();
        // Closing the preview prints nothing, so the only job is the one from btnListPrint.
        dialogs->OnForm("FrmPrev", [](TForm& prev) { prev.Close(); });
        p.btnListPrev->click();
        p.btnCancel->click();
    });
    FrmPrinter->ShowModal();
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Title, "Etiketten");
    // Five labels fit on one sheet.
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);
    EXPECT_FALSE(dmSchule->ADOquSList.Active());
}

}  // namespace
