/*
 * Tests the parameter editor TFrmParamNeu and the list actions that dmMain offers over the Params
 * table, whose rows are grouped by PTyp. The fixture starts the program in SetUp. add inserts rows
 * directly by SQL, and openList filters dmMain->ADOParams to one PTyp so the actions follow its
 * cursor. EditParam(ptyp, pid) opens the editor: -1 creates a new row and returns its PID, and a
 * cancel returns -1. Captions show that PTyp 1 is "Fach" and 7 is "Religion".
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uParamNeu.h"
#include "core/uUtils.h"
#include "grades/uFraNoten.h"
#include "platform/StdCtrls.h"
#include "school/uFraSchueler.h"
#include "support/ProgramFixture.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The dynamic_cast to a reference throws std::bad_cast if the form is not the editor.
TFrmParamNeu& editor(TForm& f) { return dynamic_cast<TFrmParamNeu&>(f); }

// Fills the editor and closes it with OK.
std::function<void(TForm&)> enter(const QString& name, const QString& remark = QString())
{
    // An omitted remark is a null QString, so setPlainText empties the remark field.
    return [name, remark](TForm& f) {
        editor(f).edBezeichnung->setText(name);
        editor(f).edAnmerkung->setPlainText(remark);
        editor(f).btnOK->click();
    };
}

class LookupListsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }
    int add(int ptyp, int sort, const QString& name)
    {
        // The name is pasted into the SQL literal as is, so callers pass names without
        // apostrophes. Flags and Disabled start at 0.
        dmMain->ADOConn.Execute(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Flags, Disabled) "
                                        "VALUES (%1, %2, '%3', 0, 0)")
                                    .arg(ptyp)
                                    .arg(sort)
                                    .arg(name));
        // The new row is taken to be the one with the highest PID.
        return Value("SELECT MAX(PID) FROM Params").toInt();
    }
    void openList(int ptyp)
    {
        TADOTable& params = dmMain->ADOParams;
        // The table is closed before the filter is set and then reopened, so the open dataset
        // holds only rows of this PTyp.
        params.Close();
        params.SetFilter(" PTyp=" + IntToStr(ptyp));
        params.SetFiltered(true);
        params.Open();
    }
    // Looks up an action on the main form by object name and yields nullptr if there is none.
    TAction* action(const char* name) { return FrmMain->findChild<TAction*>(name); }
};

}  // namespace

TEST_F(LookupListsTest, NewRowsGoBelowTheHighestSortAndKeepTheTypedText)
{
    dialogs->OnForm("FrmParamNeu", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "QM: Fach (neu)");
        EXPECT_EQ(editor(f).btnOK->text(), "Anlegen");
        EXPECT_TRUE(editor(f).btnColor->isVisibleTo(&f));
        // The remark holds a CRLF line break to check multi-line text.
        enter("Deutsch", "Haupt-\r\nfach")(f);
    });
    // This is the first type 1 row, so it gets Sort 1.
    const int deutsch = EditParam(1, -1);
    EXPECT_EQ(Value("SELECT Sort FROM Params WHERE PID=" + IntToStr(deutsch)).toInt(), 1);

    dialogs->OnForm("FrmParamNeu", enter("Kunst'n Werken", "O'Neill's"));
    const int kunst = EditParam(1, -1);
    EXPECT_GT(kunst, deutsch);
    EXPECT_EQ(Value("SELECT Sort FROM Params WHERE PID=" + IntToStr(kunst)).toInt(), 2);
    // Apostrophes in the name and in the remark are stored exactly as typed.
    EXPECT_EQ(Value("SELECT Bezeichnung FROM Params WHERE PID=" + IntToStr(kunst)).toString(), "Kunst'n Werken");
    EXPECT_EQ(Value("SELECT Anmerkung FROM Params WHERE PID=" + IntToStr(kunst)).toString(), "O'Neill's");
    EXPECT_EQ(Value("SELECT Disabled FROM Params WHERE PID=" + IntToStr(kunst)).toInt(), 0);
    // The subject selectors take the new rows at once.
    EXPECT_EQ(ComboItems(FraNoten->cbFN), (QStringList{"Deutsch", "Kunst'n Werken"}));

    // A gap in the order: the next row goes below the highest, other kinds do not count.
    add(1, 7, "Musik");
    // The type 7 row with Sort 30 must not affect type 1. The highest type 1 Sort is Musik's 7, so
    // Turnen gets 8, while evang. later gets 30 + 1 = 31.
    add(7, 30, "röm.-kath.");
    dialogs->OnForm("FrmParamNeu", enter("Turnen"));
    const int turnen = EditParam(1, -1);
    EXPECT_EQ(Value("SELECT Sort FROM Params WHERE PID=" + IntToStr(turnen)).toInt(), 8);
    dialogs->OnForm("FrmParamNeu", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "QM: Religion (neu)");
        // The colour button is hidden for religion rows.
        EXPECT_FALSE(editor(f).btnColor->isVisibleTo(&f));
        enter("evang.")(f);
    });
    EXPECT_GT(EditParam(7, -1), 0);
    EXPECT_EQ(Value("SELECT Sort FROM Params WHERE PTyp=7 AND Bezeichnung='evang.'").toInt(), 31);
}

TEST_F(LookupListsTest, EditingWritesTheColourOnlyWhereItIsOffered)
{
    const int fach = add(1, 1, "Deutsch");
    const int religion = add(7, 1, "evang.");
    // Religion's Flags of 77 must survive an edit, because its editor offers no colour.
    dmMain->ADOConn.Execute("UPDATE Params SET Flags=77, Anmerkung='alt' WHERE PID=" + IntToStr(religion));
    dmMain->ADOConn.Execute("UPDATE Params SET Flags=255 WHERE PID=" + IntToStr(fach));

    dialogs
        ->OnForm("FrmParamNeu",
                 [](TForm& f) {
                     auto& d = editor(f);
                     EXPECT_EQ(f.Caption(), "QM: Fach bearbeiten");
                     EXPECT_EQ(d.btnOK->text(), "Speichern");
                     EXPECT_EQ(d.edBezeichnung->text(), "Deutsch");
                     // The editor loads the row's Flags as its Color.
                     EXPECT_EQ(d.Color, 255);
                     // The click opens a colour dialog, which ChooseColor(0x123456) answers.
                     d.btnColor->click();
                     // The chosen colour is painted beside the name, outlined in black.
                     const QImage swatch = d.shColor->grab().toImage();
                     // 0x123456 is painted with red 0x56, green 0x34 and blue 0x12, so the lowest
                     // byte of the value is the red part.
                     EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(0x56, 0x34, 0x12));
                     EXPECT_EQ(swatch.pixelColor(0, 0), QColor(Qt::black));
                     d.edBezeichnung->setText("Deutsch 'D'");
                     d.btnOK->click();
                 })
        .ChooseColor(0x123456);
    EditParam(1, fach);
    EXPECT_EQ(Value("SELECT Flags FROM Params WHERE PID=" + IntToStr(fach)).toInt(), 0x123456);
    EXPECT_EQ(Value("SELECT Bezeichnung FROM Params WHERE PID=" + IntToStr(fach)).toString(), "Deutsch 'D'");

    dialogs->OnForm("FrmParamNeu", [](TForm& f) {
        EXPECT_EQ(editor(f).edAnmerkung->toPlainText(), "alt");
        enter("evangelisch", "neu")(f);
    });
    EditParam(7, religion);
    // No colour is offered for type 7, so Flags keeps 77 while the remark changes.
    EXPECT_EQ(Value("SELECT Flags FROM Params WHERE PID=" + IntToStr(religion)).toInt(), 77);
    EXPECT_EQ(Value("SELECT Anmerkung FROM Params WHERE PID=" + IntToStr(religion)).toString(), "neu");
}

TEST_F(LookupListsTest, EmptyAndTooLongNamesAreRefusedAndCancelWritesNothing)
{
    add(1, 1, "Deutsch");
    const int before = Count("SELECT COUNT(*) FROM Params");
    // One character more than the allowed ParamNameMax.
    const QString tooLong = QString(ParamNameMax + 1, QChar(u'x'));
    // A name of two spaces counts as no name. After each refusal the editor opens again, handled
    // by the next queued handler.
    dialogs->OnForm("FrmParamNeu", enter("  "))
        .Answer("Der neue Parameter muss einen Namen bekommen.", mrOk)
        .OnForm("FrmParamNeu", enter(tooLong))
        .Answer("höchstens 20 Zeichen", mrOk)
        .OnForm("FrmParamNeu", [](TForm& f) {
            EXPECT_EQ(editor(f).edBezeichnung->text().length(), ParamNameMax + 1);  // what was typed stays
            editor(f).btnCancel->click();
        });
    // The cancel makes EditParam return -1, and the row count stays as before.
    EXPECT_EQ(EditParam(1, -1), -1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params"), before);

    // A name of exactly ParamNameMax characters is accepted.
    dialogs->OnForm("FrmParamNeu", enter(QString(ParamNameMax, QChar(u'y'))));
    EXPECT_GT(EditParam(1, -1), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params"), before + 1);
}

TEST_F(LookupListsTest, UsedRowsCannotBeDeleted)
{
    struct Case {
        int ptyp;
        // The reference is a QString::arg pattern that receives the used row's PID.
        const char* reference;  // %1: the row's PID
    };
    const Case cases[] = {
        {1, "INSERT INTO Notengruppen (FID) VALUES (%1)"},     {1, "INSERT INTO KlassInfo (FID) VALUES (%1)"},
        {1, "INSERT INTO Themen (FID) VALUES (%1)"},           {1, "INSERT INTO Termine (FID) VALUES (%1)"},
        {6, "INSERT INTO Notengruppen (TypID) VALUES (%1)"},   {7, "INSERT INTO Schueler (SID, RID) VALUES (1, %1)"},
        {9, "INSERT INTO Schueler (SID, MID) VALUES (2, %1)"}, {10, "INSERT INTO Schueler (SID, LID) VALUES (3, %1)"},
    };
    TAction* del = action("acDelParam");
    ASSERT_NE(del, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const int unused = add(c.ptyp, 1, "frei");
        const int used = add(c.ptyp, 2, "benutzt");
        // This adds a row in another table that points to the "benutzt" row.
        dmMain->ADOConn.Execute(QString(c.reference).arg(used));
        openList(c.ptyp);
        // ParamVerwendet and the delete action read the row under the cursor, so the cursor is
        // moved first.
        ASSERT_TRUE(dmMain->ADOParams.Locate("PID", used));
        EXPECT_TRUE(dmMain->ParamVerwendet());
        EXPECT_FALSE(del->Enabled());
        ASSERT_TRUE(dmMain->ADOParams.Locate("PID", unused));
        EXPECT_FALSE(dmMain->ParamVerwendet());
        EXPECT_TRUE(del->Enabled());
        // Clearing this type's rows keeps the next case that shares the PTyp free of leftovers.
        // Each Schueler insert uses its own SID.
        dmMain->ADOConn.Execute("DELETE FROM Params WHERE PTyp=" + IntToStr(c.ptyp));
    }
    // School years are never counted as used by this test.
    add(15, 1, "2009/10");
    openList(15);
    EXPECT_FALSE(dmMain->ParamVerwendet());
}

TEST_F(LookupListsTest, ListActionsFollowTheCursor)
{
    add(6, 1, "Schularbeit");
    const int disabled = add(6, 2, "Test");
    add(6, 3, "Mitarbeit");
    // The middle row is disabled, so the disable action's caption must flip when the cursor
    // reaches it.
    dmMain->ADOConn.Execute("UPDATE Params SET Disabled=TRUE WHERE PID=" + IntToStr(disabled));
    openList(6);
    dmMain->ADOParams.First();
    // On the first row only the up action is blocked.
    EXPECT_FALSE(action("acNachOben")->Enabled());
    EXPECT_TRUE(action("acNachUnten")->Enabled());
    EXPECT_EQ(action("acParamDisable")->Caption(), "Deaktivieren");
    dmMain->ADOParams.Next();
    EXPECT_TRUE(action("acNachOben")->Enabled());
    EXPECT_TRUE(action("acNachUnten")->Enabled());
    EXPECT_EQ(action("acParamDisable")->Caption(), "Aktivieren");
    dmMain->ADOParams.Last();
    EXPECT_TRUE(action("acNachOben")->Enabled());
    EXPECT_FALSE(action("acNachUnten")->Enabled());
}

TEST_F(LookupListsTest, ColoursAndFlagsOfRows)
{
    const int typ = add(6, 1, "Schularbeit");
    dmMain->ADOConn.Execute("UPDATE Params SET Flags=4242 WHERE PID=" + IntToStr(typ));
    EXPECT_EQ(dmMain->GetParamFlags(typ), 4242);
    // PID typ + 100 has no row. Each of 20 calls must still return Flags between 1 and 16777214.
    const int missing = typ + 100;
    for (int i = 0; i < 20; ++i) {
        const int flags = dmMain->GetParamFlags(missing);
        EXPECT_GE(flags, 1);
        EXPECT_LE(flags, 16777214);
    }

    // Without a block colour each request gets one of the light mark colours.
    const QList<int> marks{GetMarkColor(1), GetMarkColor(2), GetMarkColor(3)};
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(marks.contains(dmMain->GetParamColor(typ)));
    // Once DT1 is set, it is returned as the colour.
    dmMain->ADOConn.Execute("UPDATE Params SET DT1=1234567 WHERE PID=" + IntToStr(typ));
    EXPECT_EQ(dmMain->GetParamColor(typ), 1234567);
}

TEST_F(LookupListsTest, ANewGradeTypeReachesTheTestTypeSelectors)
{
    add(6, 1, "Schularbeit");
    // This fills the selectors so the existing type is listed before the new one is added.
    dmMain->RefreshLTypenCombos();
    dialogs->OnForm("FrmParamNeu", enter("Hausübung"));
    EditParam(6, -1);
    // The new grade type is appended after the existing one.
    EXPECT_EQ(ComboItems(FraSchueler->cbTyp0), (QStringList{"Schularbeit", "Hausübung"}));
}

// Started with a parameter, the program keeps its lookup tables closed; a new
// religion, language or country is stored all the same and reported nowhere.
TEST_F(LookupListsTest, NewStudentLookupsAreStoredWhileTheLookupTablesAreClosed)
{
    StopProgram();
    // Started with "/X", the program leaves ADOLookRel inactive, as the next line checks.
    StartProgram({"/X"});
    ASSERT_FALSE(dmMain->ADOLookRel.Active());
    const std::pair<int, const char*> kinds[] = {{7, "röm.-kath."}, {9, "Türkisch"}, {10, "Österreich"}};
    for (const auto& [ptyp, name] : kinds) {
        dialogs->OnForm("FrmParamNeu", enter(name));
        EXPECT_GT(EditParam(ptyp, -1), 0) << ptyp;
        EXPECT_EQ(Value(QString("SELECT Bezeichnung FROM Params WHERE PTyp=%1").arg(ptyp)).toString(),
                  QString::fromUtf8(name));
    }
    // Nothing is reported for the stored rows.
    EXPECT_TRUE(dialogs->Messages.empty());
}
