/*
 * Tests the dialog that edits one grade together with its test: what it shows once a grade is set,
 * what OK writes back and how that survives a save and restart, and how weight, points, part
 * grades and the grade value are refused with a message while the dialog stays open. Each test
 * starts from one test with weight 2, year part 2 and max points 40, holding a grade "3+" with 31
 * points and the remark "knapp". Handlers queued with dialogs->OnForm and Answer run in order as
 * the form or a message box appears, and Done reports whether every queued handler was used.
 */
#include "SchnittFixture.h"
#include "core/uSettings.h"
#include "grades/uFrmNote.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace {

// Valid only for a form that really is a TFrmNote, which every "FrmNote" handler relies on.
TFrmNote& frm(TForm& form) { return static_cast<TFrmNote&>(form); }

// An empty remark is the default, so a part grade can be built from its value alone.
TTeilnote teilnote(float wert, const QString& anm = {})
{
    TTeilnote t;
    t.Wert = wert;
    t.SetText(anm);
    return t;
}

}  // namespace

class FrmNoteTest : public SchnittTest {
protected:
    void SetUp() override
    {
        SchnittTest::SetUp();
        // Kept so TearDown can restore it; with 6 as the highest grade, "7" and "9" fall out of
        // range below while "6" still fits.
        maxnote_ = Maxnote;
        Maxnote = 6;
        // The display test expects these values back: weight 2, year part 2, 1 March 2010 and "1.
        // Schularbeit".
        ngid = NeueGruppe({Fach, Typ, 2, 2, EncodeDate(2010, 3, 1), Klasse, 0, "1. Schularbeit"});
        // Max points and the grade's points and remark are set straight in the tables, so the
        // grade must be loaded only after these updates.
        Sql("UPDATE Notengruppen SET MaxPunkte=40 WHERE NGID=" + IntToStr(ngid));
        // Grade 3 with the plus flag, shown in the dialog as "3+".
        nid = NeueNote(1, ngid, 3, nfPlus);
        Sql("UPDATE Noten SET Punkte=31, Anm1='knapp' WHERE NID=" + IntToStr(nid));
        note = dmNoten->LoadNoteByNID(nid);
        ASSERT_TRUE(note);
    }

    // The highest grade is a setting of the process; the tests after these keep theirs.
    void TearDown() override
    {
        Maxnote = maxnote_;
        SchnittTest::TearDown();
    }

    // What the grade and its test hold, to compare before and after.
    static QStringList stand(TNote& n)
    {
        // Entries 0 to 2 are the grade's text, flags and value; the deleted test compares only
        // from entry 3 on, so this order matters.
        TNotengruppe& g = n.GetNotengruppe();
        QStringList s{n.GetText(),
                      IntToStr(n.Flags),
                      FloatToStr(n.Wert()),
                      IntToStr(n.Punkte),
                      n.Anm1,
                      IntToStr(n.TeilnotenCount()),
                      FloatToStr(g.Gewicht),
                      g.Bezeichnung,
                      FloatToStr(g.Datum),
                      IntToStr(g.JSubID),
                      IntToStr(g.MaxPunkte)};
        // Each part grade becomes "value/text", for example "2,5/abc" or "0/" for an empty one.
        for (int i = 0; i < n.TeilnotenCount(); ++i)
            s << FloatToStr(n.GetTeilnote(i).Wert) + "/" + n.GetTeilnote(i).Text();
        return s;
    }

    // Writes both the grade and its test, through the two datasets.
    bool save() { return note->Save(&dmNoten->ADONoten, &dmNoten->ADONotengruppen); }

    int ngid = 0, nid = 0;
    std::unique_ptr<TNote> note;

private:
    int maxnote_ = 0;
};

TEST_F(FrmNoteTest, ShowsTheGradeWithItsTestAndAtLeastTenPartGradeColumns)
{
    struct Case {
        int teilnoten, spalten;
    };
    // With 0 or 3 part grades the grid still has 10 value columns, and with 12 it has 12; column 0
    // holds the row labels, hence 1 + spalten.
    for (const Case& c : {Case{0, 10}, Case{3, 10}, Case{12, 12}}) {
        SCOPED_TRACE(c.teilnoten);
        note->SetTeilnotenCount(c.teilnoten);
        // Part grade i gets value 1.5 + i and text "A" + i, so for 3 part grades column 3 shows
        // 3.5 and "A2".
        for (int i = 0; i < c.teilnoten; ++i)
            note->SetTeilnote(i, teilnote(1.5f + i, "A" + IntToStr(i)));
        TFrmNote f;
        f.SetNote(note.get());
        EXPECT_EQ(f.Caption(), "Note");
        EXPECT_EQ(f.lbNID->text(), "NID: " + IntToStr(nid));
        EXPECT_EQ(f.edNote->text(), "3+");
        EXPECT_FALSE(f.cbDeleted->isChecked());
        EXPECT_EQ(f.edGewicht->text(), "2");
        EXPECT_EQ(f.cbBezeichnung->currentText(), "1. Schularbeit");
        EXPECT_EQ(f.dtDatum->date(), QDate(2010, 3, 1));
        EXPECT_EQ(f.seJSubID->Value(), 2);
        EXPECT_EQ(f.seJSubID->maximum(), 2);
        EXPECT_EQ(f.edPunkte->text(), "31");
        EXPECT_EQ(f.edMaxPunkte->text(), "40");
        EXPECT_EQ(f.edAnm->text(), "knapp");
        EXPECT_EQ(f.sgBytes->ColCount(), 1 + c.spalten);
        EXPECT_EQ(f.sgBytes->Cells(0, 0), "Teilnoten");
        EXPECT_EQ(f.sgBytes->Cells(0, 1), "Anm. (max. 3 Zeichen)");
        if (c.teilnoten > 0) {
            // Values are shown with a comma and two decimals.
            EXPECT_EQ(f.sgBytes->Cells(1, 0), "1,50");
            EXPECT_EQ(f.sgBytes->Cells(c.teilnoten, 0), FloatToStrX(0.5 + c.teilnoten));
            EXPECT_EQ(f.sgBytes->Cells(c.teilnoten, 1), "A" + IntToStr(c.teilnoten - 1));
        }
        // For 12 part grades this reads column 13, one past the last column.
        EXPECT_EQ(f.sgBytes->Cells(c.teilnoten + 1, 0), "") << "no column beyond the part grades is filled";
    }
}

TEST_F(FrmNoteTest, OkWritesEverythingBackAndTheStoredGradeReadsTheSameAfterARestart)
{
    dialogs->OnForm("FrmNote", [](TForm& form) {
        TFrmNote& f = frm(form);
        f.edNote->setText("2-");
        f.edGewicht->setText("1.5");
        f.cbBezeichnung->setEditText("Nachtermin");
        f.dtDatum->setDate(QDate(2010, 3, 8));
        f.seJSubID->SetValue(1);
        f.edPunkte->setText("35");
        f.edMaxPunkte->setText("48");
        f.edAnm->setText("besser");
        // Columns 1 and 4: the two between count as 0.
        TypeIntoCell(*f.sgBytes, 1, 0, "2,5");
        // Only the first three characters are kept, so the result reads "abc".
        TypeIntoCell(*f.sgBytes, 1, 1, "abcd");
        TypeIntoCell(*f.sgBytes, 4, 0, "4");
        f.btnOK->click();
    });
    // EditNote returns true only when the dialog closed with OK and every check passed.
    ASSERT_TRUE(EditNote(*note));
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    ASSERT_TRUE(save());
    // Typing "2-" gives the minus flag and the value 2; the weight typed as "1.5" reads back as
    // "1,5"; 4 part grades because column 4 was the last one filled.
    const QStringList expected{"2-",
                               IntToStr(nfMinus),
                               "2",
                               "35",
                               "besser",
                               "4",
                               "1,5",
                               "Nachtermin",
                               FloatToStr(EncodeDate(2010, 3, 8)),
                               "1",
                               "48",
                               "2,5/abc",
                               "0/",
                               "0/",
                               "4/"};
    EXPECT_EQ(stand(*note), expected);
    // The grade is read again from the tables, so the comparison shows what was stored and not
    // only what was in memory.
    Restart();
    note = dmNoten->LoadNoteByNID(nid);
    ASSERT_TRUE(note);
    EXPECT_EQ(stand(*note), expected);
}

TEST_F(FrmNoteTest, TheWeightTakesEitherDecimalMarkAndRefusesWhatIsNoNumberOrNegative)
{
    struct Case {
        const char* typed;
        double gewicht;  // -1: refused
        const char* grund = "ist keine Zahl.";
    };
    // A comma or a point both work, spaces around the number are ignored and 0 is accepted; text,
    // an empty field and two separators count as no number, while negatives get a reason of their
    // own.
    for (const Case& c : {Case{"1,5", 1.5}, Case{"0.25", 0.25}, Case{" 3 ", 3}, Case{"0", 0}, Case{"abc", -1},
                          Case{"", -1}, Case{"1,5,0", -1}, Case{"-1", -1, "darf nicht negativ sein."},
                          Case{"-0,5", -1, "darf nicht negativ sein."}}) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the stored grade, so a weight accepted in an earlier case does not
        // carry over.
        note = dmNoten->LoadNoteByNID(nid);
        const QStringList vorher = stand(*note);
        dialogs->OnForm("FrmNote", [&c](TForm& form) {
            frm(form).edGewicht->setText(c.typed);
            frm(form).btnOK->click();
        });
        // The message names the typed text and the reason, for example "Das Gewicht \"abc\" ist
        // keine Zahl."; after it the dialog returns and is cancelled, leaving the grade unchanged.
        if (c.gewicht < 0) {
            dialogs->Answer("Das Gewicht \"" + QString(c.typed) + "\" " + c.grund, mrOk)
                .OnForm("FrmNote", [&c](TForm& form) {
                    // Still open with what was typed; the user gives up.
                    EXPECT_EQ(frm(form).edGewicht->text(), c.typed);
                    frm(form).btnCancel->click();
                });
            EXPECT_FALSE(EditNote(*note));
            EXPECT_EQ(stand(*note), vorher);
        } else {
            EXPECT_TRUE(EditNote(*note));
            EXPECT_DOUBLE_EQ(note->GetNotengruppe().Gewicht, c.gewicht);
        }
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    }
}

TEST_F(FrmNoteTest, PointsAndPartGradesThatAreNoNumbersOrTooLargeAreRefusedToo)
{
    // Each refused OK leaves the dialog open with the earlier edits still in place, so the fields
    // are corrected one at a time until the last OK passes.
    dialogs
        ->OnForm("FrmNote",
                 [](TForm& form) {
                     frm(form).edPunkte->setText("3x");
                     frm(form).btnOK->click();
                 })
        .Answer("Die Punkte \"3x\" sind keine ganze Zahl.", mrOk)
        .OnForm("FrmNote",
                [](TForm& form) {
                    // An empty points field is accepted and stored as 0.
                    frm(form).edPunkte->setText("");
                    frm(form).edMaxPunkte->setText("4,5");
                    frm(form).btnOK->click();
                })
        .Answer("Die maximalen Punkte \"4,5\" sind keine ganze Zahl.", mrOk)
        .OnForm("FrmNote",
                [](TForm& form) {
                    frm(form).edMaxPunkte->setText("40");
                    frm(form).sgBytes->SetCells(2, 0, "gut");
                    frm(form).btnOK->click();
                })
        .Answer("Die 2. Teilnote \"gut\" ist keine Zahl.", mrOk)
        .OnForm("FrmNote",
                [](TForm& form) {
                    frm(form).sgBytes->SetCells(2, 0, "1e39");
                    frm(form).btnOK->click();
                })
        .Answer("Die 2. Teilnote \"1e39\" ist zu groß.", mrOk)
        .OnForm("FrmNote", [](TForm& form) {
            // Emptying the only filled column leaves no part grade at all.
            frm(form).sgBytes->SetCells(2, 0, "");
            frm(form).btnOK->click();
        });
    EXPECT_TRUE(EditNote(*note));
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(note->Punkte, 0);
    EXPECT_EQ(note->TeilnotenCount(), 0);
}

TEST_F(FrmNoteTest, AGradeOutsideTheRangeKeepsTheDialogOpenUnlessTheClassIsReformed)
{
    // In a reformed class "7" is taken at once, with no message; otherwise it is above the highest
    // grade of 6 and refused.
    for (const bool reformiert : {false, true}) {
        SCOPED_TRACE(reformiert);
        dmMain->SetReformiert(reformiert);
        // Reloaded because the first pass changed the grade in memory.
        note = dmNoten->LoadNoteByNID(nid);
        dialogs->OnForm("FrmNote", [](TForm& form) {
            frm(form).edNote->setText("7");
            frm(form).btnOK->click();
        });
        // Out of range, then no grade at all, then one that fits.
        if (!reformiert)
            dialogs->Answer("Ungültiger Wert für Note/Punkte.", mrOk)
                .OnForm("FrmNote",
                        [](TForm& form) {
                            frm(form).edNote->setText("x7");
                            frm(form).btnOK->click();
                        })
                .Answer("Fehler beim Umwandlen von Werten.", mrOk)
                .OnForm("FrmNote", [](TForm& form) {
                    frm(form).edNote->setText("6");
                    frm(form).btnOK->click();
                });
        EXPECT_TRUE(EditNote(*note));
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        // The non-reformed pass ends with "6", the last value typed.
        EXPECT_EQ(note->GetText(), reformiert ? "7" : "6");
    }
}

TEST_F(FrmNoteTest, DeletedAndOkClosesWithoutAnyCheckAndKeepsTheRest)
{
    const QStringList vorher = stand(*note);
    dialogs->OnForm("FrmNote", [](TForm& form) {
        TFrmNote& f = frm(form);
        f.edNote->setText("99");
        f.edGewicht->setText("viel");
        // Ticking deleted empties the grade text, and OK then closes with no check, even though
        // the weight "viel" is no number.
        f.cbDeleted->click();
        EXPECT_EQ(f.edNote->text(), "");
        f.btnOK->click();
    });
    EXPECT_TRUE(EditNote(*note));
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_TRUE(note->IsDeleted());
    // The weight that could not be read is not written back, so the test keeps weight 2.
    EXPECT_DOUBLE_EQ(note->GetNotengruppe().Gewicht, 2);
    // The text typed was parsed; the rest stays as it was.
    EXPECT_DOUBLE_EQ(note->Wert(), 99);
    EXPECT_EQ(stand(*note).mid(3), vorher.mid(3));
    ASSERT_TRUE(save());
    // The deleted mark reached the table after saving.
    EXPECT_NE(Count("SELECT Deleted FROM Noten WHERE NID=" + IntToStr(nid)), 0);
}

TEST_F(FrmNoteTest, CancelLeavesTheGradeAndItsTestExactlyAsTheyWere)
{
    note->SetTeilnotenCount(2);
    note->SetTeilnote(0, teilnote(2, "a"));
    note->SetTeilnote(1, teilnote(3, "b"));
    const QStringList vorher = stand(*note);
    // Taken before the dialog opens, so the test below can show that the grade still holds the
    // same test object afterwards.
    auto gruppe = note->GruppeRef();
    dialogs
        ->OnForm("FrmNote",
                 [](TForm& form) {
                     TFrmNote& f = frm(form);
                     f.edNote->setText("1-");
                     f.edGewicht->setText("4");
                     f.cbBezeichnung->setEditText("Anders");
                     f.seJSubID->SetValue(1);
                     f.sgBytes->SetCells(1, 0, "5");
                     // Typed after "1-", so the value is 9, which is above the highest grade of 6
                     // and is refused.
                     f.edNote->setText("9");
                     f.btnOK->click();  // written back, then refused
                 })
        .Answer("Ungültiger Wert für Note/Punkte.", mrOk)
        .OnForm("FrmNote", [](TForm& form) {
            // Ticked just before cancelling, to show that Cancel also takes back the deleted mark.
            frm(form).cbDeleted->click();
            frm(form).btnCancel->click();
        });
    EXPECT_FALSE(EditNote(*note));
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(stand(*note), vorher);
    EXPECT_FALSE(note->IsDeleted());
    EXPECT_EQ(note->GruppeRef(), gruppe) << "the grade keeps the test object the grid shares";
    EXPECT_EQ(note->GetNotengruppe().NGID, ngid);
}

TEST_F(FrmNoteTest, TheDeletedTickEmptiesTheGradeTextAndTypingParsesAtOnce)
{
    // Used without EditNote: once SetNote binds the grade, each edit changes it at once.
    TFrmNote f;
    f.SetNote(note.get());
    f.edNote->setText("4-");
    EXPECT_EQ(note->GetText(), "4-");
    f.cbDeleted->click();
    EXPECT_TRUE(note->IsDeleted());
    // The tick clears the field, but the grade is not parsed again, so it stays deleted.
    EXPECT_EQ(f.edNote->text(), "");
    EXPECT_TRUE(note->IsDeleted()) << "rewriting the text is not typing";
    f.cbDeleted->click();
    EXPECT_FALSE(note->IsDeleted());
    // Unticking brings back the text the grade had before it was deleted.
    EXPECT_EQ(f.edNote->text(), "4-");
}

TEST_F(FrmNoteTest, TheTitleListHoldsTheStoredTitlesAndKeepsWhatWasTyped)
{
    Arbeit("Referat");
    TFrmNote f;
    f.SetNote(note.get());
    f.cbBezeichnung->setEditText("Neu");
    // Opening the list fills it with the stored titles, yet the typed text stays in the field.
    f.cbBezeichnung->showPopup();
    f.cbBezeichnung->hidePopup();
    EXPECT_EQ(ComboItems(f.cbBezeichnung), (QStringList{"1. Schularbeit", "Referat"}));
    EXPECT_EQ(f.cbBezeichnung->currentText(), "Neu");
}

TEST_F(FrmNoteTest, AYearPartTheYearNoLongerHasIsKept)
{
    // Year part 3 is above the spinner's maximum of 2, yet the dialog shows it and OK keeps it.
    Sql("UPDATE Notengruppen SET JSubID=3 WHERE NGID=" + IntToStr(ngid));
    note = dmNoten->LoadNoteByNID(nid);
    dialogs->OnForm("FrmNote", [](TForm& form) {
        EXPECT_EQ(frm(form).seJSubID->Value(), 3);
        frm(form).btnOK->click();
    });
    EXPECT_TRUE(EditNote(*note));
    EXPECT_EQ(note->GetNotengruppe().JSubID, 3);
}
