/*
 * Tests the lesson-time grid window and the holidays window against a running program and its
 * database. RasterTest starts the program before each test. Its helpers read the grid's data rows,
 * read the grid back from storage, and build a handler that fills in and confirms the edit dialog
 * when dialogs->OnForm hands it that form. Each test queues its dialog answers and form handlers
 * before the action that raises them. FerienTest fixes the clock at 1 December 2009, 09:30, so
 * dates taken from today are known, and clears that clock in TearDown.
 */
#include "calendar/uDmQuilmar.h"
#include "calendar/uFrmEditRaster.h"
#include "calendar/uFrmFerien.h"
#include "calendar/uFrmRaster.h"
#include "core/uDmMain.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "support/ProgramFixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

class RasterTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The program is started after the base setup, so each test begins with a running program.
        StartProgram();
    }
    // The grid's data rows as "Nr|Bezeichnung|Von|Bis".
    static QStringList rows(const TFrmRaster& f)
    {
        QStringList out;
        // Row 0 is the fixed header row holding titles such as "Von", so data rows start at 1.
        for (int r = 1; r < f.sgRaster->RowCount(); ++r)
            out << f.sgRaster->Cells(0, r) + "|" + f.sgRaster->Cells(1, r) + "|" + f.sgRaster->Cells(2, r) + "|" +
                       f.sgRaster->Cells(3, r);
        return out;
    }
    // The stored grid as "Bezeichnung|Von|Bis", times as the user reads them.
    QStringList stored()
    {
        QStringList out;
        // Reads through LoadRaster rather than the grid, so it shows what was written; "nn" is the
        // minutes field in this format.
        for (const TRasterEintrag& e : dmQuilmar->LoadRaster())
            out << e.Bezeichnung + "|" + FormatDateTime("hh:nn", e.Von) + "|" + FormatDateTime("hh:nn", e.Bis);
        return out;
    }
    // Captures the texts by value, so the handler still holds them when it runs later inside an
    // action. The dynamic_cast on a reference throws if another form is handed in, and clicking OK
    // lets the editor validate the times.
    static std::function<void(TForm&)> edit(const QString& name, const QString& von, const QString& bis)
    {
        return [=](TForm& f) {
            auto& d = dynamic_cast<TFrmEditRaster&>(f);
            d.edBEzeichnung->setText(name);
            d.edDT1->setText(von);
            d.edDT2->setText(bis);
            d.btnOK->click();
        };
    }
};

}  // namespace

TEST_F(RasterTest, AnEmptyGridOffersAUnitEachHourFromEight)
{
    TFrmRaster f;
    f.Show();
    EXPECT_EQ(f.Caption(), "Quilmar Stundenraster");
    EXPECT_EQ(f.sgRaster->RowCount(), 1);
    EXPECT_EQ(f.sgRaster->Cells(2, 0), "Von");
    // On an empty grid each added unit starts an hour after the one before and lasts 50 minutes:
    // the first is 08:00 to 08:50, the second 09:00 to 09:50.
    f.acAdd->Execute();
    f.acAdd->Execute();
    EXPECT_EQ(rows(f), (QStringList{"1|1. Einheit|08:00|08:50", "2|2. Einheit|09:00|09:50"}));
    EXPECT_EQ(f.sgRaster->FixedRows(), 1);
}

TEST_F(RasterTest, SavingReplacesTheWholeGridAndSurvivesARestart)
{
    // Seeds two stored units, so the window opens with rows 1 and 2 filled.
    dmQuilmar->SaveRaster({}, {{"alt", EncodeTime(7, 0, 0, 0), EncodeTime(7, 45, 0, 0)},
                               {"alt 2", EncodeTime(8, 0, 0, 0), EncodeTime(8, 45, 0, 0)}});
    {
        TFrmRaster f;
        f.Show();
        EXPECT_EQ(rows(f), (QStringList{"1|alt|07:00|07:45", "2|alt 2|08:00|08:45"}));
        // Four adds give rows 3 to 6.
        for (int i = 0; i < 4; ++i)
            f.acAdd->Execute();
        // The name with an apostrophe is stored as typed.
        f.sgRaster->SetRow(6);
        dialogs->OnForm("FrmEditRaster", edit("O'Brien-Stunde", "13:10", "14:00"));
        f.acEdit->Execute();
        for (int r = 3; r <= 5; ++r) {
            f.sgRaster->SetRow(r);
            // The hour is r+6, padded to two digits, so r=3 gives "09:00" to "09:50" and r=5 gives
            // "11:00" to "11:50".
            dialogs->OnForm("FrmEditRaster", edit(QString("U%1").arg(r), QString("%1:00").arg(r + 6, 2, 10, QChar('0')),
                                                  QString("%1:50").arg(r + 6, 2, 10, QChar('0'))));
            f.acEdit->Execute();
        }
        // Answering No keeps the window open and writes nothing: only the two seeded rows are
        // still stored.
        dialogs->Answer("Aktuellen Raster speichern?", mrNo);
        f.btnOK->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=11"), 2);
        dialogs->Answer("Aktuellen Raster speichern?", mrYes);
        f.btnOK->click();
        EXPECT_EQ(f.ModalResult(), mrOk);
    }
    // The stored grid in row order, including the apostrophe name typed into row 6.
    const QStringList expected{"alt|07:00|07:45", "alt 2|08:00|08:45", "U3|09:00|09:50",
                               "U4|10:00|10:50",  "U5|11:00|11:50",    "O'Brien-Stunde|13:10|14:00"};
    EXPECT_EQ(stored(), expected);
    // Times are kept as times of day, not as text.
    EXPECT_NEAR(Value("SELECT DT1 FROM Params WHERE Bezeichnung='U3'").toDouble(), 9.0 / 24, 1e-9);

    // After the restart the stored grid is read back from the database and shown in the window.
    StopProgram();
    StartProgram();
    EXPECT_EQ(stored(), expected);
    TFrmRaster f;
    f.Show();
    // One header row plus six units.
    EXPECT_EQ(f.sgRaster->RowCount(), 7);
    EXPECT_EQ(f.sgRaster->Cells(1, 6), "O'Brien-Stunde");
}

// This copy shows the grid and its user edits a unit; the other copy of the
// program saves its own grid before this copy's user saves.
TEST_F(RasterTest, AGridIsNotSavedOverTheOneAnotherCopySavedSinceItWasShown)
{
    dmQuilmar->SaveRaster({}, {{"alt", EncodeTime(7, 0, 0, 0), EncodeTime(7, 45, 0, 0)}});
    // A second connection on the same connection string plays the other copy of the program.
    TADOConnection other;
    other.SetConnectionString(dmMain->ADOConn.ConnectionString());
    other.Open();
    TFrmRaster f;
    f.Show();
    f.sgRaster->SetRow(1);
    dialogs->OnForm("FrmEditRaster", edit("neu", "07:05", "07:50"));
    f.acEdit->Execute();
    // The other copy changes the stored grid after this window has loaded it.
    other.Execute("UPDATE Params SET Bezeichnung='fremd' WHERE PTyp=11");
    // Answer returns the queue, so the conflict message can be chained after the save question.
    dialogs->Answer("Aktuellen Raster speichern?", mrYes)
        .Answer("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.", mrOk);
    f.btnOK->click();
    // Done fails if any queued answer was not used, and Remaining names what was left.
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_NE(f.ModalResult(), mrOk);
    EXPECT_EQ(stored(), QStringList{"fremd|07:00|07:45"});
    // The window shows the grid as the other copy stored it; saved from there, it goes.
    EXPECT_EQ(rows(f), QStringList{"1|fremd|07:00|07:45"});
    // This edit is made on the grid reloaded from the other copy's data, so this save has no
    // conflict.
    dialogs->OnForm("FrmEditRaster", edit("neu", "07:05", "07:50"));
    f.acEdit->Execute();
    dialogs->Answer("Aktuellen Raster speichern?", mrYes);
    f.btnOK->click();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(stored(), QStringList{"neu|07:05|07:50"});
    other.Close();
}

TEST_F(RasterTest, DeletingMovesTheRowsBelowUpAndCancelWritesNothing)
{
    dmQuilmar->SaveRaster({}, {{"A", EncodeTime(8, 0, 0, 0), EncodeTime(8, 50, 0, 0)},
                               {"B", EncodeTime(9, 0, 0, 0), EncodeTime(9, 50, 0, 0)},
                               {"C", EncodeTime(10, 0, 0, 0), EncodeTime(10, 50, 0, 0)}});
    TFrmRaster f;
    f.Show();
    f.sgRaster->SetRow(1);
    // Answering No keeps the row: three units plus the header.
    dialogs->Answer("Aktuellen Eintrag löschen?", mrNo);
    f.acDelete->Execute();
    EXPECT_EQ(f.sgRaster->RowCount(), 4);
    dialogs->Answer("Aktuellen Eintrag löschen?", mrYes);
    f.acDelete->Execute();
    EXPECT_EQ(rows(f), (QStringList{"1|B|09:00|09:50", "2|C|10:00|10:50"}));
    // Cancel discards the deletion made in the window, so all three units are still stored.
    f.btnCancel->click();
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(RasterTest, AnInvalidTimeKeepsTheEditorOpenAndTheGridUnchanged)
{
    TFrmRaster f;
    f.Show();
    f.acAdd->Execute();
    // All three handlers serve one acEdit: after each invalid-time message the editor opens again,
    // takes the next handler, and the third one cancels.
    dialogs->OnForm("FrmEditRaster", edit("1. Einheit", "25:00", "08:50"));
    dialogs->Answer("Ungültige Uhrzeit", mrOk);
    dialogs->OnForm("FrmEditRaster", edit("1. Einheit", "08:05", "08:7"));
    dialogs->Answer("Ungültige Uhrzeit", mrOk);
    dialogs->OnForm("FrmEditRaster", [](TForm& d) { dynamic_cast<TFrmEditRaster&>(d).btnCancel->click(); });
    f.acEdit->Execute();
    EXPECT_EQ(rows(f), QStringList{"1|1. Einheit|08:00|08:50"});

    // A row beyond the offered ones has no times yet: saving names it.
    for (int i = 0; i < 10; ++i)
        f.acAdd->Execute();
    // Eleven added units in all; this one lies beyond the times the grid offers.
    EXPECT_EQ(f.sgRaster->Cells(1, 11), "11. Einheit");
    dialogs->Answer("Aktuellen Raster speichern?", mrYes);
    dialogs->Answer("Eintrag 11 (11. Einheit) hat keine gültige Uhrzeit", mrOk);
    f.btnOK->click();
    // The failed save moves the selection to the row named in the message and writes no row at
    // all.
    EXPECT_EQ(f.sgRaster->Row(), 11);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=11"), 0);
}

TEST_F(RasterTest, AnHourOfOneDigitIsATime)
{
    TFrmRaster f;
    f.Show();
    f.acAdd->Execute();
    struct Case {
        QString von, bis, row;
    };
    // The first two cases are accepted with the hour shown as two digits; the third has a
    // one-digit minute in "9:5" and is refused.
    const Case cases[] = {
        {"8:00", "8:45", "1|Früh|08:00|08:45"}, {"7:05", "12:30", "1|Früh|07:05|12:30"}, {"08:10", "9:5", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.von.toStdString() + "-" + c.bis.toStdString());
        // The lambda captures c by reference, which holds because it runs inside acEdit->Execute
        // in the same loop pass.
        dialogs->OnForm("FrmEditRaster", [&](TForm& form) {
            auto& d = dynamic_cast<TFrmEditRaster&>(form);
            d.edBEzeichnung->setText("Früh");
            // Typing key by key, rather than setText, sends the input through the field's own key
            // handling.
            for (auto [edit, text] : {std::pair{d.edDT1, c.von}, std::pair{d.edDT2, c.bis}}) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
            }
            d.btnOK->click();
        });
        // For the refused case, the message quotes the field as it stands, and a cancelling
        // handler is queued for the editor that reopens after it.
        if (c.row.isEmpty())
            dialogs->Answer("Ungültige Uhrzeit: \"9_:5_\"", mrOk).OnForm("FrmEditRaster", [](TForm& d) {
                dynamic_cast<TFrmEditRaster&>(d).btnCancel->click();
            });
        f.acEdit->Execute();
        EXPECT_TRUE(dialogs->Done());
        if (!c.row.isEmpty()) {
            EXPECT_EQ(rows(f), QStringList{c.row});
        }
    }
    // The refused case leaves the row from the second case.
    EXPECT_EQ(rows(f), QStringList{"1|Früh|07:05|12:30"});
}

namespace {

class FerienTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
        // New records take their default date from this clock, which is why the date field shows
        // 01.12.2009.
        SetClock([] { return QDateTime(QDate(2009, 12, 1), QTime(9, 30)); });
    }
    void TearDown() override
    {
        SetClock({});
        ProgramTest::TearDown();
    }
    // Selecting all first makes the typed keys replace the field's content.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

}  // namespace

TEST_F(FerienTest, ASingleHolidayEndsOnItsDayAndMarksIt)
{
    TFrmFerien& f = *FrmFerien;
    f.Show();
    EXPECT_EQ(f.Caption(), "Quilmar Ferien und Feiertage");
    f.DBNavigator1->BtnClick(nbInsert);
    // A new record defaults to item 1.
    EXPECT_EQ(f.rgTyp->ItemIndex(), 1);  // "Ferien"
    EXPECT_EQ(f.edDT1->text(), "01.12.2009");
    type(f.edBezeichnung, "Staatsfeiertag");
    type(f.edDT1, "08.12.2009");
    f.rgTyp->Button(0)->click();  // "Feiertag"
    // Closing stores the pending record and closes the dataset.
    f.btnClose->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.ADOParams.Active());
    // A holiday entered with one date gets that date as its end.
    EXPECT_EQ(Value("SELECT DT2 FROM Params WHERE PTyp=3").toDouble(), EncodeDate(2009, 12, 8));
    // FeiertagMark gives 1 for any time on the holiday's day, here noon, and 0 for the next day.
    EXPECT_EQ(dmQuilmar->FeiertagMark(EncodeDate(2009, 12, 8) + 0.5), 1);
    EXPECT_EQ(dmQuilmar->FeiertagMark(EncodeDate(2009, 12, 9)), 0);

    // A holiday period, newest first in the grid; it survives a restart.
    f.Show();
    f.DBNavigator1->BtnClick(nbInsert);
    type(f.edBezeichnung, "Weihnachtsferien");
    type(f.edDT1, "24.12.2009");
    type(f.edDT2, "06.01.2010");
    f.DBNavigator1->BtnClick(nbPost);
    // The newest record comes first.
    f.ADOParams.First();
    EXPECT_EQ(f.ADOParams.FieldByName("Bezeichnung")->AsString(), "Weihnachtsferien");
    f.Close();
    StopProgram();
    StartProgram();
    // A holiday period gives 2 up to and including its last day.
    EXPECT_EQ(dmQuilmar->FeiertagMark(EncodeDate(2010, 1, 6)), 2);
    EXPECT_EQ(dmQuilmar->FeiertagMark(EncodeDate(2010, 1, 7)), 0);
    EXPECT_EQ(dmQuilmar->FeiertagMark(EncodeDate(2009, 12, 8)), 1);
    FrmFerien->Show();
    EXPECT_EQ(FrmFerien->ADOParams.RecordCount(), 2);
    FrmFerien->Close();
}

// Escape closes the window as "Schließen" does, storing what was typed.
TEST_F(FerienTest, EscapeClosesTheWindowAsSchliessenDoes)
{
    TFrmFerien& f = *FrmFerien;
    f.Show();
    f.activateWindow();
    // Waiting for the window to become active lets the Escape key event reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.DBNavigator1->BtnClick(nbInsert);
    type(f.edBezeichnung, "Herbstferien");
    QTest::keyClick(f.edBezeichnung, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    // PTyp 2 is the type the default choice stores.
    EXPECT_EQ(Value("SELECT Bezeichnung FROM Params WHERE PTyp=2").toString(), "Herbstferien");
}

TEST_F(FerienTest, AnEditThatCannotBeStoredAsksBeforeClosing)
{
    TFrmFerien& f = *FrmFerien;
    f.Show();
    f.DBNavigator1->BtnClick(nbInsert);
    type(f.edBezeichnung, "Semesterferien");
    // 31 February is no date, so the record cannot be stored.
    type(f.edDT1, "31.02.2010");
    // Answering No keeps the window open with the record still in edit mode; Yes closes it and
    // drops the record.
    dialogs->Answer("Geänderte Daten konnten nicht gespeichert werden. Trotzdem schließen?", mrNo);
    f.btnClose->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.ADOParams.IsEditing());
    dialogs->Answer("Geänderte Daten konnten nicht gespeichert werden. Trotzdem schließen?", mrYes);
    f.btnClose2->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=2 OR PTyp=3"), 0);
}
