/*
 * Tests the student details frame: storing, cutting and fitting a photo, entering and summing
 * absences, and verbal assessments tied to the school year. The fixture adds year 2009/10 with
 * class 5a and two students, whom the tests address as SID 1 and SID 2; the first is current after
 * Reload. openPhoto queues the file (and, when given, the expected refusal message) before
 * clicking the open button. storedPhotoSize decodes the Bild column of Schueler2, so a check shows
 * what was written to the database and not only what is on screen.
 */
#include "StudentFixture.h"
#include "core/uSettings.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Jpeg.h"
#include "school/uDmSchule.h"
#include "school/uFraSchueler.h"
#include "support/JpegSamples.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLayout>
#include <QTest>
#include <cstdlib>

namespace {

// A null image gives an invalid QSize, so "no photo" compares equal to QSize().
QSize sizeOf(const QImage& picture) { return picture.isNull() ? QSize() : picture.size(); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class StudentDetailsTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        StudentProgramTest::SetUp();
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
        AddStudent({1, 1, "Huber", "Anna"}, k5a);
        AddStudent({2, 2, "Zach", "Zoe"}, k5a);
        Reload();
    }

    QSize storedPhotoSize(int sid)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(QString("SELECT Bild FROM Schueler2 WHERE SID=%1").arg(sid));
        q.Open();
        // A missing row and an undecodable or empty picture both yield QSize().
        return q.IsEmpty() ? QSize() : sizeOf(PictureFromBlob(q.Fields()[0]->AsBytes()));
    }

    // refusal: a part of the message the file is expected to be refused with.
    void openPhoto(const QString& file, const QString& refusal = QString())
    {
        // Both answers are queued before the click because the dialogs open while the click is
        // being handled.
        dialogs->OpenFile(file);
        if (!refusal.isEmpty())
            dialogs->Answer(refusal, mrOk);
        FrmMain->findChild<TButton*>("btnOpenPic")->click();
        ProcessPendingMessages();
    }

    int year = 0, k5a = 0;
};

TEST_F(StudentDetailsTest, AJpegPhotoIsStoredAndShownAgainAfterARestart)
{
    const QString file = Path("foto.jpg");
    writeFile(file, GreyJpeg(40, 60));
    ShowTab(TFraSchueler::tabAdressen);
    openPhoto(file);

    // Only the current student gets the photo, and PicPath is set to the folder the file came
    // from.
    EXPECT_EQ(storedPhotoSize(1), QSize(40, 60));
    EXPECT_EQ(storedPhotoSize(2), QSize());
    EXPECT_EQ(FraSchueler->DBImage->Picture().size(), QSize(40, 60));
    EXPECT_EQ(PicPath, Dir());

    StopProgram();
    StartProgram();
    ShowTab(TFraSchueler::tabAdressen);
    ASSERT_EQ(dmMain->GetAktSchuelerID(), 1);
    EXPECT_EQ(FraSchueler->DBImage->Picture().size(), QSize(40, 60));
}

// libjpeg's complaint about a damaged file becomes a message; the photo on
// record stays.
TEST_F(StudentDetailsTest, ADamagedJpegIsRefusedAndNothingIsStored)
{
    const QString good = Path("gut.jpg");
    const QByteArray jpeg = GreyJpeg(40, 60);
    writeFile(good, jpeg);
    ShowTab(TFraSchueler::tabAdressen);
    openPhoto(good);

    // Two inputs are refused: the first half of a valid JPEG and plain text. Each time the earlier
    // photo stays in the table and on screen, and no edit is left pending.
    for (const QByteArray& damaged : {jpeg.left(jpeg.size() / 2), QByteArray("keine Bilddaten")}) {
        const QString file = Path("kaputt.jpg");
        writeFile(file, damaged);
        openPhoto(file, "Die Bilddatei ist beschädigt oder kein JPEG-Bild: kaputt.jpg");
        EXPECT_EQ(dialogs->Messages.back().Type, mtError);
        EXPECT_EQ(storedPhotoSize(1), QSize(40, 60));
        EXPECT_EQ(dmSchule->ADOSchueler2.State(), dsBrowse);
        EXPECT_EQ(FraSchueler->DBImage->Picture().size(), QSize(40, 60));
    }

    // A student without a photo gets no row from a refused file.
    dmMain->ADOquSchueler.Locate("SID", 2);
    // The refusal is matched by the part "beschädigt" alone. Student 2 has no row, and the refused
    // file must not create one.
    openPhoto(Path("kaputt.jpg"), "beschädigt");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler2 WHERE SID=2"), 0);
}

TEST_F(StudentDetailsTest, CuttingAndDeletingThePhotoAreStoredAtOnce)
{
    const QString file = Path("foto.jpg");
    writeFile(file, GreyJpeg(30, 20));
    ShowTab(TFraSchueler::tabAdressen);
    for (const char* action : {"acCutPic", "acDelPic"}) {
        openPhoto(file);
        ASSERT_EQ(storedPhotoSize(1), QSize(30, 20));
        // The clipboard is cleared first, so afterwards it holds an image only if the action
        // copied one: 30x20 for cut, nothing for delete.
        QApplication::clipboard()->clear();
        FrmMain->findChild<TAction*>(action)->trigger();
        EXPECT_EQ(dmSchule->ADOSchueler2.State(), dsBrowse) << action;
        // Switching tabs away and back reloads the picture, so the checks see what was stored.
        ShowTab(TFraSchueler::tabStamm);
        ShowTab(TFraSchueler::tabAdressen);
        EXPECT_EQ(storedPhotoSize(1), QSize()) << action;
        EXPECT_TRUE(FraSchueler->DBImage->Picture().isNull()) << action;
        EXPECT_EQ(sizeOf(QApplication::clipboard()->image()),
                  std::string_view(action) == "acCutPic" ? QSize(30, 20) : QSize())
            << action;
    }

    // Pasting puts it back, copying changes nothing.
    openPhoto(file);
    FraSchueler->acCopyPic->trigger();
    FraSchueler->acDelPic->trigger();
    FraSchueler->acPastePic->trigger();
    EXPECT_EQ(storedPhotoSize(1), QSize(30, 20));
}

// A phone picture is stored at most 1,600 pixels on its longer side, in
// its own shape; smaller pictures as they are.
TEST_F(StudentDetailsTest, LargePhotosAreStoredScaledDown)
{
    ShowTab(TFraSchueler::tabAdressen);
    // The longer side is capped at 1600 and the shape kept. For 4000x3000 the factor is 0.4,
    // giving 1600x1200; 1200x2400 gives 800x1600; 1600x900 is already at the limit and is kept.
    const struct {
        QSize file, stored;
    } cases[] = {
        {{4000, 3000}, {1600, 1200}},
        {{1200, 2400}, {800, 1600}},
        {{1600, 900}, {1600, 900}},
    };
    for (const auto& c : cases) {
        const QString file = Path("foto.jpg");
        writeFile(file, GreyJpeg(c.file.width(), c.file.height()));
        openPhoto(file);
        EXPECT_EQ(storedPhotoSize(1), c.stored) << c.file.width();
    }

    QApplication::clipboard()->setImage(QImage(3200, 1000, QImage::Format_RGB32));
    FraSchueler->acPastePic->trigger();
    // A pasted 3200x1000 picture is halved to 1600x500 by the same limit.
    EXPECT_EQ(storedPhotoSize(1), QSize(1600, 500));
}

TEST_F(StudentDetailsTest, ThePhotoFitsThePanelKeepingItsShape)
{
    // For a 40x60 picture in a 200x100 panel, the height is 100 and the width is 100*40/60 = 66.7,
    // rounded to 67; the left edge is (200-67)/2 = 66.5, which becomes 66.
    const struct {
        QSize panel, picture;
        QRect expected;
    } cases[] = {
        {{200, 100}, {40, 60}, {66, 0, 67, 100}},  // portrait in landscape: full height, centred
        {{100, 200}, {60, 40}, {0, 66, 100, 67}},  // landscape in portrait: full width, centred
        {{100, 200}, {}, {0, 0, 100, 200}},        // no photo: the whole panel
    };
    for (const auto& c : cases) {
        FraSchueler->panImage->setFixedSize(c.panel);
        // Activating the layout applies the fixed size before FitPicture reads it.
        FraSchueler->pcSchueler->Pages(TFraSchueler::tabAdressen)->layout()->activate();
        ASSERT_EQ(FraSchueler->panImage->size(), c.panel);
        QImage picture;
        if (!c.picture.isEmpty()) {
            picture = QImage(c.picture, QImage::Format_RGB32);
            picture.fill(Qt::gray);
        }
        FraSchueler->DBImage->SetPicture(picture);
        FraSchueler->FitPicture();
        EXPECT_EQ(FraSchueler->DBImage->geometry(), c.expected);
    }
}

TEST_F(StudentDetailsTest, AbsencesAreSummedPerYearPart)
{
    ShowTab(TFraSchueler::tabFehl);
    ASSERT_TRUE(dmSchule->ADOFehl.Active());
    TFraSchueler& f = *FraSchueler;
    const struct {
        TDateTime datum;
        bool entschuldigt, fehltag;
        int stunden;
    } absences[] = {
        {EncodeDate(2009, 10, 5), true, true, 6},
        {EncodeDate(2009, 11, 10), false, true, 5},
        {EncodeDate(2009, 12, 1), false, false, 2},
        {EncodeDate(2010, 3, 1), true, false, 1},
    };
    for (const auto& a : absences) {
        f.btnFehlNeu->click();
        TADOTable& fehl = dmSchule->ADOFehl;
        ASSERT_EQ(fehl.State(), dsInsert);
        fehl.FieldByName("Datum")->SetAsDateTime(a.datum);
        fehl.FieldByName("Entschuldigt")->SetAsBoolean(a.entschuldigt);
        fehl.FieldByName("Fehltag")->SetAsBoolean(a.fehltag);
        fehl.FieldByName("Stunden")->SetAsInteger(a.stunden);
        f.btnFehlPost->click();
    }
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Fehl WHERE SID=1 AND JID=%1").arg(year)), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fehl WHERE JSubID=1"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fehl WHERE JSubID=2"), 1);

    auto sums = [](int part) {
        TADOQuery& s = dmSchule->ADOquFehlSum;
        EXPECT_TRUE(s.Locate("Halbjahr", part));
        QList<int> values;
        for (const char* field : {"StdSumme", "AnzFTage", "Entsch", "Unentsch"})
            values << s.FieldByName(field)->AsInteger();
        return values;
    };
    EXPECT_EQ(dmSchule->ADOquFehlSum.RecordCount(), 2);
    // For part 1 the hours add up to 6+5+2 = 13. Of its two full days, one is excused and one is
    // not. The excused and unexcused counts take only full days, which is why the excused March
    // hour gives 0 in part 2.
    EXPECT_EQ(sums(1), (QList<int>{13, 2, 1, 1}));
    EXPECT_EQ(sums(2), (QList<int>{1, 0, 0, 0}));
    EXPECT_EQ(f.dbgFehlSum->CellText(1, 1), "2009/10");

    // Deleting asks first; the sums follow.
    dmSchule->ADOFehl.Locate("Stunden", 5);
    dialogs->Answer("Datensatz Fehlzeit löschen?", mrNo);
    f.btnFehlDel->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fehl"), 4);
    dialogs->Answer("Datensatz Fehlzeit löschen?", mrYes);
    f.btnFehlDel->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fehl"), 3);
    EXPECT_EQ(sums(1), (QList<int>{8, 1, 1, 0}));

    // An edit left open is kept when the tab is left.
    dmSchule->ADOFehl.Locate("Stunden", 6);
    // The hours are changed from 6 to 4 and the tab is left without posting. The table closes and
    // the sum becomes 4+2+1 = 7, so the edit was posted.
    f.btnFehlEdit->click();
    dmSchule->ADOFehl.FieldByName("Stunden")->SetAsInteger(4);
    ShowTab(TFraSchueler::tabStamm);
    EXPECT_FALSE(dmSchule->ADOFehl.Active());
    EXPECT_EQ(Count("SELECT SUM(Stunden) FROM Fehl"), 7);
}

// The remark of an absence is typed into its cell; a remark of several
// lines is not cut to the one line a cell shows.
TEST_F(StudentDetailsTest, TheAbsenceRemarkIsTypedIntoItsCell)
{
    ShowTab(TFraSchueler::tabFehl);
    TDBGrid* grid = FraSchueler->dbgFehl;
    FraSchueler->btnFehlNeu->click();
    dmSchule->ADOFehl.FieldByName("Datum")->SetAsDateTime(EncodeDate(2009, 10, 5));
    // Column 5 of the grid is bound to Anmerkung. The first key opens the in-place editor, and the
    // rest is typed into it.
    grid->SetSelectedIndex(5);
    ASSERT_EQ(grid->SelectedField()->FieldName(), "Anmerkung");
    QTest::keyClicks(grid, "k");
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), "rank, mit Attest");
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    FraSchueler->btnFehlPost->click();
    EXPECT_EQ(Value("SELECT Anmerkung FROM Fehl WHERE SID=1").toString(), "krank, mit Attest");

    TADOQuery lines(&dmMain->ADOConn);
    lines.SQL.SetText("UPDATE Fehl SET Anmerkung=:A");
    // A two-line remark is written straight to the table, bypassing the grid.
    lines.Parameters.ParamByName("A")->Value = QString("Zeile 1\r\nZeile 2");
    lines.ExecSQL();
    ShowTab(TFraSchueler::tabStamm);
    ShowTab(TFraSchueler::tabFehl);
    grid->SetSelectedIndex(5);
    // With a multi-line value a key press does not open the editor. The cell shows only the first
    // line and the stored text is unchanged.
    QTest::keyClicks(grid, "x");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->CellText(6, 1), "Zeile 1");
    EXPECT_EQ(Value("SELECT Anmerkung FROM Fehl WHERE SID=1").toString(), "Zeile 1\r\nZeile 2");
}

// The student chosen on another tab is the one the absences tab names, in
// its box and in the window's caption, and the one its absences are for.
TEST_F(StudentDetailsTest, TheAbsencesTabShowsTheStudentChosenBeforeItShows)
{
    ShowTab(TFraSchueler::tabFehl);
    // The box's item data is the student's SID.
    ASSERT_EQ(FraSchueler->cbSchuelerFehl->currentData().toInt(), 1);
    ShowTab(TFraSchueler::tabStamm);
    dmMain->SetAktSchueler(2);
    // Messages are processed so the change of current student reaches the frame before the tab
    // opens.
    ProcessPendingMessages();
    ShowTab(TFraSchueler::tabFehl);
    EXPECT_EQ(FraSchueler->cbSchuelerFehl->currentText(), "Zach Zoe");
    EXPECT_TRUE(FrmMain->Caption().contains("Zach Zoe")) << FrmMain->Caption().toStdString();
    FraSchueler->btnFehlNeu->click();
    dmSchule->ADOFehl.FieldByName("Datum")->SetAsDateTime(EncodeDate(2009, 10, 5));
    FraSchueler->btnFehlPost->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fehl WHERE SID=2"), 1);
    // The tabs after it are the class's: the caption names the class alone.
    ShowTab(TFraSchueler::tabGruppen);
    EXPECT_FALSE(FrmMain->Caption().contains("Zach")) << FrmMain->Caption().toStdString();
}

TEST_F(StudentDetailsTest, VerbalAssessmentsBelongToTheCurrentYear)
{
    // A row for another year id must not show on the tab.
    Sql(QString("INSERT INTO Verbal (SID, JID, V1) VALUES (1, %1, 'im Vorjahr')").arg(year + 100));
    ShowTab(TFraSchueler::tabVerbal);
    auto* v1 = FrmMain->findChild<TDBMemo*>("dbmV1");
    ASSERT_NE(v1, nullptr);
    EXPECT_TRUE(v1->toPlainText().isEmpty());
    // Leaving the tab closes ADOVerbal and keeps the typed text in a new row for the current year,
    // next to the other year's row.
    QTest::keyClicks(v1, "fleißig");
    ShowTab(TFraSchueler::tabStamm);
    EXPECT_FALSE(dmSchule->ADOVerbal.Active());
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Verbal WHERE SID=1 AND JID=%1 AND V1='fleißig'").arg(year)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Verbal"), 2);
}
