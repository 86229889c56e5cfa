/*
 * Runs the lesson-planning side of the program: topics, their units, the lessons of the current
 * class and subject, and which units are assigned to which lesson at which position. Every dataset
 * shares the main module's connection. Datasets are linked as master and detail: the lesson drives
 * its assignment list, and the topic drives its units and their lessons. OpenUPLTables opens them,
 * masters first. SetUPLTermineParams and SetFachFilter follow the main module's selection. Edits
 * that depend on what was shown re-check the stored rows inside a write transaction, throw
 * ERowChanged on a mismatch after showing the stored state, and post notifications to the planning
 * window.
 */
#include "planning/uDmUPL.h"

#include "calendar/uTermin.h"
#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "planning/uFrmEditDoc.h"
#include "planning/uFrmEditThema.h"
#include "planning/uFrmFilterThema.h"
#include "planning/uUPL.h"
#include "platform/ComCtrls.h"
#include "platform/Shell.h"
#include "platform/StdCtrls.h"
#include "platform/db/DataSetKit.h"

#include <QComboBox>
#include <QLabel>

namespace {

// The width of the one-line fields of units and topics.
constexpr int kLineChars = 50;

// What a unit is: a topic is deleted with its units only as they were shown.
const QStringList kDokumenteSpalten = {"ThID",   "R",      "Inhalt",  "DTID", "Quellen",
                                       "Medien", "Punkte", "Verlauf", "Flags"};

// Deliberately: the one-line fields are shortened as the topic's abstract
// is; a longer text made every calculation fail, closed the topic's unit
// list and kept it from opening again.
QString oneLine(const TDataSet* ds, const char* field)
{
    // Line breaks become spaces before shortening, so the text fits one line of kLineChars
    // characters.
    return ShortText(ds->FieldByName(field)->AsString().replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                     kLineChars);
}

// The memo fields shown on one line, and whether the unit's file exists.
void addUnitFields(TDataSet& ds, std::initializer_list<const char*> memos)
{
    // Each memo gets a calculated field named "str" plus the memo's name, which calcUnitFields
    // fills.
    for (const char* memo : memos)
        ds.AddField(QStringLiteral("str") + memo, ftString, fkCalculated, kLineChars);
    ds.AddField("FileExists", ftBoolean, fkCalculated)->SetDisplayValues("Ja;Nein");
}

void calcUnitFields(TDataSet* ds, std::initializer_list<const char*> memos)
{
    for (const char* memo : memos)
        ds->FieldByName(QStringLiteral("str") + memo)->SetAsString(oneLine(ds, memo));
    const QString file = ds->FieldByName("Quellen")->AsString();
    // An empty path counts as no file without asking the file system.
    ds->FieldByName("FileExists")->SetAsBoolean(!file.isEmpty() && FileExists(file));
}

TAction* action(TdmUPL* owner, const char* name, const QString& caption, const char* category,
                std::function<void()> execute, const QString& hint = QString())
{
    // The module owns the action; the hint is optional.
    auto* a = new TAction(owner, name, caption, category, hint);
    a->OnExecute = std::move(execute);
    return a;
}

}  // namespace

TdmUPL* dmUPL = nullptr;

TdmUPL::TdmUPL() : ADOConn(dmMain->ADOConn), ADOQuery(dmMain->ADOQuery)
{
    // The global pointer lets other code reach this module; the destructor clears it only while it
    // still points here.
    dmUPL = this;
    setObjectName("dmUPL");
    createPlanningDataSets();
    // The main module restored its selection before this module existed.
    if (ADOConn.Connected()) {
        // Sets the lessons' class and subject and filters the topics to that subject.
        SetUPLTermineParams();
        SetFachFilter(true);
    }
}

TdmUPL::~TdmUPL()
{
    if (dmUPL == this)
        dmUPL = nullptr;
}

HWND TdmUPL::planningWindow() const
{
    // Finds the open planning form by object name and returns 0 when none is open.
    for (TForm* form : Screen->Forms())
        if (form->objectName() == "frmUPL")
            return form->Handle();
    return 0;
}

// The first column of the first row, or the default 0 that FirstValue is given.
int TdmUPL::queryInt(const QString& sql) { return dmMain->FirstValue(sql, 0).toInt(); }

void TdmUPL::createPlanningDataSets()
{
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&ADQTermine, &ADOTermine, &ADOThemen, &ADOThDocs, &ADOUPL, &ADQUPL, &ADQUPLT,
                                          &ADQThDocs, &ADODoctype, &ADOFF, &ADOUPLKlassen, &ADOUPLFaecher})
        ds->SetConnection(&ADOConn);

    ADOUPLKlassen.SetName("ADOUPLKlassen");
    ADOUPLKlassen.SetTableName("Klassen");
    ADOUPLFaecher.SetName("ADOUPLFaecher");
    ADOUPLFaecher.SetTableName("Params");
    ADOUPLFaecher.SetIndexFieldNames("Sort");
    // Only rows of PTyp 1 are listed.
    ADOUPLFaecher.SetFilter(" PTyp=1 ");
    ADOUPLFaecher.SetFiltered(true);
    ADODoctype.SetName("ADODoctype");
    ADODoctype.SetTableName("DocTypes");
    dsDoctype.SetDataSet(&ADODoctype);
    ADOTermine.SetName("ADOTermine");
    ADOTermine.SetTableName("Termine");

    ADQTermine.SetName("ADQTermine");
    ADQTermine.SQL.SetText(
        "SELECT * FROM Termine WHERE KID=:KID1 AND FID=:FID1 AND Deleted=0 AND Archived=0 ORDER BY Beginn");
    // With class and subject -1, the query selects no lessons until SetUPLTermineParams sets the
    // real ones.
    ADQTermine.Parameters.ParamByName("KID1")->Value = -1;
    ADQTermine.Parameters.ParamByName("FID1")->Value = -1;
    // The weekly series rows of the timetable stay hidden; their single lessons show.
    ADQTermine.OnFilterRecord = [](TDataSet* ds, bool& accept) {
        accept = (ds->FieldByName("Flags")->AsInteger() & tfSerie) == 0;
    };
    ADQTermine.SetFiltered(true);
    ADQTermine.AddField("TerminText", ftString, fkCalculated, 30);
    ADQTermine.OnCalcFields = [](TDataSet* ds) {
        // Shows weekday, date, start time and end time, as in "Mon, 05/09/22, 08:00 - 08:45".
        ds->FieldByName("TerminText")
            ->SetAsString(FormatDateTime("ddd,  dd/mm/yy,  hh:mm - ", ds->FieldByName("Beginn")->AsDateTime()) +
                          FormatDateTime("hh:mm", ds->FieldByName("Ende")->AsDateTime()));
    };
    dsTermine.SetDataSet(&ADQTermine);

    ADOThemen.SetName("ADOThemen");
    ADOThemen.SetTableName("Themen");
    ADOThemen.AddField("AbstractKurz", ftString, fkCalculated, kLineChars);
    addLookup(ADOThemen, "Fach", ADOUPLFaecher, "FID");
    ADOThemen.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName("AbstractKurz")->SetAsString(ShortText(ds->FieldByName("Abstract")->AsString(), kLineChars));
    };
    // A new topic starts in the currently selected subject.
    ADOThemen.AfterInsert = [](TDataSet* ds) { ds->FieldByName("FID")->SetAsInteger(dmMain->GetAktFachID()); };
    dsThemen.SetDataSet(&ADOThemen);

    ADOThDocs.SetName("ADOThDocs");
    ADOThDocs.SetTableName("Dokumente");
    // As a detail of the topics, it lists only the current topic's units, ordered by position R.
    ADOThDocs.SetIndexFieldNames("ThID;R");
    ADOThDocs.SetMasterSource(&dsThemen);
    ADOThDocs.SetMasterFields("ThID");
    addLookup(ADOThDocs, "Typ", ADODoctype, "DTID", "DTID", "Beschreibung", 63);
    addUnitFields(ADOThDocs, {"Inhalt", "Quellen", "Medien", "Punkte", "Verlauf"});
    ADOThDocs.AddField("Beschreibung", ftString, fkCalculated, kLineChars);
    ADOThDocs.OnCalcFields = [this](TDataSet* ds) {
        calcUnitFields(ds, {"Inhalt", "Quellen", "Medien", "Punkte", "Verlauf"});
        const QString inhalt = ds->FieldByName("strInhalt")->AsString();
        // Shows the topic's title and the unit's content, or "--" when no topic is open.
        ds->FieldByName("Beschreibung")
            ->SetAsString(ShortText(
                ADOThemen.Active() ? " " + ADOThemen.FieldByName("Titel")->AsString() + "/" + inhalt : " --/" + inhalt,
                kLineChars));
    };
    ADOThDocs.BeforeInsert = [this](TDataSet*) {
        // The highest position is read before the new row exists, so OnNewRecord can place the
        // unit one past the topic's last.
        LastMaxR = GetMaxDocR(ADOThemen.Active() ? ADOThemen.FieldByName("ThID")->AsInteger() : 0);
    };
    ADOThDocs.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName("DTID")->SetAsInteger(1);
        ds->FieldByName("R")->SetAsInteger(LastMaxR + 1);
    };
    ADOThDocs.AfterPost = [this](TDataSet* ds) {
        // The topic is refreshed along with the units.
        ADOThemen.Refresh();
        ds->Refresh();
    };
    dsThDocs.SetDataSet(&ADOThDocs);

    ADOUPL.SetName("ADOUPL");
    ADOUPL.SetTableName("UPL");
    ADOUPL.SetIndexFieldNames("TID");

    ADQUPL.SetName("ADQUPL");
    // The current lesson's assignments with their unit and topic, ordered by position; :TID comes
    // from the lesson list through dsTermine.
    ADQUPL.SQL.SetText(
        "SELECT u.UID,  u.DocID, u.Flags AS uFlags, u.R,u.TID, d.Inhalt, d.Quellen, d.DTID, d.Flags "
        "AS dFlags, t.Titel FROM UPL u, Dokumente d, Themen t WHERE u.TID=:TID AND u.DocID=d.DocID "
        "AND d.ThID=t.ThID ORDER BY u.R");
    ADQUPL.SetDataSource(&dsTermine);
    addLookup(ADQUPL, "Typ", ADODoctype, "DTID", "DTID", "Beschreibung", 63);
    addUnitFields(ADQUPL, {"Inhalt", "Quellen"});
    ADQUPL.OnCalcFields = [](TDataSet* ds) { calcUnitFields(ds, {"Inhalt", "Quellen"}); };
    // Each open records the class's and subject's assignments, the state that ShiftAssignments
    // later checks against.
    ADQUPL.AfterOpen = [this](TDataSet*) { merkeZuordnungen(); };
    dsUPL.SetDataSet(&ADQUPL);
    // Every move or change in the assignment list notifies the planning window.
    dsUPL.OnDataChange = [this](TDataSource*, TField*) { PostMessage(planningWindow(), WM_NOTIFY_QM, kNotifyUnit, 0); };

    ADQUPLT.SetName("ADQUPLT");
    // The lessons that the current unit is assigned to, earliest first.
    ADQUPLT.SQL.SetText(
        "SELECT t.Beginn, t.Ende, t.FID, t.KID FROM UPL u, Termine t WHERE  u.DocID=:DocID AND "
        "u.TID=t.TID ORDER BY t.Beginn");
    ADQUPLT.SetDataSource(&dsThDocs);
    addLookup(ADQUPLT, "Klasse", ADOUPLKlassen, "KID", "KID", "Kurz", 20);
    addLookup(ADQUPLT, "Fach", ADOUPLFaecher, "FID");
    dsUPLT.SetDataSet(&ADQUPLT);

    ADQThDocs.SetName("ADQThDocs");
    // All units of the current topic paired with each lesson they are assigned to; units with no
    // assignment do not appear.
    ADQThDocs.SQL.SetText(
        "SELECT d.Inhalt, d.Quellen, d.Medien, d.Punkte, d.Verlauf, d.Flags, t.TID, t.Beginn, "
        "t.Ende, t.KID, t.FID FROM Dokumente d, UPL u, Termine t WHERE d.ThID=:ThID AND "
        "d.DocID=u.DocID and u.TID=t.TID");
    ADQThDocs.SetDataSource(&dsThemen);
    dsThDocsAll.SetDataSet(&ADQThDocs);

    ADOFF.SetName("ADOFF");
    ADOFF.SetTableName("Params");
    // Only rows of PTyp 2 or 3, ordered by DT1; each change notifies the planning window.
    ADOFF.SetFilter("PTyp=2 OR PTyp=3");
    ADOFF.SetFiltered(true);
    ADOFF.SetIndexFieldNames("DT1");
    dsFF.SetDataSet(&ADOFF);
    dsFF.OnDataChange = [this](TDataSource*, TField*) {
        PostMessage(planningWindow(), WM_NOTIFY_QM, kNotifyFerien, 0);
    };

    acAddThema = action(this, "acAddThema", "Neues Thema...", "Themen", [this] { acAddThemaExecute(); });
    acEditThema = action(this, "acEditThema", "Thema bearbeiten...", "Themen", [this] { acEditThemaExecute(); });
    acDelThema = action(this, "acDelThema", "Thema löschen", "Themen", [this] { acDelThemaExecute(); });
    // Toggles between filtering by the current subject and no filter.
    acFachFilter =
        action(this, "acFachFilter", "Aktuelles Fach filtern", "Themen", [this] { SetFachFilter(!FachFilter); });
    acFachFilter->setCheckable(true);
    acFilterThema = action(this, "acFilterThema", "Themen fiiltern...", "Themen", [this] { acFilterThemaExecute(); });
    acDelFilter = action(this, "acDelFilter", "Filter löschen", "Themen", [this] { SetFachFilter(false); });
    acAddDoc = action(this, "acAddDoc", "Neue Einheit...", "Docs", [this] { acAddDocExecute(); });
    acEditDoc1 = action(this, "acEditDoc1", "Einheit bearbeiten...", "Docs", [this] { EditDoc(true); });
    acEditDoc2 = action(this, "acEditDoc2", "Einheit bearbeiten...", "Docs", [this] { EditDoc(false); });
    acDelDoc = action(this, "acDelDoc", "Einheit löschen", "Docs", [this] { acDelDocExecute(); });
    acConnectDoc = action(
        this, "acConnectDoc", "Aktuelle Einheit zuordnen", "Docs", [this] { acConnectDocExecute(); },
        "Einheit zuordnen");
    acConnectNew = action(this, "acConnectNew", "Neue Einheit zuordnen...", "Docs", [this] { acConnectNewExecute(); });
    acDisconnectDoc =
        action(this, "acDisconnectDoc", "Zuordnung aufheben", "Docs", [this] { acDisconnectDocExecute(); });
    acExecDoc = action(
        this, "acExecDoc", "Datei ausführen...", "Docs", [this] { acExecDocExecute(); },
        "Datei mit der zugehörigen Anwendung starten");
    acRPlus = action(this, "acRPlus", "Vorreihen", "Reihung", [this] { moveAssignment(true); });
    acRMinus = action(this, "acRMinus", "Nachreihen", "Reihung", [this] { moveAssignment(false); });
    acRDocsPlus = action(this, "acRDocsPlus", "Einheit vorreihen", "Docs", [this] { moveUnit(true); });
    acRDocsMinus = action(this, "acRDocsMinus", "Einheit nachreihen", "Docs", [this] { moveUnit(false); });
    acDocsPlus = action(this, "acDocsPlus", "Zuordnungen nach hinten...", "Docs", [this] {
        if (MessageDlg("Alle zugeordneten Einheiten um einen Termin nach hinten verschieben?", mtConfirmation,
                       {mbYes, mbNo}) == mrYes)
            ShiftAssignments(true);
    });
    acDocsMinus = action(this, "acDocsMinus", "Zuordnungen nach vorne...", "Docs", [this] {
        if (MessageDlg("Alle zugeordneten Einheiten um einen Termin nach vorne verschieben?", mtConfirmation,
                       {mbYes, mbNo}) == mrYes)
            ShiftAssignments(false);
    });
}

// ---------------------------------------------------------------- selection and refresh

void TdmUPL::SetUPLTermineParams()
{
    // Does nothing until the main module's subject and class datasets are open, since their
    // current rows supply the parameters.
    if (!dmMain->ADOFaecher.Active() || !dmMain->ADOKlGr.Active())
        return;
    // Parameters change only while the query is closed; it is reopened only if it was open before.
    const bool open = ADQTermine.Active();
    ADQTermine.Close();
    ADQTermine.Parameters.ParamByName("FID1")->Value = dmMain->GetAktFachID();
    ADQTermine.Parameters.ParamByName("KID1")->Value = dmMain->GetAktKlGrID();
    if (open)
        ADQTermine.Open();
    // A topic filter already on follows the new subject.
    if (FachFilter)
        SetFachFilter(true);
    PostMessage(planningWindow(), WM_TERMINECHANGED, 0, 0);
}

void TdmUPL::SetFachFilter(bool on)
{
    FachFilter = on;
    if (on) {
        // Filters to the current subject's id; turning the filter off removes it entirely.
        ADOThemen.SetFilter(" FID=" + IntToStr(dmMain->GetAktFachID()) + "  ");
        ADOThemen.SetFiltered(true);
    } else {
        ADOThemen.SetFilter(QString());
        ADOThemen.SetFiltered(false);
    }
    PostMessage(planningWindow(), WM_FILTERCHANGED, 0, 0);
    // Keeps the action's checkmark in step with the flag.
    acFachFilter->setChecked(on);
}

void TdmUPL::LocateTermin(int TID) { ADQTermine.Locate("TID", TID); }

void TdmUPL::RefreshUnits(int DocID)
{
    // Refreshes the assignment list and its recorded state first, then the topic's units, made
    // current on DocID.
    refreshUPL();
    if (ADOThDocs.Active()) {
        ADOThDocs.Refresh();
        ADOThDocs.Locate("DocID", DocID);
    }
}

void TdmUPL::OpenUPLTables()
{
    // Opens only what is closed. Lookup sources come first, and each master comes before its
    // detail: lessons before assignments, topics before units.
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&ADODoctype, &ADOUPLKlassen, &ADOUPLFaecher, &ADOThemen, &ADOTermine,
                                          &ADQTermine, &ADOUPL, &ADQUPL, &ADOThDocs, &ADQUPLT, &ADQThDocs})
        if (!ds->Active())
            ds->Open();
}

// ---------------------------------------------------------------- topics

void TdmUPL::acAddThemaExecute()
{
    // A pending edit is posted before the new topic is inserted; the editor works on the inserted
    // row.
    ADOThemen.CheckBrowseMode();
    if (!ADOThemen.Active())
        ADOThemen.Open();
    ADOThemen.Insert();
    TFrmEditThema editor;
    editor.ShowModal();
}

void TdmUPL::acEditThemaExecute()
{
    if (!ADOThemen.Active())
        ADOThemen.Open();
    ADOThemen.Edit();
    TFrmEditThema editor;
    editor.ShowModal();
}

// Deliberately: a topic goes with its units only as they were shown.
// Another copy of the program on the same file may have added, changed or
// removed a unit of it meanwhile; then nothing is deleted, the units are
// shown as they are stored and the user is told. The write transaction
// holds the file from the compare to the deletes.
void TdmUPL::acDelThemaExecute()
{
    ADOThemen.CheckBrowseMode();
    if (ADOThemen.IsEmpty())
        return;
    if (MessageDlg("Thema mit allen Verknüpfungen löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    ADOThDocs.CheckBrowseMode();
    if (!ADOThDocs.Active())
        ADOThDocs.Open();
    // Records the units as shown, keyed by DocID, for the compare inside the transaction.
    const TRowImages units = takeRows(ADOThDocs, "DocID", "Dokumente", kDokumenteSpalten);
    const QString ThID = IntToStr(ADOThemen.FieldByName("ThID")->AsInteger());
    try {
        // A mismatch throws ERowChanged before Commit, so nothing is deleted.
        TADOTransaction t(ADOConn);
        TADOQuery stored(&ADOConn);
        stored.SQL.SetText(" SELECT * FROM Dokumente WHERE ThID=" + ThID + " ");
        stored.Open();
        if (!sameRows(stored, "DocID", units))
            throw ERowChanged();
        stored.Close();
        ADOThemen.Delete();
        // Assignments go before the units, because their subquery finds them through the units of
        // the topic.
        ADOConn.Execute(" DELETE FROM UPL WHERE DocID IN (SELECT DocID FROM Dokumente WHERE ThID=" + ThID + ") ");
        ADOConn.Execute(" DELETE FROM Dokumente WHERE ThID=" + ThID + " ");
        t.Commit();
    } catch (const ERowChanged&) {
        // The stored units are shown before the exception reaches the user.
        RefreshUnits(0);
        throw;
    }
    RefreshUnits(0);
}

void TdmUPL::acFilterThemaExecute()
{
    TFrmFilterThema dialog;
    // Cancelling removes any topic filter.
    if (dialog.ShowModal() != mrOk) {
        ADOThemen.SetFiltered(false);
        ADOThemen.SetFilter(QString());
        return;
    }
    SetFachFilter(false);
    QString filter, caption;
    QComboBox* cb = dialog.cbFach;
    // Entry 0 means any subject; other entries carry the subject's id.
    if (cb->currentIndex() >= 1) {
        filter = " FID=" + IntToStr(ComboObject(cb, cb->currentIndex())) + "  ";
        caption = "Fach=" + cb->currentText();
    }
    // Example: subject id 5 and level 7 give the filter " FID=5   AND  Stufe=7  " and the caption
    // "Fach=... und Stufe=7"; level 0 means any level.
    const int stufe = dialog.seStufe->Value();
    if (stufe > 0) {
        if (!filter.isEmpty()) {
            filter += " AND ";
            caption += " und ";
        }
        caption += "Stufe=" + IntToStr(stufe);
        filter += " Stufe=" + IntToStr(stufe) + "  ";
    }
    ADOThemen.SetFilter(filter);
    ADOThemen.SetFiltered(true);
    // The label is set only while the planning form exists.
    if (frmUPL)
        frmUPL->lbWarnFilter->setText("... gefiltert: " + caption);
}

// ---------------------------------------------------------------- units

namespace {
const QString kKeinThema = QStringLiteral("Kein aktuelles Thema - neue Einheiten können nicht erstellt werden.");
}

void TdmUPL::acAddDocExecute()
{
    if (!ADOThemen.Active() || ADOThemen.IsEmpty()) {
        MessageDlg(kKeinThema, mtError, {mbOK});
        return;
    }
    ADOThDocs.CheckBrowseMode();
    // The editor with DocID 0 creates a new unit; afterwards the lists are refreshed and
    // positioned on the id the editor reports.
    if (ADOThDocs.Active())
        ADOThDocs.Last();
    FrmEditDoc->SetDocID(0);
    FrmEditDoc->ShowModal();
    RefreshUnits(FrmEditDoc->DocID());
}

void TdmUPL::EditDoc(bool fromTopic)
{
    // true takes the topic's unit list, false the current lesson's assignment list.
    TDataSet& source = fromTopic ? static_cast<TDataSet&>(ADOThDocs) : static_cast<TDataSet&>(ADQUPL);
    if (!source.Active())
        source.Open();
    FrmEditDoc->SetDocID(source.IsEmpty() ? 0 : source.FieldByName("DocID")->AsInteger());
    if (!ADOThemen.Active() || ADOThemen.IsEmpty()) {
        MessageDlg(kKeinThema, mtError, {mbOK});
        return;
    }
    FrmEditDoc->ShowModal();
    RefreshUnits(FrmEditDoc->DocID());
}

void TdmUPL::acDelDocExecute()
{
    ADOThDocs.CheckBrowseMode();
    if (!ADOThDocs.Active() || ADOThDocs.IsEmpty())
        return;
    if (MessageDlg("Einheit mit allen Verknüpfungen löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const QString DocID = IntToStr(ADOThDocs.FieldByName("DocID")->AsInteger());
    // The unit and all its assignments are deleted in one transaction.
    TADOTransaction t(ADOConn);
    ADOThDocs.Delete();
    ADOConn.Execute(" DELETE FROM UPL WHERE DocID=" + DocID + " ");
    t.Commit();
    // Refreshes the assignment list and its recorded state after the delete.
    refreshUPL();
}

// Within a topic: equal positions make room instead of swapping, so the
// unit moved always ends on its own place. Deliberately: the unit moves
// only while it is stored at the position shown, and the neighbour is read
// in the same write transaction; another copy of the program on the same
// file may have moved it meanwhile, and the positions written from what
// was shown would put two units on one place.
void TdmUPL::moveUnit(bool forward)
{
    // The first unit cannot move forward and the last cannot move back.
    if (!ADOThDocs.Active() || ADOThDocs.IsEmpty() || (forward ? ADOThDocs.Bof() : ADOThDocs.Eof()))
        return;
    const QString DocID = IntToStr(ADOThDocs.FieldByName("DocID")->AsInteger());
    const QString R = IntToStr(ADOThDocs.FieldByName("R")->AsInteger());
    const QString ThID = IntToStr(ADOThDocs.FieldByName("ThID")->AsInteger());
    try {
        TADOTransaction t(ADOConn);
        // Null positions become 0 so that the comparisons below match them.
        ADOConn.Execute(" UPDATE Dokumente SET R=0 WHERE R IS NULL ");
        // The unit must still be stored in this topic at the position shown; otherwise nothing
        // moves.
        if (queryInt(" SELECT COUNT(*) FROM Dokumente WHERE DocID=" + DocID + " AND ThID=" + ThID + " AND R=" + R +
                     " ") != 1)
            throw ERowChanged();
        ADOQuery.Close();
        // The nearest other unit at or before the position moving forward, or at or after it
        // moving back.
        ADOQuery.SQL.SetText(" SELECT * FROM Dokumente  WHERE ThID=" + ThID + " AND DocID<>" + DocID +
                             (forward ? " AND R<=" + R + " ORDER BY R DESC " : " AND R>=" + R + " ORDER BY R ASC "));
        ADOQuery.Open();
        if (!ADOQuery.IsEmpty()) {
            const QString nDocID = IntToStr(ADOQuery.FieldByName("DocID")->AsInteger());
            const QString nR = IntToStr(ADOQuery.FieldByName("R")->AsInteger());
            ADOQuery.Close();
            // On a tie the other units make room. Example: moving forward at R=3 next to another
            // unit at 3 shifts every other unit at 3 or above up by one, so the moved unit alone
            // holds 3, ahead of them.
            if (nR == R) {
                ADOConn.Execute(forward ? " UPDATE Dokumente SET R=R+1  WHERE R>=" + R + " AND ThID=" + ThID +
                                              " AND DocID<>" + DocID + " "
                                        : " UPDATE Dokumente SET R=R-1  WHERE R<=" + R + " AND ThID=" + ThID +
                                              " AND DocID<>" + DocID + " ");
            } else {
                // Otherwise the two units swap positions.
                ADOConn.Execute(" UPDATE Dokumente SET R=" + R + " WHERE DocID=" + nDocID + " ");
                ADOConn.Execute(" UPDATE Dokumente SET R=" + nR + " WHERE DocID=" + DocID + " ");
            }
        }
        ADOQuery.Close();
        t.Commit();
    } catch (const ERowChanged&) {
        // Shows the units as stored before the exception reaches the user.
        showUnit(DocID.toInt());
        throw;
    }
    showUnit(DocID.toInt());
}

// The topic's units read again, the unit current.
void TdmUPL::showUnit(int DocID)
{
    reopen(ADOThDocs);
    ADOThDocs.Locate("DocID", DocID);
}

// ---------------------------------------------------------------- assignments

void TdmUPL::acConnectDocExecute()
{
    // Needs a class, a subject, a lesson and a unit; any missing one ends this silently.
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&dmMain->ADOKlGr, &dmMain->ADOFaecher, &ADQTermine, &ADOThDocs})
        if (!ds->Active() || ds->IsEmpty())
            return;
    const QString TID = IntToStr(ADQTermine.FieldByName("TID")->AsInteger());
    const QString DocID = IntToStr(ADOThDocs.FieldByName("DocID")->AsInteger());
    // The new assignment goes one past the lesson's highest position.
    const int R = queryInt(" SELECT MAX(R) AS MAXR FROM UPL WHERE TID=" + TID + " ") + 1;
    // A unit already assigned to this lesson is assigned again only after the user confirms.
    if (queryInt(" SELECT COUNT(*) FROM UPL WHERE DocID=" + DocID + " AND TID=" + TID + " ") > 0 &&
        MessageDlg("Einheit ist bereits diesem Termin zugeordnet. Noch einmal zuordnen?", mtConfirmation,
                   {mbYes, mbNo}) != mrYes)
        return;
    if (!ADOUPL.Active())
        ADOUPL.Open();
    ADOUPL.Insert();
    ADOUPL.FieldByName("TID")->SetAsInteger(TID.toInt());
    ADOUPL.FieldByName("DocID")->SetAsInteger(DocID.toInt());
    ADOUPL.FieldByName("R")->SetAsInteger(R);
    ADOUPL.Post();
    // Both the lesson's units and the unit's lessons show the new assignment.
    reopen(ADQUPL);
    reopen(ADQUPLT);
}

void TdmUPL::acConnectNewExecute()
{
    if (!ADOThemen.Active() || ADOThemen.IsEmpty()) {
        MessageDlg(kKeinThema, mtError, {mbOK});
        return;
    }
    ADOThDocs.CheckBrowseMode();
    FrmEditDoc->SetDocID(0);
    // Nothing is assigned when the editor is cancelled. Otherwise the new unit is made current and
    // assigned to the current lesson.
    if (FrmEditDoc->ShowModal() != mrOk)
        return;
    RefreshUnits(FrmEditDoc->DocID());
    acConnectDocExecute();
}

// Deliberately: the assignment goes only while it is stored as shown.
// Another copy of the program on the same file may have moved it to another
// lesson, reordered or removed it meanwhile; then the user is told, and the
// lesson is shown as the other copy left it.
void TdmUPL::acDisconnectDocExecute()
{
    if (!ADQUPL.Active() || ADQUPL.IsEmpty())
        return;
    TADOQuery q(&ADOConn);
    // Deletes only a row whose every column is still as shown. R and Flags are compared with IS,
    // so a null value shown can match.
    q.SQL.SetText(" DELETE FROM UPL WHERE UID=:UID AND DocID=:DocID AND TID=:TID AND R IS :R AND Flags IS :F ");
    for (const auto& [param, field] : {std::pair{"UID", "UID"}, std::pair{"DocID", "DocID"}, std::pair{"TID", "TID"},
                                       std::pair{"R", "R"}, std::pair{"F", "uFlags"}})
        q.Parameters.ParamByName(param)->Value = ADQUPL.FieldByName(field)->AsVariant();
    // Exactly one deleted row means the assignment was stored as shown.
    const bool removed = q.ExecSQL() == 1;
    // Reopened before the throw, so the lesson shows what is stored when the user is told.
    reopen(ADQUPL);
    if (!removed)
        throw ERowChanged();
}

// Deliberately: the unit moves only while its assignment is stored at the
// position shown, and the neighbour is read in the same write transaction;
// another copy of the program on the same file may have reordered the
// lesson meanwhile, and the positions written from what was shown would put
// two units on one place.
void TdmUPL::moveAssignment(bool forward)
{
    if (!ADQUPL.Active() || ADQUPL.IsEmpty() || (forward ? ADQUPL.Bof() : ADQUPL.Eof()))
        return;
    const int DocID = ADQUPL.FieldByName("DocID")->AsInteger();
    const QString R = IntToStr(ADQUPL.FieldByName("R")->AsInteger());
    const QString TID = IntToStr(ADQUPL.FieldByName("TID")->AsInteger());
    const QString UID = IntToStr(ADQUPL.FieldByName("UID")->AsInteger());
    try {
        TADOTransaction t(ADOConn);
        // A null position is matched with IS NULL, since equality never matches null.
        const QString shownR = ADQUPL.FieldByName("R")->IsNull() ? " AND R IS NULL " : " AND R=" + R + " ";
        if (queryInt(" SELECT COUNT(*) FROM UPL WHERE UID=" + UID + " AND TID=" + TID + shownR) != 1)
            throw ERowChanged();
        ADOQuery.Close();
        // The nearest assignment strictly before or after the position in the same lesson; the two
        // swap positions.
        ADOQuery.SQL.SetText(" SELECT * FROM UPL WHERE TID=" + TID +
                             (forward ? " AND R<" + R + " ORDER BY R DESC " : " AND R>" + R + " ORDER BY R "));
        ADOQuery.Open();
        if (!ADOQuery.IsEmpty()) {
            const QString nUID = IntToStr(ADOQuery.FieldByName("UID")->AsInteger());
            const QString nR = IntToStr(ADOQuery.FieldByName("R")->AsInteger());
            ADOQuery.Close();
            ADOConn.Execute(" UPDATE UPL SET R=" + R + " WHERE UID=" + nUID + " ");
            ADOConn.Execute(" UPDATE UPL SET R=" + nR + " WHERE UID=" + UID + " ");
        }
        ADOQuery.Close();
        t.Commit();
    } catch (const ERowChanged&) {
        // Shows the lesson's units as stored before the exception reaches the user.
        showAssignment(DocID, UID.toInt());
        throw;
    }
    showAssignment(DocID, UID.toInt());
}

// The lesson's units read again, the assignment current.
void TdmUPL::showAssignment(int DocID, int UID)
{
    RefreshUnits(DocID);
    ADQUPL.Locate("UID", UID);
}

// Deliberately: only the single lessons the lesson list shows take part
// (RepeatType=0). The timetable's weekly series rows start with the first
// lesson, so in the chain they would take units the list never shows; and
// the whole shift is one transaction, so a failure leaves every unit where
// it was. The chain starts at the current lesson, not at the start of its
// day, so shifting from a double lesson's second period leaves the first's
// units where they are. And the units move only while the assignments of
// the class and subject are as this copy last showed them: another copy of
// the program on the same file may have shifted them already, and a second
// shift from the same lesson would move them two lessons.
void TdmUPL::ShiftAssignments(bool later)
{
    if (!ADQTermine.Active() || ADQTermine.IsEmpty())
        return;
    const int FID = ADQTermine.FieldByName("FID")->AsInteger();
    const int KID = ADQTermine.FieldByName("KID")->AsInteger();
    const TDateTime beginn = ADQTermine.FieldByName("Beginn")->AsDateTime();
    const int current = ADQTermine.FieldByName("TID")->AsInteger();
    try {
        TADOTransaction t(ADOConn);
        // Compares the whole class's and subject's assignment list against the one recorded when
        // the list was last opened or refreshed.
        if (gezeigteZuordnungen_ != leseZuordnungen(KID, FID))
            throw ERowChanged();
        ADOQuery.Close();
        ADOQuery.SQL.SetText(
            " SELECT TID FROM Termine WHERE (Stpl) AND (Deleted=0) AND (Archived=0)  AND RepeatType=0 "
            " AND FID=" +
            IntToStr(FID) + " AND KID=" + IntToStr(KID) + "  AND Beginn>=:Beginn " +
            (later ? " ORDER BY Beginn DESC " : " ORDER BY Beginn ASC "));
        // The start is passed as a parameter, not as text in the query.
        ADOQuery.Parameters.ParamByName("Beginn")->Value = beginn;
        ADOQuery.Open();
        std::vector<int> chain;
        for (; !ADOQuery.Eof(); ADOQuery.Next())
            chain.push_back(ADOQuery.FieldByName("TID")->AsInteger());
        ADOQuery.Close();
        // Each lesson takes the assignments of the next one in the chain, in chain order, so no
        // assignment moves twice. Later, chain [L5, L4, L3]: L4's units go to L5, then L3's to L4,
        // and L5 keeps its own. Earlier, chain [L3, L4, L5]: L4's go to L3, then L5's to L4.
        for (size_t i = 1; i < chain.size(); ++i)
            ADOConn.Execute(" UPDATE UPL SET TID=" + IntToStr(chain[i - 1]) + " WHERE TID=" + IntToStr(chain[i]) + " ");
        t.Commit();
    } catch (const ERowChanged&) {
        // The lessons as the other copy left them are shown before the user is told.
        showLesson(current);
        throw;
    }
    showLesson(current);
}

void TdmUPL::showLesson(int TID)
{
    // Reopened so the lesson list and its details show the stored assignments.
    reopen(ADQTermine);
    ADQTermine.Locate("TID", TID);
}

// ---------------------------------------------------------------- what this copy showed

TdmUPL::TZuordnungen TdmUPL::leseZuordnungen(int KID, int FID)
{
    // Holds every assignment of the class and subject as (UID, TID) pairs, ordered by UID so equal
    // data always compare equal.
    TZuordnungen z{KID, FID, {}};
    TADOQuery q(&ADOConn);
    q.SQL.SetText(
        " SELECT u.UID, u.TID FROM UPL u, Termine t WHERE u.TID=t.TID AND t.KID=:KID AND t.FID=:FID "
        "ORDER BY u.UID ");
    q.Parameters.ParamByName("KID")->Value = KID;
    q.Parameters.ParamByName("FID")->Value = FID;
    q.Open();
    for (; !q.Eof(); q.Next())
        z.Zeilen.emplace_back(q.Fields()[0]->AsInteger(), q.Fields()[1]->AsInteger());
    return z;
}

void TdmUPL::merkeZuordnungen()
{
    // Uses the class and subject that the lesson query currently selects.
    gezeigteZuordnungen_ = leseZuordnungen(ADQTermine.Parameters.ParamByName("KID1")->Value.toInt(),
                                           ADQTermine.Parameters.ParamByName("FID1")->Value.toInt());
}

void TdmUPL::refreshUPL()
{
    if (!ADQUPL.Active())
        return;
    ADQUPL.Refresh();
    // Recorded again after a refresh, so this copy's own changes are not taken for another's.
    merkeZuordnungen();
}

void TdmUPL::acExecDocExecute()
{
    if (!ADQUPL.Active() || ADQUPL.IsEmpty())
        return;
    const int type = ADQUPL.FieldByName("DTID")->AsInteger();
    const QString file = ADQUPL.FieldByName("Quellen")->AsString();
    // File types from dtTextDatei to dtBild need an existing file and otherwise do nothing; an
    // internet entry passes unchecked; any other type gets the error message.
    if (type >= dtTextDatei && type <= dtBild) {
        if (!FileExists(file))
            return;
    } else if (type != dtInternet) {
        MessageDlg("Eine Datei mit dem angegebenen Namen/Pfad existiert nicht!", mtError, {mbOK});
        return;
    }
    const int result = ShellExecute(QString(), file);
    // A result of 32 or below is reported as a shell error.
    if (result <= 32)
        MessageDlg("Shell-Error: " + IntToStr(result), mtError, {mbOK});
}

bool TdmUPL::popUPLDocsPopup()
{
    // False with a message when the class and subject have no lessons. Otherwise the actions are
    // enabled as the current assignment allows.
    if (!ADQTermine.Active() || ADQTermine.IsEmpty()) {
        MessageDlg(
            "Für die aktuelle Klasse, das aktuelle Fach sind keine Termine festgelegt.\r\nOhne Termin kann "
            "keine Einheit zugeordnet werden.",
            mtError, {mbOK});
        return false;
    }
    const bool any = ADQUPL.Active() && !ADQUPL.IsEmpty();
    // The first assignment cannot move forward and the last cannot move back.
    acRPlus->SetEnabled(any && !ADQUPL.Bof());
    acRMinus->SetEnabled(any && !ADQUPL.Eof());
    for (TAction* a : {acDisconnectDoc, acEditDoc2, acExecDoc})
        a->SetEnabled(any);
    acConnectNew->SetEnabled(true);
    acConnectDoc->SetEnabled(true);
    return true;
}

int TdmUPL::GetMaxDocR(int ThID)
{
    // The topic's highest unit position, from which BeforeInsert places a new unit.
    return queryInt(" SELECT MAX(R) FROM Dokumente WHERE ThID=" + IntToStr(ThID) + " ");
}
