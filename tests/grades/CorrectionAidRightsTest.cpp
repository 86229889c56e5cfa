// Who may do what in the correction aid: the grade page's rights on the
// current class and subject decide. Every operation is tried by a teacher
// with no right, with the read right only and with the write right; reading
// shows the tests and their grades, everything else needs the write right.

#include "CorrectionAidFixture.h"
#include "core/uSettings.h"
#include "grades/uFrmPunkte.h"
#include "grades/uNeueArbeit.h"
#include "platform/StdCtrls.h"

#include <QDateEdit>
#include <QLineEdit>
#include <functional>

namespace {

// The three levels a teacher is tried with; LogInAs stores no right for Keins, and the test body
// allows an operation for Lesen only when the operation is marked readOnly.
enum class Recht { Keins, Lesen, Schreiben };

class CorrectionAidRightsTest : public CorrectionAidTest, public ::testing::WithParamInterface<std::tuple<Recht, int>> {
public:
    // One row of the operation table; each of the 17 rows is combined with each of the three
    // levels, which gives 51 cases.
    struct Operation {
        const char* name;
        bool readOnly;  // the read right is enough
        // allowed: the operation is expected to go through, so its
        // questions and dialogs are answered.
        std::function<void(CorrectionAidRightsTest&, bool allowed)> act;
        // Reads the database or the frame back and says whether the operation took effect; the
        // test expects this to equal allowed.
        std::function<bool(CorrectionAidRightsTest&)> done;
    };
    static const std::vector<Operation>& Operations();

protected:
    // As the administrator: a test of three tasks with a key and a row
    // graded in two of them, a test without key, another library key; then
    // the teacher logs in.
    void SetUp() override
    {
        CorrectionAidTest::SetUp();
        // Ngid has three tasks and the points key, Ohne two tasks and no key; Prozent is a second
        // library key with a maximum of 15.
        Ngid = AddArbeit("SA 1", 3, Punkte);
        Ohne = AddArbeit("SA 2", 2);
        Prozent = SaveKey("Prozent", kaProzent, 15, {{50, 5, 0}, {60, 4, 0}, {75, 3, 0}, {90, 2, 0}, {100, 1, 0}});
        FraKorrektur->GotoKorrektur(Ngid);
        TypePoints(1, {"5", "5"});
        // Kept from the administrator's view; SiehtDieNoten compares the teacher's grade cell with
        // it and also requires it to be non-empty.
        Note = cell(TFraKorrektur::kmNote, 1);
        LogInAs(std::get<0>(GetParam()));
        // Chosen again after the login so the grid and actions are laid out under the teacher's
        // rights rather than the administrator's.
        FraKorrektur->GotoKorrektur(Ngid);
    }

    void LogInAs(Recht recht)
    {
        Sql("INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('lehrer', '', 0, FALSE)");
        // The new teacher's PrID is taken as the largest one right after the insert.
        const int prid = Count("SELECT MAX(PrID) FROM Personen");
        // Lesen is stored as 2 and Schreiben as 4; with Keins no row is written at all.
        if (recht != Recht::Keins)
            dmMain->SetRechte(prid, Klasse, Fach, recht == Recht::Lesen ? 2 : 4);
        // The current person is switched and the rights are read again before pending messages
        // run, so the frame reacts to the new rights.
        AktPrID = prid;
        dmMain->ADOPersonen.Refresh();
        dmMain->SetAktPerson(prid);
        dmMain->ReopenKFRechte();
        ProcessPendingMessages();
    }

    // A teacher types only into a grid that shows and takes typing.
    static void TypeIfEditable(int col, int row, const QString& text)
    {
        // If the grid is hidden or takes no typing, nothing is typed and the operation's done
        // check finds nothing stored.
        if (grid().isVisibleTo(FrmMain) && (grid().Options() & goEditing))
            TypeIntoCell(grid(), col, row, text);
    }

    QVariant Arbeit(const char* column, int ngid)
    {
        // The column name goes straight into the SQL; an invalid QVariant comes back when the test
        // row is gone, which LoeschtDieArbeit checks for.
        return Value(QString("SELECT %1 FROM Notengruppen WHERE NGID=%2").arg(column).arg(ngid));
    }
    // The points table is read at four bytes per task: the prepared test reads 3, so adding a task
    // should give 4 and removing one 2.
    int Tasks() { return Arbeit("PunkteVerteilung", Ngid).toByteArray().size() / 4; }
    void AnswerKeyQuestion(bool allowed)
    {
        // Only answered when allowed; a denied operation must not show the question, and Done() at
        // the end checks the queued answers.
        if (allowed)
            dialogs->Answer("Durch das Ändern des Schlüssels", mrYes);
    }
    // The test dialog, when it is expected, names the test and says OK.
    void NameArbeit(bool allowed, const QString& name)
    {
        if (!allowed)
            return;
        dialogs->OnForm("FrmNeueArbeit", [name](TForm& f) {
            auto& d = static_cast<TFrmNeueArbeit&>(f);
            d.cbBezNeu->setEditText(name);
            d.btnOK->click();
        });
    }
    // Chooses a key in the list and runs "Schlüssel ändern" from the menu.
    static void ChangeKeyFromMenu(int keyID)
    {
        // OnPopup runs before the action, as the menu would, so the action's enabled state matches
        // the rights before Execute.
        FraKorrektur->cbSchluessel->setCurrentIndex(ComboIndexOfObject(FraKorrektur->cbSchluessel, keyID));
        FrmMain->popKey->OnPopup();
        FraKorrektur->acChangeKey->Execute();
    }

    // Ngid and Ohne are NGIDs, Prozent a KeyID; Note is the grade text the administrator saw in
    // row 1.
    int Ngid = 0, Ohne = 0, Prozent = 0;
    QString Note;
};

using T = CorrectionAidRightsTest;

const std::vector<T::Operation>& T::Operations()
{
    // Built once and shared by caseName, the instantiation's Range bound and each test, so a new
    // row adds three cases.
    static const std::vector<Operation> operations = {
        {"SiehtDieNoten", true, [](T&, bool) {},
         [](T& t) {
             return FraKorrektur->GetAktNGID() == t.Ngid && grid().isVisibleTo(FrmMain) && cell(task(1), 1) == "5" &&
                    cell(TFraKorrektur::kmNote, 1) == t.Note && !t.Note.isEmpty();
         }},
        {"TipptPunkte", false, [](T&, bool) { TypeIfEditable(task(1), 2, "4"); },
         [](T& t) { return t.Stored(2, "NID", t.Ngid).isValid(); }},
        {"TipptEineNote", false,
         [](T& t, bool) {
             // The keyless test is chosen because only there the grade column takes typing; with a
             // key the grade follows from the points.
             FraKorrektur->SetAktNGID(t.Ohne);
             TypeIfEditable(TFraKorrektur::kmNote, 1, "2");
         },
         [](T& t) { return t.Stored(1, "NID", t.Ohne).isValid(); }},
        {"TipptEineAnmerkung", false, [](T&, bool) { TypeIfEditable(TFraKorrektur::kmAnm, 1, "gut"); },
         [](T& t) { return t.Stored(1, "Anm1", t.Ngid).toString() == "gut"; }},
        {"LoeschtEineNote", false,
         [](T& t, bool allowed) {
             // Row 1 is chosen so acDelXNote works on the first student, whose question is
             // answered only when allowed.
             grid().SetRow(1);
             FrmMain->popMatrix->OnPopup();
             if (allowed)
                 t.dialogs->Answer("Note und Teilnoten löschen für Anger Anna (1)", mrYes);
             FraKorrektur->acDelXNote->Execute();
         },
         [](T& t) { return (t.Stored(1, "Flags", t.Ngid).toInt() & nfLeer) != 0; }},
        {"AendertDasDatum", false,
         [](T&, bool) {
             // The date editor is only set when enabled; a disabled editor leaves the stored date
             // as it was.
             if (FraKorrektur->dtKorr->isEnabled())
                 FraKorrektur->dtKorr->setDate(QDate(2010, 2, 21));
         },
         [](T& t) { return t.Arbeit("Datum", t.Ngid).toDouble() == EncodeDate(2010, 2, 21); }},
        {"AendertDieAnmerkungDerArbeit", false,
         [](T&, bool) {
             if (!FraKorrektur->edAnmerkung->isEnabled())
                 return;
             FraKorrektur->edAnmerkung->setText("Nachtermin");
             // The remark is stored on editingFinished, so the signal is sent by hand after
             // setText.
             emit FraKorrektur->edAnmerkung->editingFinished();
         },
         [](T& t) { return t.Arbeit("Anmerkung", t.Ngid).toString() == "Nachtermin"; }},
        {"FuegtEineAufgabeHinzu", false,
         [](T&, bool) {
             FrmMain->popMatrix->OnPopup();
             FraKorrektur->acAddCol->Execute();
         },
         [](T& t) { return t.Tasks() == 4; }},
        {"NimmtEineAufgabeWeg", false,
         [](T&, bool) {
             FrmMain->popMatrix->OnPopup();
             FraKorrektur->acDelCol->Execute();
         },
         [](T& t) { return t.Tasks() == 2; }},
        {"VerteiltDiePunkte", false,
         [](T& t, bool allowed) {
             if (allowed)
                 t.dialogs->OnForm("FrmPunkte", [](TForm& f) {
                     auto& p = static_cast<TFrmPunkte&>(f);
                     TypeIntoCell(*p.gridPunkte, 1, 1, "8");
                     p.btnOK->click();
                 });
             FrmMain->popMatrix->OnPopup();
             FraKorrektur->acPunkte->Execute();
         },
         [](T& t) { return t.Tasks() > 0 && t.Arbeit("PunkteVerteilung", t.Ngid).toByteArray().at(0) == 8; }},
        {"WaehltEinenAnderenSchluessel", false,
         [](T& t, bool allowed) {
             t.AnswerKeyQuestion(allowed);
             ChangeKeyFromMenu(t.Prozent);
         },
         [](T& t) { return t.Arbeit("KeyID", t.Ngid).toInt() == t.Prozent; }},
        {"NimmtDenSchluesselWeg", false,
         [](T&, bool) {
             FrmMain->popKey->OnPopup();
             FraKorrektur->acNoKey->Execute();
         },
         [](T& t) { return t.Arbeit("KeyID", t.Ngid).toInt() == -1; }},
        {"BearbeitetDenSchluesselDerArbeit", false,
         [](T& t, bool allowed) {
             // Editing the key shows three things in turn: the key form, the recompute question
             // because row 1 has a grade, and the library question answered No.
             if (allowed) {
                 t.dialogs->OnForm("frmSkala", [](TForm& f) {
                     auto& e = static_cast<TfrmSkala&>(f);
                     e.edBezeichnung->setText("Streng");
                     e.btnOK->click();
                 });
                 t.AnswerKeyQuestion(allowed);
                 t.dialogs->Answer("Geänderten Schlüssel als Standard speichern?", mrNo);
             }
             FrmMain->popKey->OnPopup();
             FraKorrektur->acEditThisKey->Execute();
         },
         [](T& t) { return KeyInfoName(t.Arbeit("KeyInfo", t.Ngid).toByteArray()) == "Streng"; }},
        {"GibtDerArbeitEinenNeuenSchluessel", false,
         [](T& t, bool allowed) {
             // Without a test chosen a new key goes into the library only.
             if (FraKorrektur->GetAktNGID() < 1)
                 return;
             if (allowed) {
                 t.dialogs->OnForm("frmSkala", [](TForm& f) { static_cast<TfrmSkala&>(f).btnOK->click(); });
                 t.AnswerKeyQuestion(allowed);
                 t.dialogs->Answer("Neuen Schlüssel als allgemeinen Schlüssel speichern?", mrNo);
             }
             FrmMain->popKey->OnPopup();
             FraKorrektur->acNewKey->Execute();
         },
         [](T& t) { return KeyInfoName(t.Arbeit("KeyInfo", t.Ngid).toByteArray()) == "NEU"; }},
        {"LegtEineArbeitAn", false,
         [](T& t, bool allowed) {
             t.NameArbeit(allowed, "SA 3");
             FrmMain->popArbeit->OnPopup();
             FraKorrektur->btnNeu->click();
         },
         [](T& t) { return t.Count("SELECT COUNT(*) FROM Notengruppen WHERE Bezeichnung='SA 3'") == 1; }},
        {"BearbeitetDieArbeit", false,
         [](T& t, bool allowed) {
             t.NameArbeit(allowed, "SA 1 (Nachtrag)");
             FrmMain->popArbeit->OnPopup();
             FraKorrektur->acEditArbeit->Execute();
         },
         [](T& t) { return t.Arbeit("Bezeichnung", t.Ngid).toString() == "SA 1 (Nachtrag)"; }},
        {"LoeschtDieArbeit", false,
         [](T& t, bool allowed) {
             if (allowed)
                 t.dialogs->Answer("und alle zugehörigen Noten löschen?", mrYes);
             FrmMain->popArbeit->OnPopup();
             FraKorrektur->acDelArbeit->Execute();
         },
         [](T& t) { return !t.Arbeit("NGID", t.Ngid).isValid(); }},
    };
    return operations;
}

TEST_P(CorrectionAidRightsTest, TheTeacherMayDoWhatTheRightsOnClassAndSubjectAllow)
{
    const auto [recht, index] = GetParam();
    const Operation& op = Operations()[index];
    // Worked: Lesen with SiehtDieNoten (readOnly) allows it; Lesen with TipptPunkte does not;
    // Schreiben allows all 17, Keins none.
    const bool allowed = recht == Recht::Schreiben || (recht == Recht::Lesen && op.readOnly);
    op.act(*this, allowed);
    // Both ways are checked: an allowed operation must take effect and a denied one must leave no
    // trace.
    EXPECT_EQ(op.done(*this), allowed);
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
}

// Builds names such as MitLeserecht_TipptPunkte from the enum's position and the operation's name.
std::string caseName(const ::testing::TestParamInfo<std::tuple<Recht, int>>& info)
{
    const char* rechte[] = {"OhneRecht", "MitLeserecht", "MitSchreibrecht"};
    return std::string(rechte[int(std::get<0>(info.param))]) + "_" + T::Operations()[std::get<1>(info.param)].name;
}

// Each of the three levels is combined with each operation index.
INSTANTIATE_TEST_SUITE_P(, CorrectionAidRightsTest,
                         ::testing::Combine(::testing::Values(Recht::Keins, Recht::Lesen, Recht::Schreiben),
                                            ::testing::Range(0, int(T::Operations().size()))),
                         caseName);

}  // namespace
