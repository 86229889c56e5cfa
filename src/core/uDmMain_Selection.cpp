// The current selection: the cursors of the selection datasets, the selector
// combo boxes kept in step with them, and the messages that announce every
// change.

#include "core/uDmMain.h"

#include "core/uSettings.h"
#include "platform/StdCtrls.h"
#include "platform/db/DataSetKit.h"

#include <QComboBox>

namespace {

// Gives -1 when the dataset is closed or has no rows, otherwise the named field of the current row
// as an integer; every GetAkt…ID getter below reads its key this way, so -1 means no current row.
int keyOf(const TDataSet& ds, const char* field)
{
    if (!ds.Active() || ds.IsEmpty())
        return -1;
    return ds.FieldByName(field)->AsInteger();
}

// Gives a null QString when the dataset is closed or empty. That null hint makes selectInCombos
// leave a combo's tooltip as it was.
QString textOf(const TDataSet& ds, const char* field)
{
    if (!ds.Active() || ds.IsEmpty())
        return QString();
    return ds.FieldByName(field)->AsString();
}

// Only an open lookup is refreshed; a closed one reads its rows when it is next opened.
void refreshOpen(TDataSet& ds)
{
    if (ds.Active())
        ds.Refresh();
}

// Sets the filter text and switches filtering on. applyYearFilters later changes only the text and
// relies on filtering already being on.
void filter(TDataSet& ds, const QString& text)
{
    ds.SetFilter(text);
    ds.SetFiltered(true);
}

}  // namespace

// The wire* calls come last because they bind handlers and data sources to the datasets and
// sources set up above; wireStudents, for one, attaches the student query to dsKlGr.
void TdmMain::createDataSets()
{
    ADOQuery.SetName("ADOQuery");
    ADO2Query.SetName("ADO2Query");
    setupTable(ADOStruktur, "ADOStruktur", "Struktur", "CID");
    setupTable(ADOINIParams, "ADOINIParams", "Params");
    ADOINIParams.BeforePost = [this](TDataSet* ds) { stampModified(ds); };

    setupTable(ADOJahre, "ADOJahre", "Params", "Sort");
    filter(ADOJahre, " PTyp=" + IntToStr(ptJahr) + " ");
    dsJahre.SetDataSet(&ADOJahre);
    setupTable(ADOKlassen, "ADOKlassen", "Klassen", "Sort;Kurz");
    // Classes are the rows with Gruppe=0, groups the rows with any other value, and ADOKlGr holds
    // both. JID=0 is only the starting filter until applyYearFilters puts in the current year.
    filter(ADOKlassen, " Gruppe=0 and JID=0 ");
    dsKlassen.SetDataSet(&ADOKlassen);
    setupTable(ADOGruppen, "ADOGruppen", "Klassen", "Sort;Kurz");
    filter(ADOGruppen, " Gruppe<>0 and JID=0 ");
    dsGruppen.SetDataSet(&ADOGruppen);
    setupTable(ADOKlGr, "ADOKlGr", "Klassen", "Sort;Kurz");
    filter(ADOKlGr, " JID=0 ");
    // Besides the filter text, a row is accepted only when its JID equals the current year's PID.
    // With the years closed that PID is -1, so no row is accepted.
    ADOKlGr.OnFilterRecord = [this](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("JID")->AsInteger() == GetAktJahrID();
    };
    dsKlGr.SetDataSet(&ADOKlGr);
    setupTable(ADOFaecher, "ADOFaecher", "Params", "Sort");
    filter(ADOFaecher, " PTyp=" + IntToStr(ptFach) + " AND Disabled=0 ");
    dsFaecher.SetDataSet(&ADOFaecher);
    setupTable(ADOPersonen, "ADOPersonen", "Personen");
    // An 81-character calculated name, filled per row as Famname, one space, then Vorname.
    ADOPersonen.AddField("Gesname", ftString, fkCalculated, 81);
    ADOPersonen.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName("Gesname")->SetAsString(ds->FieldByName("Famname")->AsString() + " " +
                                                ds->FieldByName("Vorname")->AsString());
    };
    dsPersonen.SetDataSet(&ADOPersonen);
    setupTable(ADOJahreB, "ADOJahreB", "Params", "Sort");
    filter(ADOJahreB, " PTyp=" + IntToStr(ptJahr) + " ");
    setupTable(ADOKlassenB, "ADOKlassenB", "Klassen", "Sort;Kurz");

    // The year parts follow the year cursor: PID of the current dsJahre row selects the parts by
    // their JID. The record count of this detail is the number of parts GetHJCount reports.
    setupTable(ADOJSub, "ADOJSub", "JSub", "JID;JSub");
    ADOJSub.SetMasterSource(&dsJahre);
    ADOJSub.SetMasterFields("PID");
    // Deliberately: a year part that ends before it begins was stored
    // without a word; it is refused, and the editor keeps what was typed.
    ADOJSub.BeforePost = [](TDataSet* ds) {
        // Trunc compares whole days only, and a missing date on either side lets the row pass. A
        // part from day 10 to day 9 is refused; one starting at 14:00 and ending at 08:00 on the
        // same day passes.
        const TField* von = ds->FieldByName("DVon");
        const TField* bis = ds->FieldByName("DBis");
        if (!von->IsNull() && !bis->IsNull() && Trunc(bis->AsDateTime()) < Trunc(von->AsDateTime()))
            throw Exception("Das Datum 'Bis' darf nicht vor dem Datum 'Von' liegen.");
    };
    dsJSub.SetDataSet(&ADOJSub);

    wireSelection();
    wireRights();
    wireParams();
    wireStudents();
}

// Each handler runs only when f is null, that is when the record as a whole changes or the cursor
// moves, never for an edit of a single field. A posted row reloads every combo list it appears in.
void TdmMain::wireSelection()
{
    dsKlassen.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsKlassenDataChange();
    };
    dsKlGr.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsKlGrDataChange();
    };
    dsGruppen.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsGruppenDataChange();
    };
    dsFaecher.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsFaecherDataChange();
    };
    dsJahre.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsJahreDataChange();
    };
    // A different person needs the rights reopened, just as a new class-or-group or subject does.
    dsPersonen.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            ReopenKFRechte();
    };
    ADOKlassen.AfterPost = [this](TDataSet*) { RefreshKlassenCombos(); };
    // Saving a class-or-group can change the classes as well as the class-or-group list, so both
    // are refilled.
    ADOKlGr.AfterPost = [this](TDataSet*) {
        RefreshKlassenCombos();
        RefreshKlGrCombos();
    };
    // Saving a group refills the class-or-group list as well as the group list.
    ADOGruppen.AfterPost = [this](TDataSet*) {
        RefreshKlGrCombos();
        RefreshGruppenCombos();
    };
}

// ---------------------------------------------------------------- getters and setters

int TdmMain::GetAktKlasseID() const { return keyOf(ADOKlassen, "KID"); }
// Each getter here reads the current row of its dataset through keyOf or textOf, so -1 or an empty
// string means no current row.
QString TdmMain::GetAktKlasseKurz() const { return textOf(ADOKlassen, "Kurz"); }
int TdmMain::GetAktKlGrID() const { return keyOf(ADOKlGr, "KID"); }
QString TdmMain::GetAktKlGrKurz() const { return textOf(ADOKlGr, "Kurz"); }
int TdmMain::GetAktGruppeID() const { return keyOf(ADOGruppen, "KID"); }
int TdmMain::GetAktFachID() const { return keyOf(ADOFaecher, "PID"); }
QString TdmMain::GetAktFachName() const { return textOf(ADOFaecher, "Bezeichnung"); }
int TdmMain::GetAktJahrID() const { return keyOf(ADOJahre, "PID"); }
QString TdmMain::GetAktJahrName() const { return textOf(ADOJahre, "Bezeichnung"); }
int TdmMain::GetAktPersonID() const { return keyOf(ADOPersonen, "PrID"); }

// Moving the cursor fires the data source's change handler, which puts the combos on the new row.
void TdmMain::SetAktFach(int PID)
{
    if (ADOFaecher.Active())
        ADOFaecher.Locate("PID", PID);
}

void TdmMain::SetAktKlGr(int KID)
{
    if (ADOKlGr.Active())
        ADOKlGr.Locate("KID", KID);
}

void TdmMain::SetAktPerson(int PrID)
{
    if (ADOPersonen.Active())
        ADOPersonen.Locate("PrID", PrID);
}

namespace {
// The typed name is bound as a parameter, never pasted into the statement.
std::optional<TdmMain::TPersonLogin> findPerson(TADOQuery& q, const QString& where, const QVariant& value)
{
    // ADOQuery is shared with other queries here, so it is closed before its text changes. The
    // where part must contain the :Value parameter.
    q.Close();
    q.SQL.SetText("SELECT PrID, Username, Passwort FROM Personen WHERE " + where);
    q.Parameters.ParamByName("Value")->Value = value;
    q.Open();
    std::optional<TdmMain::TPersonLogin> person;
    // Only the first row is read when several match. No row gives an empty optional.
    if (!q.IsEmpty())
        person = TdmMain::TPersonLogin{q.FieldByName("PrID")->AsInteger(), q.FieldByName("Username")->AsString(),
                                       q.FieldByName("Passwort")->AsString()};
    q.Close();
    return person;
}
}  // namespace

std::optional<TdmMain::TPersonLogin> TdmMain::FindPersonByName(const QString& username)
{
    return findPerson(ADOQuery, "Username=:Value", username);
}

std::optional<TdmMain::TPersonLogin> TdmMain::FindPersonByID(int PrID)
{
    return findPerson(ADOQuery, "PrID=:Value", PrID);
}

// Does nothing while the years are closed or when JID is already current. Reopening rereads the
// year list, so a year created since can be located.
void TdmMain::SetAktJahr(int JID)
{
    if (!ADOJahre.Active() || JID == GetAktJahrID())
        return;
    ADOJahre.Close();
    ADOJahre.Open();
    ADOJahre.Locate("PID", JID);
    // Forced, because the handlers fired by the reopen and the Locate may already have stored this
    // year in filterYear_. Forcing also reopens the class datasets if they were closed.
    // RefreshLists then refills every combo list from the new year's rows.
    applyYearFilters(true);
    RefreshLists(ptAlle);
    PostMessage(mainWindow(), WM_JAHRCHANGED, 0, 0);
}

// ---------------------------------------------------------------- selector registry

// A user's choice in a registered combo moves its list's cursor.
void TdmMain::registerCombo(std::vector<QComboBox*>& list, QComboBox* combo)
{
    // QComboBox::activated is emitted only for a user's choice, not for setCurrentIndex. The
    // programmatic selection in fillComboList and selectInCombos therefore never loops back here.
    // The lambda holds a reference to a member vector, which lives as long as this object.
    list.push_back(combo);
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), this,
                     [this, &list, combo](int index) { comboChanged(list, combo, index); });
}

void TdmMain::RegisterKlassenCombo(QComboBox* combo) { registerCombo(KlassenCombos, combo); }

void TdmMain::RegisterKlGrCombo(QComboBox* combo) { registerCombo(KlGrCombos, combo); }

void TdmMain::RegisterGruppenCombo(QComboBox* combo) { registerCombo(GruppenCombos, combo); }

void TdmMain::RegisterFaecherCombo(QComboBox* combo) { registerCombo(FaecherCombos, combo); }

void TdmMain::RegisterJahreCombo(QComboBox* combo) { registerCombo(JahreCombos, combo); }

// A combo already in the list is not added again. Type combos get no activated connection; each
// registration refills every type combo.
void TdmMain::RegisterLTypenCombo(QComboBox* combo)
{
    if (std::find(LTypenCombos.begin(), LTypenCombos.end(), combo) == LTypenCombos.end())
        LTypenCombos.push_back(combo);
    RefreshLTypenCombos();
}

void TdmMain::UnregisterLTypenCombo(QComboBox* combo)
{
    // Removes every occurrence of the combo; a combo not listed leaves the list unchanged.
    LTypenCombos.erase(std::remove(LTypenCombos.begin(), LTypenCombos.end(), combo), LTypenCombos.end());
}

void TdmMain::RegisterListControl(QWidget* control) { ListControls.push_back(control); }

void TdmMain::ClearComboLists()
{
    // Only the five connected lists are disconnected, since type combos were never connected. The
    // combos keep their items; only the lists forget them.
    for (auto* list : {&KlassenCombos, &KlGrCombos, &GruppenCombos, &FaecherCombos, &JahreCombos})
        for (QComboBox* combo : *list)
            QObject::disconnect(combo, nullptr, this, nullptr);
    KlassenCombos.clear();
    KlGrCombos.clear();
    GruppenCombos.clear();
    FaecherCombos.clear();
    JahreCombos.clear();
    LTypenCombos.clear();
}

// Static hook the shell sets so its forms can register their combos anew.
std::function<void(TdmMain&)> TdmMain::OnRegisterSelectors;

void TdmMain::RegisterSelectors()
{
    // Clearing first keeps a second call from doubling connections and entries. RefreshLists then
    // fills everything that was registered.
    ClearComboLists();
    if (OnRegisterSelectors)
        OnRegisterSelectors(*this);
    RefreshLists(ptAlle);
}

void TdmMain::comboChanged(std::vector<QComboBox*>& list, QComboBox* combo, int index)
{
    // ComboObject's value for the chosen item; a negative value is ignored.
    const int key = ComboObject(combo, index);
    if (key < 0)
        return;
    // A year choice goes through SetAktJahr, because a new year changes the filters and the
    // contents of every list, not just a cursor.
    if (&list == &JahreCombos) {
        SetAktJahr(key);
        return;
    }
    struct Target {
        std::vector<QComboBox*>* list;
        TDataSet* ds;
        const char* field;
    };
    const Target targets[] = {{&KlassenCombos, &ADOKlassen, "KID"},
                              {&KlGrCombos, &ADOKlGr, "KID"},
                              {&GruppenCombos, &ADOGruppen, "KID"},
                              {&FaecherCombos, &ADOFaecher, "PID"}};
    // Locate runs only when the key differs from the current row. Choosing the item already shown
    // then fires no change handler. Otherwise the handler puts every combo of that list on the
    // chosen row.
    for (const Target& t : targets)
        if (t.list == &list && t.ds->Active() && key != keyOf(*t.ds, t.field))
            t.ds->Locate(t.field, key);
}

// Fills the first combo of a list from sql's rows and gives the others a
// copy; every combo then shows selectID (or nothing).
void TdmMain::fillComboList(std::vector<QComboBox*>& list, const QString& sql, const char* textField,
                            const char* keyField, int selectID)
{
    // With no combos registered, no query is run.
    if (list.empty())
        return;
    ADOQuery.Close();
    ADOQuery.SQL.SetText(sql);
    ADOQuery.Open();
    QComboBox* first = list.front();
    first->clear();
    for (ADOQuery.First(); !ADOQuery.Eof(); ADOQuery.Next())
        first->addItem(ADOQuery.FieldByName(textField)->AsString(), ADOQuery.FieldByName(keyField)->AsInteger());
    ADOQuery.Close();
    // A negative selectID, or one not found, gives index -1, so every combo shows nothing. If
    // selectID 7 is the third row, every combo lands on index 2.
    const int index = selectID >= 0 ? first->findData(selectID) : -1;
    first->setCurrentIndex(index);
    for (size_t i = 1; i < list.size(); ++i) {
        list[i]->clear();
        for (int j = 0; j < first->count(); ++j)
            list[i]->addItem(first->itemText(j), first->itemData(j));
        list[i]->setCurrentIndex(index);
    }
}

void TdmMain::FillParamsCombos(std::vector<QComboBox*>& list, int selectID, int PTyp2, int PTyp1)
{
    // PTyp2 of 0 means one type only. With PTyp1 = ptFach the statement reads WHERE (PTyp=<ptFach>
    // ) AND Disabled=0 ORDER BY Sort, so disabled rows are never listed.
    QString sql = " SELECT PID,Bezeichnung,Flags,Sort FROM Params WHERE (PTyp=" + IntToStr(PTyp1) + " ";
    if (PTyp2 != 0)
        sql += " OR PTyp=" + IntToStr(PTyp2);
    sql += " ) AND Disabled=0 ORDER BY Sort ";
    fillComboList(list, sql, "Bezeichnung", "PID", selectID);
}

void TdmMain::FillKlassenCombos(std::vector<QComboBox*>& list, int selectKID, int gruppe)
{
    QString sql = " SELECT KID,Kurz,Flags,Sort FROM Klassen WHERE JID=" + IntToStr(GetAktJahrID()) + " ";
    // gruppe -1 adds no condition, so classes and groups both appear. 0 gives "Gruppe=-0", which
    // keeps the classes; 1 gives "Gruppe=-1", which keeps only rows storing -1.
    if (gruppe >= 0)
        sql += " AND Gruppe=-" + IntToStr(gruppe);
    sql += " ORDER BY Sort ";
    fillComboList(list, sql, "Kurz", "KID", selectKID);
}

void TdmMain::RefreshKlassenCombos()
{
    // Reopening rereads the posted row while keeping the current-year filter. The list is then
    // filled from the table, not from the dataset.
    ADOKlassen.Close();
    ADOKlassen.Open();
    FillKlassenCombos(KlassenCombos, GetAktKlasseID(), 0);
}

void TdmMain::RefreshKlGrCombos()
{
    ADOKlGr.Close();
    ADOKlGr.Open();
    FillKlassenCombos(KlGrCombos, GetAktKlasseID(), -1);
}

void TdmMain::RefreshGruppenCombos()
{
    ADOGruppen.Close();
    ADOGruppen.Open();
    FillKlassenCombos(GruppenCombos, GetAktGruppeID(), 1);
}

void TdmMain::RefreshFaecherCombos()
{
    // Deliberately: reopening put the cursor on the first subject, so after a
    // change of year the teacher landed on another subject's grades; the
    // subject chosen before stays while it is still listed.
    const int fach = GetAktFachID();
    ADOFaecher.Close();
    ADOFaecher.Open();
    // If the subject is no longer listed, GetAktFachID on the next line gives the row the reopen
    // landed on.
    if (fach >= 0)
        ADOFaecher.Locate("PID", fach);
    FillParamsCombos(FaecherCombos, GetAktFachID(), 0, ptFach);
}

void TdmMain::RefreshJahreCombos() { FillParamsCombos(JahreCombos, GetAktJahrID(), 0, ptJahr); }
// -1 leaves every type combo without a selection.
void TdmMain::RefreshLTypenCombos() { FillParamsCombos(LTypenCombos, -1, 0, ptNotentyp); }

namespace {
// Copies texts and item data from the list's first combo. A null target or an empty list leaves
// the target untouched, and the target's selection is not set here.
void copyItems(const std::vector<QComboBox*>& list, QComboBox* target)
{
    if (!target || list.empty())
        return;
    target->clear();
    for (int i = 0; i < list.front()->count(); ++i)
        target->addItem(list.front()->itemText(i), list.front()->itemData(i));
}
}  // namespace

void TdmMain::JoinKlGrCombo(QComboBox* combo)
{
    // Items are copied before registering, so the new combo starts with the list's contents. The
    // current class-or-group, with its long name as tooltip, is then selected in the new combo
    // only.
    copyItems(KlGrCombos, combo);
    registerCombo(KlGrCombos, combo);
    std::vector<QComboBox*> joined{combo};
    selectInCombos(joined, GetAktKlGrID(), textOf(ADOKlGr, "Lang"));
}

void TdmMain::JoinFaecherCombo(QComboBox* combo)
{
    copyItems(FaecherCombos, combo);
    registerCombo(FaecherCombos, combo);
    std::vector<QComboBox*> joined{combo};
    selectInCombos(joined, GetAktFachID(), QString());
}

// These copy items without registering, so a choice in the target moves no cursor.
void TdmMain::AssignKlassenItems(QComboBox* target) { copyItems(KlassenCombos, target); }
void TdmMain::AssignKlGrItems(QComboBox* target) { copyItems(KlGrCombos, target); }
void TdmMain::AssignFaecherItems(QComboBox* target) { copyItems(FaecherCombos, target); }

void TdmMain::RefreshLists(int PTyp)
{
    // PTyp names which lists to refill; an unknown type refills nothing.
    switch (PTyp) {
    case ptAlle:
        RefreshJahreCombos();
        RefreshKlassenCombos();
        RefreshGruppenCombos();
        RefreshKlGrCombos();
        RefreshFaecherCombos();
        break;
    case ptFach: RefreshFaecherCombos(); break;
    case ptKlasse:
        RefreshKlassenCombos();
        RefreshGruppenCombos();
        break;
    // The lookups are closed while the program runs without its base
    // tables; they read the new row when they open.
    case ptReligion: refreshOpen(ADOLookRel); break;
    case ptSprache: refreshOpen(ADOLookMSpr); break;
    case ptLand: refreshOpen(ADOLookLand); break;
    case ptJahr: RefreshJahreCombos(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- fillers

void TdmMain::FillJahre(QComboBox* combo)
{
    if (!combo)
        return;
    // Uses ADOJahreB, not ADOJahre, so filling a combo never moves the current year or fires its
    // handlers. No item is selected afterwards.
    combo->clear();
    ADOJahreB.Close();
    ADOJahreB.Open();
    for (ADOJahreB.First(); !ADOJahreB.Eof(); ADOJahreB.Next())
        combo->addItem(ADOJahreB.FieldByName("Bezeichnung")->AsString(), ADOJahreB.FieldByName("PID")->AsInteger());
    combo->setCurrentIndex(-1);
}

void TdmMain::FillKlassenOfJahr(QComboBox* combo, int JID)
{
    if (!combo)
        return;
    combo->clear();
    // The filter is replaced on each call before the open, so the rows read are the classes of
    // JID. ADOKlassen and its current-year filter stay untouched.
    ADOKlassenB.Close();
    filter(ADOKlassenB, " Gruppe=0 AND JID=" + IntToStr(JID));
    ADOKlassenB.Open();
    for (ADOKlassenB.First(); !ADOKlassenB.Eof(); ADOKlassenB.Next())
        combo->addItem(ADOKlassenB.FieldByName("Kurz")->AsString(), ADOKlassenB.FieldByName("KID")->AsInteger());
    combo->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- change handlers

void TdmMain::selectInCombos(std::vector<QComboBox*>& list, int key, const QString& hint)
{
    for (QComboBox* combo : list) {
        // A key not found gives -1 and a blank combo. setCurrentIndex does not emit activated, so
        // comboChanged is not reentered.
        combo->setCurrentIndex(combo->findData(key));
        if (!hint.isNull())
            combo->setToolTip(hint);
    }
}

void TdmMain::dsKlassenDataChange()
{
    selectInCombos(KlassenCombos, GetAktKlasseID(), textOf(ADOKlassen, "Lang"));
    // The class-or-group cursor follows the class. The inequality checks here and in
    // dsKlGrDataChange stop the two handlers from moving each other's cursor again and again. A
    // class ID of -1 moves nothing.
    if (GetAktKlasseID() != GetAktKlGrID() && ADOKlGr.Active() && GetAktKlasseID() > 0)
        ADOKlGr.Locate("KID", GetAktKlasseID());
    for (TSubModule* module : subModules_)
        module->KlasseChanged();
    PostMessage(mainWindow(), WM_SELECTIONCHANGED, 0, 0);
}

void TdmMain::dsKlGrDataChange()
{
    // The rights are reopened first, so they match the new class-or-group before any message or
    // callback sees it.
    ReopenKFRechte();
    selectInCombos(KlGrCombos, GetAktKlGrID(), textOf(ADOKlGr, "Lang"));
    if (ADOKlGr.Active() && !ADOKlGr.IsEmpty()) {
        const int kid = GetAktKlGrID();
        // A row that is a class moves the class cursor, a group moves the group cursor, and in
        // each case only if it is not already there.
        if (!ADOKlGr.FieldByName("Gruppe")->AsBoolean()) {
            if (kid != GetAktKlasseID() && ADOKlassen.Active())
                ADOKlassen.Locate("KID", kid);
        } else if (kid != GetAktGruppeID() && ADOGruppen.Active()) {
            ADOGruppen.Locate("KID", kid);
        }
    }
    PostMessage(mainWindow(), WM_SELECTIONCHANGED, 1, 0);
    PostMessage(windowNamed("FrmPrinter"), WM_SELECTIONCHANGED, 0, 0);
    if (OnKlGrFachChanged)
        OnKlGrFachChanged();
}

void TdmMain::dsGruppenDataChange()
{
    selectInCombos(GruppenCombos, GetAktGruppeID(), textOf(ADOGruppen, "Lang"));
    for (TSubModule* module : subModules_)
        module->GruppeChanged();
    PostMessage(mainWindow(), WM_SELECTIONCHANGED, 1, 0);
}

void TdmMain::dsFaecherDataChange()
{
    selectInCombos(FaecherCombos, GetAktFachID(), QString());
    // The rights row belongs to class and subject: a new subject needs its own.
    ReopenKFRechte();
    PostMessage(mainWindow(), WM_FACHCHANGED, 0, 0);
    if (OnKlGrFachChanged)
        OnKlGrFachChanged();
}

// Classes, groups and classes-or-groups show the current year's rows. The
// filters follow the year cursor however it moved (a year created or deleted,
// the first year of a new database), not only a choice in a combo box.
void TdmMain::applyYearFilters(bool force)
{
    // filterYear_ remembers the year last applied; an unforced call for that same year does
    // nothing. For year 5 the filters become JID=5 for all three datasets, and Klassen and Gruppen
    // keep their Gruppe conditions.
    const int year = GetAktJahrID();
    if (!force && year == filterYear_)
        return;
    filterYear_ = year;
    const QString y = IntToStr(year);
    // The datasets are closed before the filter text changes, so an open reads the new year. They
    // reopen only when forced or when at least one was open; otherwise they stay closed with the
    // new filter.
    const bool open = ADOKlassen.Active() || ADOGruppen.Active() || ADOKlGr.Active();
    ADOKlassen.Close();
    ADOGruppen.Close();
    ADOKlGr.Close();
    ADOKlassen.SetFilter(" Gruppe=0 and JID=" + y + " ");
    ADOGruppen.SetFilter(" Gruppe<>0 and JID=" + y + " ");
    ADOKlGr.SetFilter(" JID=" + y + " ");
    if (force || open) {
        ADOKlassen.Open();
        ADOGruppen.Open();
        ADOKlGr.Open();
    }
}

void TdmMain::dsJahreDataChange()
{
    // With the years closed the filters are left as they are.
    if (ADOJahre.Active())
        applyYearFilters(false);
    selectInCombos(JahreCombos, GetAktJahrID(), QString());
    PostMessage(mainWindow(), WM_JAHRCHANGED, 0, 0);
}

void TdmMain::dsSchuelerDataChange()
{
    PostMessage(mainWindow(), WM_SCHUELERCHANGED, 0, 0);
    for (TSubModule* module : subModules_)
        module->SchuelerChanged();
}

// ---------------------------------------------------------------- start-up

namespace {

// The first column of the first row of sql, -1 without a row; :Heute is today.
int firstKey(TADOQuery& q, const QString& sql)
{
    // Gives -1 when there is no row. :Heute is bound only when the statement uses it.
    q.Close();
    q.SQL.SetText(sql);
    if (TParameter* today = q.Parameters.FindParam("Heute"))
        today->Value = Date();
    q.Open();
    const int key = q.IsEmpty() ? -1 : q.Fields()[0]->AsInteger();
    q.Close();
    return key;
}

// Deliberately: a session that was killed never stored its school year, and
// the stored one may have been deleted since; the start then takes the year
// whose parts contain today, else the newest, instead of leaving the teacher
// without a year. A new year's parts all lie on the day it was made until
// they are given their dates, so a part that spans real days wins over one
// of a single day: the year being set up does not hide the year running.
int startYear(TADOQuery& q, int stored)
{
    const QString year = " p.PTyp=" + IntToStr(ptJahr) + " ";
    // The stored year wins if it still exists as a year row. 0 or a negative number skips this
    // test.
    if (stored > 0 &&
        firstKey(q, " SELECT p.PID FROM Params p WHERE" + year + "AND p.PID=" + IntToStr(stored)) == stored)
        return stored;
    const QString today =
        " SELECT j.JID FROM JSub j, Params p WHERE" + year + "AND j.JID=p.PID AND j.DVon<=:Heute AND j.DBis>=:Heute ";
    // The first pass accepts only parts with DBis-DVon of at least 1, newest start first; the
    // second accepts any part containing today. Suppose one year has a part from day 1 to day 120
    // and a new year has all its parts on today. The first pass then returns the older year.
    for (const QString& span : {QStringLiteral("AND j.DBis-j.DVon>=1 "), QString()})
        if (const int current = firstKey(q, today + span + "ORDER BY j.DVon DESC "); current > 0)
            return current;
    // The LEFT JOIN keeps years without parts among the candidates. The year whose latest part
    // ends last comes first, with the higher PID breaking ties. No year at all gives -1.
    return firstKey(q, " SELECT p.PID FROM Params p LEFT JOIN JSub j ON j.JID=p.PID WHERE" + year +
                           "GROUP BY p.PID ORDER BY MAX(j.DBis) DESC, p.PID DESC ");
}

}  // namespace

void TdmMain::RestoreSelection()
{
    // Selectors are registered and filled first. The year is set before the class-or-group,
    // because classes are filtered by year. Stored class-or-group, subject and person are applied
    // only when positive.
    RegisterSelectors();
    if (ADOJahre.Active())
        SetAktJahr(startYear(ADOQuery, AktJID));
    if (AktKID > 0)
        SetAktKlGr(AktKID);
    if (AktFID > 0)
        SetAktFach(AktFID);
    if (AktPrID > 0)
        SetAktPerson(AktPrID);
    SetSchnittart(AktSchnittart);
    // Subsystems restore after the core selection, and the student sort comes after them, so the
    // student list reopens in its stored order.
    for (TSubModule* module : subModules_)
        module->RestoreSelection();
    SetSchuelerSort(AktSort);
    if (OnSelectionRestored)
        OnSelectionRestored();
    selectionRestored_ = true;
    PostMessage(mainWindow(), WM_STARTUPDONE, 1, 0);
}

// ---------------------------------------------------------------- seams of later subsystems

// A changed type is stored at once, so a crash before the end keeps it.
void TdmMain::SetSchnittart(int n)
{
    // The message is posted on every call. The value is stored only when it changed and a
    // connection is open.
    const bool changed = n != Schnittart;
    Schnittart = n;
    AktSchnittart = n;
    PostMessage(mainWindow(), WM_NOTIFY_QM, nkSchnittart, n);
    if (changed && ADOConn.Connected())
        WriteINIParam(1, n, "AktSchnittart");
}

void TdmMain::FillSchuelerCombo(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    ADOquLookS.Close();
    // ADOquLookS reads the students of the current class-or-group that are not deregistered. The
    // combo then shows the current student, or nothing.
    ADOquLookS.Open();
    for (ADOquLookS.First(); !ADOquLookS.Eof(); ADOquLookS.Next())
        combo->addItem(ADOquLookS.FieldByName("Gesname")->AsString(), ADOquLookS.FieldByName("SID")->AsInteger());
    combo->setCurrentIndex(combo->findData(GetAktSchuelerID()));
    // The property marks a combo already connected. Refilling the same combo therefore adds no
    // second handler.
    if (!combo->property("qmStudentCombo").toBool()) {
        combo->setProperty("qmStudentCombo", true);
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int index) {
            Application->Guard([&] { SetAktSchueler(ComboObject(combo, index)); });
        });
    }
}
