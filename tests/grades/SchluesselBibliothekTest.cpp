/*
 * Tests the library of grading keys: storing and loading keys through the data module, deleting
 * them from the settings page, and editing them in the frmSkala editor and the frmNotenPunkte
 * points table. Keys come from punkteKey, and SaveSchluessel stores them and fills KeyID. The
 * dialogs object drives each dialog through OnForm and Answer steps that are queued in order and
 * checked with Done. addArbeit gives a test row its own KeyInfo copy next to the key's id, so a
 * delete or a failed delete can be checked on both. StopProgram and StartProgram show what
 * survives a restart.
 */
#include "GradesFixture.h"
#include "core/Uflagbox.h"
#include "core/uSettings.h"
#include "grades/USkala.h"
#include "grades/uNotenPunkte.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "school/uFraParams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// A points key of five grades, worst first, with bounds 50 to 100.
TKeyParam punkteKey(const QString& name)
{
    TKeyParam key;
    key.SetName(name);
    key.SetArt(kaPunkte);
    key.MaxPunkte = 100;
    key.Punktemin = 50;
    // Each entry pairs an upper bound with its grade; the editor shows them as ranges, from 0 to
    // 50 for 5 up to 89 to 100 for 1.
    key.Entries = {{50, 5, 0}, {63, 4, 0}, {76, 3, 0}, {89, 2, 0}, {100, 1, 0}};
    return key;
}

QStringList gridColumn(const TStringGrid& grid, int col)
{
    QStringList out;
    // Row 0 is the header, so only data rows are returned.
    for (int row = 1; row < grid.RowCount(); ++row)
        out << grid.Cells(col, row);
    return out;
}

}  // namespace

class SchluesselBibliothekTest : public GradesProgramTest {
protected:
    // A test of the class that uses the key, with its own copy of it.
    int addArbeit(const TKeyParam& key)
    {
        TADOQuery q(&dmMain->ADOConn);
        // Stores both the key's id and a KeyInfo copy on the test row.
        q.SQL.SetText("INSERT INTO Notengruppen (Bezeichnung, KeyID, KeyInfo, NGFlags) VALUES ('SA 1', :K, :I, 65536)");
        q.Parameters.ParamByName("K")->Value = key.KeyID;
        q.Parameters.ParamByName("I")->Value = key.ToKeyInfo();
        q.ExecSQL();
        // The new row is taken to be the one with the largest NGID.
        return Count("SELECT MAX(NGID) FROM Notengruppen");
    }

    void chooseKey(int KeyID)
    {
        ShowNotengebung();
        // Selects the key in cbKeys by its id.
        FraParams->cbKeys->setCurrentIndex(ComboIndexOfObject(FraParams->cbKeys, KeyID));
    }
};

TEST_F(SchluesselBibliothekTest, KeysAreStoredAndReadBackAfterARestart)
{
    TKeyParam key = punkteKey("Schularbeit");
    // Saving a new key gives it a KeyID above 0 and writes the bytes that ToKeyInfo produces.
    ASSERT_TRUE(dmNoten->SaveSchluessel(key));
    ASSERT_GT(key.KeyID, 0);
    const int id = key.KeyID;
    EXPECT_EQ(Value("SELECT KeyInfo FROM Schluessel").toByteArray(), key.ToKeyInfo());

    // Storing it again replaces its row.
    key.Punktemin = 40;
    ASSERT_TRUE(dmNoten->SaveSchluessel(key));
    EXPECT_EQ(key.KeyID, id);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), 1);

    dmNoten->ADOKeys.Open();
    EXPECT_EQ(dmNoten->ADOKeys.FieldByName("KeyName")->AsString(), "Schularbeit");
    // 40 + 5 x 24 = 160 for a key of five entries.
    EXPECT_EQ(dmNoten->ADOKeys.FieldByName("KeyLength")->AsInteger(), 40 + 5 * 24);
    dmNoten->ADOKeys.Close();

    StopProgram();
    StartProgram();
    // After a restart the key loads equal to the saved one, including the changed minimum.
    auto back = dmNoten->LoadSchluessel(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->KeyID, id);
    EXPECT_TRUE(back->Equals(&key));
    EXPECT_EQ(back->Punktemin, 40);
    ShowNotengebung();
    EXPECT_EQ(ComboItems(FraParams->cbKeys), QStringList{"Schularbeit"});

    // A key whose row is gone writes nothing.
    EXPECT_FALSE(dmNoten->LoadSchluessel(id + 1));
    TKeyParam gone = punkteKey("Weg");
    gone.KeyID = id + 1;
    EXPECT_FALSE(dmNoten->SaveSchluessel(gone));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), 1);
    // A null key gives an empty blob.
    EXPECT_EQ(dmNoten->KeyToBlob(nullptr), QByteArray());
}

TEST_F(SchluesselBibliothekTest, DeletingAKeyAsksAndTheTestsKeepTheirCopies)
{
    struct Case {
        std::vector<int> answers;  // to "Schlüssel löschen?", then to the second question
        bool deleted;
    };
    // No to the first question keeps the key, and yes then no keeps it too. Yes twice deletes it
    // and sets the test's KeyID to 0, while the test's KeyInfo copy stays.
    for (const Case& c : {Case{{mrNo}, false}, Case{{mrYes, mrNo}, false}, Case{{mrYes, mrYes}, true}}) {
        TKeyParam key = punkteKey("Benutzt");
        dmNoten->SaveSchluessel(key);
        const int test = addArbeit(key);
        chooseKey(key.KeyID);
        dialogs->Answer("Schlüssel löschen?", c.answers[0]);
        if (c.answers.size() > 1)
            dialogs->Answer("Dieser Schlüssel wird in Arbeiten verwendet. Trotzdem löschen?", c.answers[1]);
        FraParams->btnDelKey->click();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        const QString where = " WHERE KeyID=" + IntToStr(key.KeyID);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel" + where), c.deleted ? 0 : 1);
        EXPECT_EQ(Count("SELECT KeyID FROM Notengruppen WHERE NGID=" + IntToStr(test)), c.deleted ? 0 : key.KeyID);
        EXPECT_EQ(Value("SELECT KeyInfo FROM Notengruppen WHERE NGID=" + IntToStr(test)).toByteArray(),
                  key.ToKeyInfo());
        // The combo lists the key only while it still exists.
        EXPECT_EQ(FraParams->cbKeys->findData(key.KeyID) >= 0, !c.deleted);
    }

    // A key no test uses asks once.
    TKeyParam unused = punkteKey("Frei");
    dmNoten->SaveSchluessel(unused);
    chooseKey(unused.KeyID);
    dialogs->Answer("Schlüssel löschen?", mrYes);
    FraParams->btnDelKey->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel WHERE KeyID=" + IntToStr(unused.KeyID)), 0);
    EXPECT_FALSE(FraParams->btnDelKey->isEnabled());
}

TEST_F(SchluesselBibliothekTest, AFailedDeleteLeavesKeyAndTestsAsTheyWere)
{
    TKeyParam key = punkteKey("Gesperrt");
    dmNoten->SaveSchluessel(key);
    const int test = addArbeit(key);
    // The blocked delete fails with this message, which the third queued answer confirms.
    Block("DELETE", "Schluessel", "Schlüssel sind gesperrt");
    chooseKey(key.KeyID);
    dialogs->Answer("Schlüssel löschen?", mrYes)
        .Answer("Trotzdem löschen?", mrYes)
        .Answer("Schlüssel sind gesperrt", mrOk);
    FraParams->btnDelKey->click();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    // The test keeps its KeyID as well, so clearing the test's reference does not stand when the
    // key's delete fails.
    EXPECT_EQ(Count("SELECT KeyID FROM Notengruppen WHERE NGID=" + IntToStr(test)), key.KeyID);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), 1);
    EXPECT_EQ(ComboItems(FraParams->cbKeys), QStringList{"Gesperrt"});
}

// A key's name holds 15 characters: the name field takes no more, so what
// the teacher sees typed is the name stored.
TEST_F(SchluesselBibliothekTest, TheNameFieldStopsTypingAtTheLengthAKeyNameHas)
{
    TKeyParam key = punkteKey("SA");
    dmNoten->SaveSchluessel(key);
    chooseKey(key.KeyID);
    dialogs->OnForm("frmSkala", [](TForm& form) {
        auto& f = static_cast<TfrmSkala&>(form);
        f.edBezeichnung->setFocus();
        f.edBezeichnung->selectAll();
        // 'Schularbeit Physik' has 18 characters; typing stops after 15, at 'Schularbeit Phy'.
        QTest::keyClicks(f.edBezeichnung, "Schularbeit Physik");
        EXPECT_EQ(f.edBezeichnung->text(), "Schularbeit Phy");
        f.btnOK->click();
    });
    FraParams->btnEditKey->click();
    EXPECT_EQ(dmNoten->LoadSchluessel(key.KeyID)->Name(), "Schularbeit Phy");
}

TEST_F(SchluesselBibliothekTest, TheEditorChangesAKeyFromTheSettingsPage)
{
    TKeyParam key = punkteKey("SA");
    dmNoten->SaveSchluessel(key);
    chooseKey(key.KeyID);
    dialogs->OnForm("frmSkala", [](TForm& form) {
        auto& f = static_cast<TfrmSkala&>(form);
        EXPECT_EQ(f.Caption(), "Notenschlüssel");
        EXPECT_EQ(f.edBezeichnung->text(), "SA");
        // Item 0 of rgDetails is the points kind, as the new-key test's switch to 0 shows.
        EXPECT_EQ(f.rgDetails->ItemIndex(), 0);
        EXPECT_EQ(f.rgSubDetails->ItemIndex(), 0);
        EXPECT_EQ(f.sgSkala->Cells(1, 0), "von (>=) ... Punkte");
        EXPECT_EQ(gridColumn(*f.sgSkala, scNote), (QStringList{"5", "4", "3", "2", "1"}));
        EXPECT_EQ(gridColumn(*f.sgSkala, scVon), (QStringList{"0", "50", "63", "76", "89"}));
        // While a bound is typed the next row's start follows it; on Enter
        // a bound above the maximum becomes the maximum.
        TypeIntoCell(*f.sgSkala, scBis, 1, "55");
        EXPECT_EQ(f.sgSkala->Cells(scVon, 2), "55");
        // 120 exceeds MaxPunkte 100 and becomes 100, and row 5 then starts at 100.
        TypeIntoCell(*f.sgSkala, scBis, 4, "120");
        EXPECT_EQ(gridColumn(*f.sgSkala, scBis), (QStringList{"55", "63", "76", "100", "100"}));
        EXPECT_EQ(f.sgSkala->Cells(scVon, 5), "100");
        // '4+' is read as grade 4 with tendency 1, as the reload checks.
        TypeIntoCell(*f.sgSkala, scNote, 2, "4+");
        f.edBezeichnung->setText("SA 2. Semester");
        f.btnOK->click();
    });
    FraParams->btnEditKey->click();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(FraParams->cbKeys->currentText(), "SA 2. Semester");

    StopProgram();
    StartProgram();
    auto back = dmNoten->LoadSchluessel(key.KeyID);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Name(), "SA 2. Semester");
    ASSERT_EQ(back->Count(), 5);
    EXPECT_DOUBLE_EQ(back->Entries[0].Grenze, 55);
    EXPECT_DOUBLE_EQ(back->Entries[3].Grenze, 100);
    EXPECT_EQ(back->Entries[1].Note, 4);
    EXPECT_EQ(back->Entries[1].Tendenz, 1);
}

TEST_F(SchluesselBibliothekTest, TheEditorKeepsWhatIsMissingOrWrongOpen)
{
    TKeyParam key = punkteKey("SA");
    dmNoten->SaveSchluessel(key);
    const QByteArray stored = key.ToKeyInfo();
    chooseKey(key.KeyID);
    dialogs
        ->OnForm("frmSkala",
                 [](TForm& form) {
                     auto& f = static_cast<TfrmSkala&>(form);
                     f.seRowCount->SetValue(6);  // a sixth row without a grade
                     // Six data rows plus the header give seven grid rows.
                     EXPECT_EQ(f.sgSkala->RowCount(), 7);
                     f.btnOK->click();
                 })
        .Answer("Es fehlen noch Werte.", mrOk)
        .OnForm("frmSkala",
                [](TForm& form) {
                    auto& f = static_cast<TfrmSkala&>(form);
                    // Filling in the missing grade passes the first check, so the bad number in
                    // row 3 is reported next.
                    TypeIntoCell(*f.sgSkala, scNote, 6, "6");
                    f.sgSkala->SetCells(scBis, 3, "viel");
                    f.btnOK->click();
                })
        .Answer("'viel' ist kein gültiger Gleitkommawert.", mrOk)
        .OnForm("frmSkala", [](TForm& form) {
            // What was typed is still there to be mended; the user gives up.
            auto& f = static_cast<TfrmSkala&>(form);
            EXPECT_EQ(f.sgSkala->Cells(scBis, 3), "viel");
            EXPECT_EQ(f.sgSkala->Cells(scNote, 6), "6");
            f.btnCancel->click();
        });
    FraParams->btnEditKey->click();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    // Cancel leaves the stored key byte for byte as it was.
    EXPECT_EQ(Value("SELECT KeyInfo FROM Schluessel").toByteArray(), stored);
}

TEST_F(SchluesselBibliothekTest, ANewKeyStartsAsWeightsAndChangesItsKind)
{
    // Maxnote 6 gives six rows, grades 1 to 6.
    Maxnote = 6;
    TfrmSkala f;
    f.SetKey(nullptr);
    dialogs->OnForm("frmSkala", [](TForm& form) {
        auto& f = static_cast<TfrmSkala&>(form);
        EXPECT_EQ(f.edBezeichnung->text(), "NEU");
        EXPECT_EQ(f.rgDetails->ItemIndex(), 1);
        EXPECT_FALSE(f.rgSubDetails->isEnabled());
        EXPECT_EQ(f.lbRowCount->text(), "Bsp./Teilnoten");
        EXPECT_EQ(gridColumn(*f.sgSkala, scNote), (QStringList{"1", "2", "3", "4", "5", "6"}));

        // Points: the grades again, worst first, and bounds from half the maximum.
        f.rgDetails->SetItemIndex(0);
        EXPECT_EQ(f.sgSkala->Cells(scBis, 0), "bis (<) ... Punkte");
        EXPECT_EQ(gridColumn(*f.sgSkala, scNote), (QStringList{"6", "5", "4", "3", "2", "1"}));
        // The bounds run from half of 100 up to 100 in five equal steps of 10.
        EXPECT_EQ(gridColumn(*f.sgSkala, scBis), (QStringList{"50", "60", "70", "80", "90", "100"}));
        EXPECT_TRUE(f.edPunkteMax->isEnabled());
        EXPECT_FALSE(f.edPunkteMin->isEnabled());

        // One row: only its last bound, no division by nothing.
        f.seRowCount->SetValue(1);
        EXPECT_EQ(gridColumn(*f.sgSkala, scBis), QStringList{"100"});
        f.rgSubDetails->SetItemIndex(1);
        EXPECT_EQ(gridColumn(*f.sgSkala, scBis), QStringList{"100"});
        // Back to three rows before switching to linear; the saved key keeps that count.
        f.seRowCount->SetValue(3);

        // Linear: no rows, the points table instead.
        f.rgSubDetails->SetItemIndex(2);
        EXPECT_FALSE(f.sgSkala->isVisibleTo(&f));
        EXPECT_TRUE(f.panLinear->isVisibleTo(&f));
        EXPECT_TRUE(f.edPunkteMin->isEnabled());
        f.edPunkteMax->setText("10");
        // A minimum of 12 above the maximum of 10 becomes 5 once editing ends.
        f.edPunkteMin->setText("12");
        emit f.edPunkteMin->editingFinished();
        EXPECT_EQ(f.edPunkteMin->text(), "5");
        f.btnOK->click();
    });
    ASSERT_EQ(f.ShowModal(), mrOk);
    TKeyParam* key = f.GetKey();
    EXPECT_EQ(key->Name(), "NEU");
    EXPECT_EQ(key->Art(), kaLinear);
    EXPECT_EQ(key->MaxPunkte, 10);
    EXPECT_EQ(key->Punktemin, 5);
    EXPECT_EQ(key->Count(), 3);
}

TEST_F(SchluesselBibliothekTest, TheEditorHoldsALinearKeyToThePointsATestCanHave)
{
    // 9999 is the most points a test can have. The same message comes for the field, for the
    // details button and for OK.
    const QString zuVielePunkte = "Die maximalen Punkte \"1000000\" liegen nicht zwischen 0 und 9999.";
    TfrmSkala f;
    f.SetKey(nullptr);
    dialogs
        ->OnForm("frmSkala",
                 [](TForm& form) {
                     auto& f = static_cast<TfrmSkala&>(form);
                     f.rgDetails->SetItemIndex(0);
                     f.rgSubDetails->SetItemIndex(2);
                     f.edPunkteMax->setText("1000000");
                     emit f.edPunkteMax->editingFinished();
                     f.btnDetails->click();  // no table of a million rows
                     f.btnOK->click();
                 })
        .Answer(zuVielePunkte, mrOk)
        .Answer(zuVielePunkte, mrOk)
        .Answer(zuVielePunkte, mrOk)
        .OnForm("frmSkala",
                [](TForm& form) {
                    auto& f = static_cast<TfrmSkala&>(form);
                    EXPECT_EQ(f.edPunkteMax->text(), "1000000");
                    f.edPunkteMax->setText("9999");
                    // The smallest int is refused like any value outside 0 to 9999.
                    f.edPunkteMin->setText("-2147483648");
                    f.btnOK->click();
                })
        .Answer("Die minimalen Punkte \"-2147483648\" liegen nicht zwischen 0 und 9999.", mrOk)
        .OnForm("frmSkala",
                [](TForm& form) {
                    auto& f = static_cast<TfrmSkala&>(form);
                    f.edPunkteMin->setText("20");
                    f.btnDetails->click();
                    f.btnOK->click();
                })
        .OnForm("frmNotenPunkte", [](TForm& form) {
            auto& table = static_cast<TfrmNotenPunkte&>(form);
            // One header row plus points 0 to 9999 make 10001 rows; the last row, 9999 points,
            // gets grade 1.
            EXPECT_EQ(table.sgNoten->RowCount(), 10001);
            EXPECT_EQ(table.sgNoten->Cells(0, 10000), "9999");
            EXPECT_EQ(table.sgNoten->Cells(1, 10000), "1");
            table.btnClose->click();
        });
    ASSERT_EQ(f.ShowModal(), mrOk);
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    TKeyParam* key = f.GetKey();
    EXPECT_EQ(key->Art(), kaLinear);
    EXPECT_EQ(key->MaxPunkte, 9999);
    EXPECT_EQ(key->Punktemin, 20);
}

TEST_F(SchluesselBibliothekTest, AStoredKeyBeyondWhatATestCanHaveOpensAsItIsAndIsSaidOnOK)
{
    TKeyParam key = punkteKey("Alt");
    key.MaxPunkte = 1000000;
    TfrmSkala f;
    // SetKey shows the stored maximum unchanged; only OK checks it.
    f.SetKey(&key);
    EXPECT_EQ(f.edPunkteMax->text(), "1000000");
    EXPECT_EQ(gridColumn(*f.sgSkala, scBis), (QStringList{"50", "63", "76", "89", "100"}));
    dialogs->OnForm("frmSkala", [](TForm& form) { static_cast<TfrmSkala&>(form).btnOK->click(); })
        .Answer("Die maximalen Punkte \"1000000\" liegen nicht zwischen 0 und 9999.", mrOk)
        .OnForm("frmSkala", [](TForm& form) { static_cast<TfrmSkala&>(form).btnCancel->click(); });
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    // Cancel leaves the caller's key as it was.
    EXPECT_EQ(key.MaxPunkte, 1000000);
}

TEST_F(SchluesselBibliothekTest, ThePointsTableOfALinearKey)
{
    TKeyParam key;
    key.SetArt(kaLinear);
    key.MaxPunkte = 10;
    key.Punktemin = 5;
    key.Steps = nsHalbe;
    Maxnote = 5;
    TStringGrid grid(nullptr, "sgPrint");
    grid.SetColCount(3);
    // Columns 1 and 2 take points and grade from row 2 on. Points 0 to 10 fill rows 2 to 12, which
    // makes 13 rows.
    ASSERT_TRUE(FillNotenPunkteGrid(key, grid, 1, 2));
    EXPECT_EQ(grid.RowCount(), 13);
    EXPECT_EQ(grid.Cells(1, 2), "0");
    EXPECT_EQ(grid.Cells(2, 2), "5");
    EXPECT_EQ(grid.Cells(1, 7), "5");
    // In half-grade steps, 5 points gives 4,5.
    EXPECT_EQ(grid.Cells(2, 7), "4,5");
    EXPECT_EQ(grid.Cells(2, 12), "1");

    dialogs->OnForm("frmNotenPunkte", [](TForm& form) {
        auto& f = static_cast<TfrmNotenPunkte&>(form);
        EXPECT_EQ(f.Caption(), "Punkte - Noten");
        EXPECT_EQ(f.sgNoten->Cells(0, 0), "Punkte");
        // The dialog's table has a single header row, so 10 points lands in row 11.
        EXPECT_EQ(f.sgNoten->Cells(1, 11), "1");
        f.btnClose->click();
    });
    ShowNotenPunkte(key);

    key.SetArt(kaPunkte);
    // A points key gets no table, and the grid keeps the 13 rows of the last fill.
    EXPECT_FALSE(FillNotenPunkteGrid(key, grid, 1, 2));
    EXPECT_EQ(grid.RowCount(), 13);
    dialogs->Answer("Die Notentabelle kann nicht angezeigt werden.", mrOk);
    ShowNotenPunkte(key);
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(SchluesselBibliothekTest, AStoredLinearKeyWithMorePointsThanATestCanHaveGetsNoTable)
{
    TKeyParam key;
    key.SetArt(kaLinear);
    key.Punktemin = 5;
    TStringGrid grid(nullptr, "sgPrint");
    grid.SetColCount(3);
    // 10000 is one over 9999 and -1 is below 0. Each is refused with the reason added to the
    // message, and the grid stays at 5 rows.
    for (int max : {10000, 1000000, -1}) {
        key.MaxPunkte = max;
        EXPECT_FALSE(FillNotenPunkteGrid(key, grid, 1, 2)) << max;
        EXPECT_EQ(grid.RowCount(), 5) << max;
        dialogs->Answer("Die Notentabelle kann nicht angezeigt werden.\r\nDie maximalen Punkte \"" + IntToStr(max) +
                            "\" liegen nicht zwischen 0 und 9999.",
                        mrOk);
        ShowNotenPunkte(key);
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    }
}
