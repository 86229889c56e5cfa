/*
 * Tests drive the settings page through its controls and check the global setting variables, the
 * Params and Schluessel tables, and the registry values written at shutdown. Each test starts with
 * the program already running. ShowSettings opens the parameters page and then a settings tab,
 * calling each change handler itself. Count reads a single value from a query. AddParam inserts a
 * Params row and returns its PID. ShownParams lists the rows of the current kind as "name=sort"
 * and leaves the dataset's cursor where it was.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uParamNeu.h"
#include "core/uSettings.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Registry.h"
#include "school/uFraParams.h"
#include "support/ProgramFixture.h"
#include "support/TestClock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

class SettingsPageTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before StartProgram, so every test sees the settings already
        // loaded.
        ProgramTest::SetUp();
        StartProgram();
    }

    static void ShowSettings(TTabSheet* tab)
    {
        // Each page switch is followed by its change handler, so the page's loading code runs as
        // it does when a user clicks.
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgParams);
        FrmMain->pcMainChange();
        FraParams->pcEinstellungen->SetActivePage(tab);
        FraParams->pcEinstellungenChange();
        // Queued updates are processed here so the assertions see the finished page.
        ProcessPendingMessages();
    }

    // Returns the first field of the first row as an integer. The field need not be a count: tests
    // also read Flags, Sort and Disabled with it.
    static int Count(const QString& sql)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(sql);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

    static int AddParam(int ptyp, int sort, const QString& name)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (:T, :S, :N, 0)");
        q.Parameters.ParamByName("T")->Value = ptyp;
        q.Parameters.ParamByName("S")->Value = sort;
        q.Parameters.ParamByName("N")->Value = name;
        q.ExecSQL();
        // Takes the highest PID as the id of the row just inserted.
        return Count("SELECT MAX(PID) FROM Params");
    }

    static QStringList ShownParams()
    {
        QStringList names;
        TADOTable& p = dmMain->ADOParams;
        // The bookmark keeps the current row, so a Locate made before this call still holds
        // afterwards, as the check of the moved row's PID relies on.
        const TBookmark here = p.GetBookmark();
        for (p.First(); !p.Eof(); p.Next())
            names << p.FieldByName("Bezeichnung")->AsString() + "=" + p.FieldByName("Sort")->AsString();
        p.GotoBookmark(here);
        return names;
    }
};

TEST_F(SettingsPageTest, TheControlsShowTheSettings)
{
    // Start-up leaves every setting as it was loaded.
    EXPECT_EQ(Maxnote, 5);
    // The warn limit is shown with a decimal comma, so 4.5 appears as "4,5".
    EXPECT_DOUBLE_EQ(WarnLimit, 4.5);
    EXPECT_DOUBLE_EQ(cTendenz, 0.25);
    TFraParams& f = *FraParams;
    EXPECT_EQ(f.seMaxNote->Value(), 5);
    EXPECT_EQ(f.edWarnNote->text(), "4,5");
    EXPECT_EQ(f.cbSchnittart2->currentIndex(), 1);

    // A tendency of 0 unchecks the box and leaves the step list at +/-0.25. A value of 0.3 selects
    // +/-0.30, and 0.27, which matches neither step, falls back to +/-0.25.
    const struct {
        double tendenz;
        bool checked;
        QString step;
    } cases[] = {{0.25, true, "+/-0.25"}, {0.0, false, "+/-0.25"}, {0.3, true, "+/-0.30"}, {0.27, true, "+/-0.25"}};
    for (const auto& c : cases) {
        cTendenz = c.tendenz;
        f.LoadSettingsControls();
        EXPECT_EQ(f.cbTendenz->isChecked(), c.checked) << c.tendenz;
        EXPECT_EQ(f.cbTend->currentText(), c.step) << c.tendenz;
        // Loading must not trigger the controls' write handlers, or cTendenz would be changed by
        // its own display.
        EXPECT_DOUBLE_EQ(cTendenz, c.tendenz) << "Laden schreibt nichts";
    }

    // Each global is set first and then reloaded: ToCut 2 becomes index 2 of cbRunden, and
    // OutlkSyncMode 2 becomes item 2 of the radio group.
    Maxnote = 6;
    SkalaInvers = true;
    ToCut = 2;
    SyncBackTime = 30;
    OutlkSyncMode = 2;
    AllSync = true;
    f.LoadSettingsControls();
    EXPECT_EQ(f.seMaxNote->Value(), 6);
    EXPECT_TRUE(f.cbInvers->isChecked());
    EXPECT_EQ(f.cbRunden->currentIndex(), 2);
    EXPECT_EQ(f.seSyncBackTime->Value(), 30);
    EXPECT_EQ(f.rgOutlkSyncMode->ItemIndex(), 2);
    EXPECT_TRUE(f.cbAllT->isChecked());
}

// Each control writes its global as soon as it changes. Step index 1 gives 0.3, unchecking gives
// 0.0, and rechecking with index 0 gives 0.25 again.
TEST_F(SettingsPageTest, TheControlsWriteTheSettings)
{
    ShowSettings(FraParams->tsNotengebung);
    TFraParams& f = *FraParams;
    f.cbTend->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(cTendenz, 0.3);
    f.cbTendenz->setChecked(false);
    EXPECT_DOUBLE_EQ(cTendenz, 0.0);
    f.cbTendenz->setChecked(true);
    f.cbTend->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(cTendenz, 0.25);

    f.edWarnNote->setText("3,75");
    EXPECT_DOUBLE_EQ(WarnLimit, 3.75);
    // A text that is no number keeps the limit; the other settings are written.
    f.edWarnNote->setText("abc");
    // These writes come after an invalid text, to show that one bad field does not block the
    // others.
    f.seMaxNote->SetValue(6);
    f.cbRunden->setCurrentIndex(1);
    f.cbSchnittart2->setCurrentIndex(2);
    f.rgOutlkSyncMode->SetItemIndex(1);
    f.cbAllT->setChecked(true);
    EXPECT_DOUBLE_EQ(WarnLimit, 3.75);
    EXPECT_EQ(Maxnote, 6);
    EXPECT_EQ(ToCut, 1);
    EXPECT_EQ(dmMain->GetSchnittart(), 2);
    // The average type is stored in its settings row at once, not only at the end.
    EXPECT_EQ(Count("SELECT Flags FROM Params WHERE PTyp=100 AND Sort=1"), 2);
    EXPECT_EQ(OutlkSyncMode, 1);
    EXPECT_TRUE(AllSync);

    // Leaving the field says why and shows the limit in force again.
    dialogs->Answer("'abc' ist kein gültiger Gleitkommawert.", mrOk);
    emit f.edWarnNote->editingFinished();
    EXPECT_EQ(f.edWarnNote->text(), "3,75");
    EXPECT_DOUBLE_EQ(WarnLimit, 3.75);

    // StopProgram writes the settings to the registry. WarnLimit and cTendenz are stored times 100
    // as integers (3.75 becomes 375, 0.25 becomes 25), while Maxnote is stored as it is.
    StopProgram();
    TRegIniFile reg(RegKey);
    EXPECT_EQ(reg.ReadInteger("Param", "WarnLimit", 0), 375);
    EXPECT_EQ(reg.ReadInteger("Param", "Maxnote", 0), 6);
    EXPECT_EQ(reg.ReadInteger("Param", "cTendenz", 0), 25);
}

TEST_F(SettingsPageTest, ParametersAreListedPerKindAndMoved)
{
    // Three rows of kind 1, two of them sharing Sort 5, and one of kind 7. The page shows only
    // kind 1, in Sort order.
    const int a = AddParam(1, 5, "Deutsch");
    AddParam(1, 5, "Englisch");
    AddParam(1, 7, "Mathematik");
    AddParam(7, 1, "evangelisch");
    ShowSettings(FraParams->tsParameter);
    TFraParams& f = *FraParams;
    EXPECT_EQ(ShownParams(), (QStringList{"Deutsch=5", "Englisch=5", "Mathematik=7"}));
    EXPECT_EQ(f.dbgParam->DataSource(), &dmMain->dsParams);

    // Equal Sort values are told apart by moving the rest of the kind on.
    dmMain->ADOParams.Locate("PID", a);
    // Moving Deutsch down puts it after Englisch. Englisch keeps 5, Deutsch gets 6, and Mathematik
    // is shifted from 7 to 8; the cursor stays on Deutsch.
    f.acNachUnten->trigger();
    EXPECT_EQ(ShownParams(), (QStringList{"Englisch=5", "Deutsch=6", "Mathematik=8"}));
    EXPECT_EQ(dmMain->ADOParams.FieldByName("PID")->AsInteger(), a);
    // Moving it back up gives Deutsch 5 and Englisch 6, while Mathematik keeps 8, so gaps in Sort
    // are not closed.
    f.acNachOben->trigger();
    EXPECT_EQ(ShownParams(), (QStringList{"Deutsch=5", "Englisch=6", "Mathematik=8"}));

    // Nothing moves past the ends.
    dmMain->ADOParams.First();
    f.acNachOben->trigger();
    dmMain->ADOParams.Last();
    f.acNachUnten->trigger();
    EXPECT_EQ(ShownParams(), (QStringList{"Deutsch=5", "Englisch=6", "Mathematik=8"}));
    // The kind 7 row keeps Sort 1, so moves only renumber rows of the kind shown.
    EXPECT_EQ(Count("SELECT Sort FROM Params WHERE Bezeichnung='evangelisch'"), 1);

    // Tab index 2 selects kind 7 through the change handler.
    f.tcParams->SetTabIndex(2);
    f.tcParamsChange();
    EXPECT_EQ(f.ParamPTyp, 7);
    EXPECT_EQ(ShownParams(), (QStringList{"evangelisch=1"}));
}

TEST_F(SettingsPageTest, ParametersAreCreatedDisabledAndDeleted)
{
    ShowSettings(FraParams->tsParameter);
    TFraParams& f = *FraParams;
    // Tab index 3 makes kind 9 current. The handler registered next fills in the new-parameter
    // dialog and confirms it once the dialog opens.
    f.tcParams->SetTabIndex(3);
    f.tcParamsChange();
    dialogs->OnForm("FrmParamNeu", [](TForm& form) {
        form.findChild<QLineEdit*>("edBezeichnung")->setText("Türkisch");
        form.findChild<TButton*>("btnOK")->click();
    });
    f.acNewParam->trigger();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=9 AND Bezeichnung='Türkisch'"), 1);
    // The first row of a kind gets Sort 1.
    EXPECT_EQ(ShownParams(), (QStringList{"Türkisch=1"}));

    f.acParamDisable->trigger();
    // Disabled is stored as -1 when set and 0 when cleared, and the action caption flips between
    // the two states.
    EXPECT_EQ(Count("SELECT Disabled FROM Params WHERE PTyp=9"), -1);
    EXPECT_EQ(f.acParamDisable->Caption(), "Aktivieren");
    f.acParamDisable->trigger();
    EXPECT_EQ(Count("SELECT Disabled FROM Params WHERE PTyp=9"), 0);
    EXPECT_EQ(f.acParamDisable->Caption(), "Deaktivieren");

    // Answering No leaves the row in place; answering Yes deletes it.
    dialogs->Answer("Parameter löschen?", mrNo);
    f.acDelParam->trigger();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=9"), 1);
    dialogs->Answer("Parameter löschen?", mrYes);
    f.acDelParam->trigger();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=9"), 0);

    // The popup menu of another list creates rows of that list's kind, once.
    SetTag(f.dbgParam, 7);
    f.popParam->PopupFor(f.dbgParam, QPoint());
    f.popParam->hide();
    dialogs->OnForm("FrmParamNeu", [](TForm& form) {
        form.findChild<QLineEdit*>("edBezeichnung")->setText("katholisch");
        form.findChild<TButton*>("btnOK")->click();
    });
    f.acNewParam->trigger();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=7 AND Bezeichnung='katholisch'"), 1);
    // The Tag is back to 0 after one creation, so later new rows take the current tab's kind.
    EXPECT_EQ(f.acNewParam->Tag(), 0);
}

TEST_F(SettingsPageTest, AGradingKeyIsDeletedAfterAQuestion)
{
    // The blob begins with a byte and the name "Test" and is padded with 35 zero bytes; the combo
    // box lists the key under that name.
    QByteArray blob("\x04Test");
    blob.append(QByteArray(35, '\0'));
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText("INSERT INTO Schluessel (KeyInfo) VALUES (:K)");
    q.Parameters.ParamByName("K")->Value = blob;
    q.ExecSQL();
    ShowSettings(FraParams->tsNotengebung);
    TFraParams& f = *FraParams;
    ASSERT_EQ(f.cbKeys->count(), 1);
    EXPECT_EQ(f.cbKeys->itemText(0), "Test");
    f.cbKeys->setCurrentIndex(0);
    EXPECT_TRUE(f.btnDelKey->isEnabled());
    EXPECT_TRUE(f.btnEditKey->isEnabled());

    dialogs->Answer("Schlüssel löschen?", mrNo);
    f.btnDelKey->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), 1);
    EXPECT_EQ(f.cbKeys->count(), 1);

    // Deleting the only key empties the list, and with nothing selected both buttons are disabled.
    // Done confirms that every queued answer was used.
    dialogs->Answer("Schlüssel löschen?", mrYes);
    f.btnDelKey->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), 0);
    EXPECT_EQ(f.cbKeys->count(), 0);
    EXPECT_FALSE(f.btnDelKey->isEnabled());
    EXPECT_FALSE(f.btnEditKey->isEnabled());
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(SettingsPageTest, TheListGridIsAsWideAsItsColumns)
{
    ShowSettings(FraParams->tsParameter);
    // OnResize is called after the resize so the width code runs with the new size.
    FrmMain->resize(900, 650);
    FrmMain->OnResize();
    int columns = 0;
    for (int col = 0; col < FraParams->dbgParam->ColCount(); ++col)
        columns += std::max(FraParams->dbgParam->ColWidths(col), 0);
    EXPECT_EQ(FraParams->dbgParam->width(), columns + 15);
}

// The stamp the exchange reads is the clock's time of the change, and a
// restart keeps it.
TEST_F(SettingsPageTest, AChangedRowIsStampedWithTheClocksTimeAndKeepsItAfterARestart)
{
    const int pid = AddParam(ptFach, 1, "Deutsch");
    // The fixed clock makes the Modified stamp predictable.
    TestClock clock(QDateTime(QDate(2030, 3, 14), QTime(9, 26, 53)));
    ShowSettings(FraParams->tsParameter);
    ASSERT_TRUE(dmMain->ADOParams.Locate("PID", pid));
    FraParams->acParamDisable->trigger();
    const QString modified = "SELECT Modified FROM Params WHERE PID=" + IntToStr(pid);
    // Modified holds a date-time as a floating-point number, which DateTimeToStr formats as
    // day.month.year.
    EXPECT_EQ(DateTimeToStr(Value(modified).toDouble()), "14.03.2030 09:26:53");

    // The clock moves a day ahead before the restart, so a restamp during start-up would show a
    // different date.
    clock.AddDays(1);
    StopProgram();
    StartProgram();
    EXPECT_EQ(DateTimeToStr(Value(modified).toDouble()), "14.03.2030 09:26:53");
    EXPECT_EQ(Count("SELECT Disabled FROM Params WHERE PID=" + IntToStr(pid)), -1);
}
