// Students and their membership in classes and groups: the student lists of
// the school data module, new students with their numbers, the sort order of
// the lists, group membership and the two-list class assignment.

#include "school/uDmSchule.h"

#include "core/uSettings.h"
#include "platform/db/DataSetKit.h"

TdmSchule* dmSchule = nullptr;

namespace {

void calcSex(TDataSet* ds)
{
    ds->FieldByName("Sex")->SetAsString(ds->FieldByName("Geschlecht")->AsBoolean() ? "M" : "W");
}

void calcGesnameSex(TDataSet* ds)
{
    calcGesname(ds);
    calcSex(ds);
}

// A student query that computes Gesname, shown through source.
void studentQuery(TADOQuery& query, TDataSource& source, const char* name, const QString& sql)
{
    query.SetName(name);
    query.SQL.SetText(sql);
    addGesname(query);
    query.OnCalcFields = calcGesname;
    source.SetDataSet(&query);
}

// The student queries the sort order applies to, line by line; each ends
// with its order, the line SortChanged rewrites.
const QString kKGSchueler[] = {"SELECT s.*, g.KID", "FROM Schueler s, Gruppen g",
                               "WHERE s.SID=g.SID  and g.KID=:KID and (not s.Abgemeldet)", "ORDER BY s.KatNr"};
const QString kNGSchueler[] = {"SELECT s.*",
                               "FROM Schueler s",
                               "WHERE (not s.Abgemeldet)  ",
                               "  AND (s.SID in (SELECT SID FROM Gruppen WHERE KID=:K1ID))",
                               "  AND (not s.SID in (SELECT SID FROM Gruppen WHERE KID=:K2ID))",
                               "ORDER BY s.KatNr"};

HWND mainWindow() { return Application->MainForm ? Application->MainForm->Handle() : 0; }

}  // namespace

// The module follows the main module's selection and opens with its tables:
// it must be created after it.
TdmSchule::TdmSchule()
    : ADOquKGSchueler(&dmMain->ADOConn), ADOquGSchueler(&dmMain->ADOConn), ADOquNGSchueler(&dmMain->ADOConn),
      ADOquVorklassen(&dmMain->ADOConn), ADOquSA(&dmMain->ADOConn), ADOquSB(&dmMain->ADOConn),
      ADOquSList(&dmMain->ADOConn), ADOquStammKlasse(&dmMain->ADOConn), ADOquSListFehl(&dmMain->ADOConn),
      ADOquSExport(&dmMain->ADOConn), ADOSchueler2(&dmMain->ADOConn), ADOFehl(&dmMain->ADOConn),
      ADOquFehlSum(&dmMain->ADOConn), ADOVerbal(&dmMain->ADOConn), ADOListentext(&dmMain->ADOConn),
      ADOquListen(&dmMain->ADOConn)
{
    setObjectName("dmSchule");
    dmSchule = this;
    wireStudents();
    wireRecord();
    wireDetails();
    wireSList();
    wireListen();
    wireExport();
    try {
        SortChanged();
        dmMain->AddSubModule(this);
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

// What the selection keeps for the next start is stored while the main
// module still has its connection.
TdmSchule::~TdmSchule()
{
    if (dmMain) {
        dmMain->RemoveSubModule(this);
        if (dmMain->ADOConn.Connected())
            AktJahrBID = ZielJahr;
        TADOTable& record = dmMain->ADOSchueler;
        record.AfterOpen = record.BeforeClose = record.AfterClose = record.BeforeInsert = record.AfterInsert =
            record.AfterPost = record.AfterCancel = record.BeforeDelete = record.AfterDelete = nullptr;
    }
    if (dmSchule == this)
        dmSchule = nullptr;
}

void TdmSchule::wireStudents()
{
    TdmMain& dm = *dmMain;
    dsLookRel.SetDataSet(&dm.ADOLookRel);
    dsLookMSpr.SetDataSet(&dm.ADOLookMSpr);
    dsLookLand.SetDataSet(&dm.ADOLookLand);

    studentQuery(ADOquKGSchueler, dsquKGSchueler, "ADOquKGSchueler", sqlText(kKGSchueler));
    ADOquKGSchueler.SetDataSource(&dm.dsKlGr);

    ADOquGSchueler.SetName("ADOquGSchueler");
    ADOquGSchueler.SQL.SetText(
        "SELECT s.*, g.KID\r\nFROM Schueler s, Gruppen g\r\nWHERE s.SID=g.SID\r\n"
        "  AND g.KID=:KID");
    addGesname(ADOquGSchueler);
    ADOquGSchueler.AddField("Sex", ftString, fkCalculated, 1);
    ADOquGSchueler.OnCalcFields = calcGesnameSex;
    ADOquGSchueler.BeforeOpen = [this](TDataSet*) {
        ADOquGSchueler.Parameters.ParamByName("KID")->Value = dmMain->GetAktGruppeID();
    };
    dsquGSchueler.SetDataSet(&ADOquGSchueler);
    dsquGSchueler.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f && ADOquNGSchueler.Active())
            reopen(ADOquNGSchueler);
    };

    studentQuery(ADOquNGSchueler, dsquNGSchueler, "ADOquNGSchueler", sqlText(kNGSchueler));
    ADOquNGSchueler.BeforeOpen = [this](TDataSet*) {
        ADOquNGSchueler.Parameters.ParamByName("K1ID")->Value = dmMain->GetAktKlasseID();
        ADOquNGSchueler.Parameters.ParamByName("K2ID")->Value = dmMain->GetAktGruppeID();
    };

    ADOquVorklassen.SetName("ADOquVorklassen");
    ADOquVorklassen.SQL.SetText(
        "SELECT  p.Bezeichnung, k.Kurz, k.Lang\r\nFROM Klassen k, Params p\r\n"
        "WHERE k.JID=p.PID AND k.Gruppe=0\r\n"
        "  AND k.KID IN (SELECT KID FROM Gruppen  WHERE SID=:SID)");
    ADOquVorklassen.SetDataSource(&dm.dsSchueler);
    ADOquVorklassen.AddField("Klassenbezeichnung", ftString, fkCalculated, 40);
    ADOquVorklassen.OnCalcFields = [](TDataSet* ds) {
        const QString lang = ds->FieldByName("Lang")->AsString();
        ds->FieldByName("Klassenbezeichnung")
            ->SetAsString(ds->FieldByName("Kurz")->AsString() + (lang.isEmpty() ? QString() : " (" + lang + ")"));
    };
    dsquVorklassen.SetDataSet(&ADOquVorklassen);

    for (TADOQuery* list : {&ADOquSA, &ADOquSB}) {
        addGesname(*list);
        list->AddField("Sex", ftString, fkCalculated, 1);
        list->OnCalcFields = calcGesnameSex;
    }
    ADOquSA.SetName("ADOquSA");
    ADOquSB.SetName("ADOquSB");
    dsquSA.SetDataSet(&ADOquSA);
    dsquSB.SetDataSet(&ADOquSB);

    acA2B = new TAction(this, "acA2B", "Alle zuordnen >>", "SORd", "Alle Schüler/innen zuordnen");
    ac2B = new TAction(this, "ac2B", "Zuordnen >", "SORd", "Aktuelle/n Schüler/in zuordnen");
    acDelA = new TAction(this, "acDelA", "Links wegnehmen", "SORd", "Schüler/in aus der Klasse nehmen");
    acDelB = new TAction(this, "acDelB", "Rechts wegnehmen", "SORd", "Schüler/in aus der Klasse nehmen");
    acA2B->OnExecute = [this] { acA2BExecute(); };
    ac2B->OnExecute = [this] { ac2BExecute(); };
    acDelA->OnExecute = [this] { acDelAExecute(); };
    acDelB->OnExecute = [this] { acDelBExecute(); };
    UpdateAssignActions();
}

// ---------------------------------------------------------------- the record

// What a new, changed or deleted record of the main module's current student
// does to the student's class and details.
void TdmSchule::wireRecord()
{
    TADOTable& record = dmMain->ADOSchueler;
    record.AfterOpen = [this](TDataSet*) { ADOSchueler2.Open(); };
    record.BeforeClose = [this](TDataSet*) { ADOSchueler2.Close(); };
    // Closing discards an insert without AfterCancel: the pending number and
    // the detached master go with it, so no later post takes them for its own.
    record.AfterClose = [this](TDataSet*) { endInsert(); };
    record.BeforeInsert = [this](TDataSet*) { ADOSchuelerBeforeInsert(); };
    record.AfterInsert = [this](TDataSet*) { ADOSchuelerAfterInsert(); };
    record.AfterPost = [this](TDataSet*) { ADOSchuelerAfterPost(); };
    record.AfterCancel = [this](TDataSet*) { endInsert(); };
    record.BeforeDelete = [this](TDataSet*) { ADOSchuelerBeforeDelete(); };
    record.AfterDelete = [this](TDataSet*) { ADOSchuelerAfterDelete(); };
}

// A count on the main data module's general query.
int TdmSchule::queryInt(const QString& sql)
{
    TADOQuery& q = dmMain->ADOQuery;
    q.Close();
    q.SQL.SetText(sql);
    q.Open();
    const int value = q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
    q.Close();
    return value;
}

// The catalogue number the next student of class KID gets: one after the
// highest, 1 in an empty class.
int TdmSchule::nextKatNr(int KID)
{
    return queryInt(" SELECT MAX(KatNr) FROM Schueler WHERE SID IN (SELECT SID FROM Gruppen WHERE KID=" +
                    IntToStr(KID) + ") ") +
           1;
}

QString TdmSchule::GetKGSchuelerCaption()
{
    if (!ADOquKGSchueler.Active() || ADOquKGSchueler.IsEmpty())
        return QString();
    return ADOquKGSchueler.FieldByName("Gesname")->AsString() + " (" + ADOquKGSchueler.FieldByName("SID")->AsString() +
           ")";
}

QString TdmSchule::GetSchuelerNameByID(int SID)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT Famname+' '+Vorname FROM Schueler WHERE SID=" + IntToStr(SID));
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
}

// The numbers are counted before the master is detached, so a failing count
// leaves the record as it was.
void TdmSchule::ADOSchuelerBeforeInsert()
{
    // A new student goes into the current class; without one it would be
    // stored where no page shows it.
    if (NeuKlasse == 0 && dmMain->GetAktKlasseID() < 1) {
        MessageDlg(
            "Bitte wählen Sie zuerst eine Klasse aus oder legen Sie eine an "
            "(Einstellungen, \"Neue Klasse anlegen...\").",
            mtInformation, {mbOK});
        Abort();
    }
    const int sid = queryInt(" SELECT MAX(SID) FROM Schueler ") + 1;
    // Deliberately: an import counts the catalogue number once for its run
    // and sets it itself; counted here for each of its students, the count
    // grew with the class and an import into it took quadratic time.
    if (!importing_)
        NewKatNr = nextKatNr(dmMain->GetAktKlasseID());
    NewSID = sid;
    // Deliberately: an import leaves the record on the page's list; detached
    // it would read every student stored, and the import rereads it now and
    // then, so the students it appends are not all held in memory.
    if (!importing_)
        dmMain->ADOSchueler.SetMasterSource(nullptr);
}

void TdmSchule::ADOSchuelerAfterInsert()
{
    TADOTable& record = dmMain->ADOSchueler;
    // A new student is stored as "W" unless changed; the record shows it.
    record.FieldByName("Geschlecht")->SetAsBoolean(false);
    record.FieldByName("SID")->SetAsInteger(NewSID);
    record.FieldByName("KatNr")->SetAsInteger(NewKatNr);
}

void TdmSchule::ADOSchuelerAfterPost()
{
    TdmMain& dm = *dmMain;
    const int posted = dm.ADOSchueler.FieldByName("SID")->AsInteger();
    const bool inserted = NewSID >= 1;
    // The pending number is used up by this post, whatever happens below.
    NewSID = 0;
    if (inserted && NeuKlasse >= 0) {
        const int kid = NeuKlasse > 0 ? NeuKlasse : dm.GetAktKlasseID();
        if (!importing_)
            PostMessage(mainWindow(), WM_SELECTIONCHANGED, 0, 0);
        try {
            if (kid < 1)
                throw EDatabaseError("Keine Klasse gewählt.");
            dm.ADOQuery.Close();
            dm.ADOQuery.SQL.SetText(" INSERT INTO Gruppen (KID,SID) VALUES (" + IntToStr(kid) + "," + IntToStr(posted) +
                                    ") ");
            dm.ADOQuery.ExecSQL();
        } catch (const std::exception&) {
            if (importing_) {
                endInsert();
                throw;
            }
            MessageDlg("Der neue Datensatz konnte keiner Klasse zugeordnet werden.", mtError, {mbOK});
        }
    }
    endInsert();
    if (importing_)
        return;
    reopen(dm.ADOquSchueler);
    dm.ADOquSchueler.Locate("SID", posted);
}

void TdmSchule::endInsert()
{
    NewSID = 0;
    // An import appends one student after the other to the detached record
    // and attaches it once at the end: attaching rereads the record.
    if (!importing_ && !dmMain->ADOSchueler.MasterSource())
        dmMain->ADOSchueler.SetMasterSource(&dmMain->dsquSchueler);
}

void TdmSchule::ADOSchuelerBeforeDelete()
{
    if (MessageDlg("Mit dem Löschen des Datensatzes werden auch alle Detaildatensätze (Klassenzuordnungen, Noten) "
                   "gelöscht. Weitermachen?",
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
        Abort();
}

void TdmSchule::ADOSchuelerAfterDelete() { reopen(dmMain->ADOquSchueler); }

// ---------------------------------------------------------------- the main module's calls

// The record opened with the base tables before this module could open its
// photo beside it.
void TdmSchule::OpenTables()
{
    ADOquKGSchueler.Open();
    if (dmMain->ADOSchueler.Active() && !ADOSchueler2.Active())
        ADOSchueler2.Open();
}

void TdmSchule::CloseTables()
{
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&ADOquNGSchueler, &ADOquKGSchueler, &ADOquGSchueler,
                                                         &ADOquListen, &ADOListentext})
        ds->Close();
}

void TdmSchule::RestoreSelection() { SetZielJahr(AktJahrBID); }

void TdmSchule::SortChanged()
{
    const QString orderBy = TdmMain::GetSchuelerOrderBy(dmMain->SchuelerSort);
    auto rewrite = [&](TADOQuery& q, int line) {
        const bool wasOpen = q.Active();
        q.Close();
        q.SQL[line] = orderBy;
        if (wasOpen)
            q.Open();
    };
    rewrite(ADOquKGSchueler, orderLine(kKGSchueler));
    rewrite(ADOquNGSchueler, orderLine(kNGSchueler));
    const bool listsOpen = ADOquSA.Active();
    ADOquSA.Close();
    ADOquSB.Close();
    buildListSql(ADOquSA, listeASql_);
    buildListSql(ADOquSB, listeBSql_);
    if (listsOpen) {
        ADOquSA.Open();
        ADOquSB.Open();
    }
    sortSList(orderBy);
    if (ADOquListen.Active())
        reopen(ADOquListen);
}

void TdmSchule::KlasseChanged()
{
    if (ADOquNGSchueler.Active())
        reopen(ADOquNGSchueler);
}

void TdmSchule::GruppeChanged()
{
    if (ADOquGSchueler.Active())
        reopen(ADOquGSchueler);
}

void TdmSchule::SchuelerChanged()
{
    if (ADOVerbal.IsEditing()) {
        try {
            ADOVerbal.Post();
        } catch (const std::exception&) {
            // An assessment that cannot be stored stays in its editor.
        }
    }
}

// ---------------------------------------------------------------- groups

void TdmSchule::UpdateGruppe(TGruppeOp op)
{
    const QString g = IntToStr(dmMain->GetAktGruppeID());
    const QString c = IntToStr(dmMain->GetAktKlasseID());
    auto exec = [this](const QString& sql) {
        dmMain->ADOQuery.Close();
        dmMain->ADOQuery.SQL.SetText(sql);
        dmMain->ADOQuery.ExecSQL();
    };
    auto sidOf = [](TDataSet& ds) { return ds.FieldByName("SID")->AsString(); };
    switch (op) {
    case goSchuelerZu:
        if (ADOquNGSchueler.Active() && !ADOquNGSchueler.IsEmpty() && dmMain->GetAktGruppeID() > 0)
            exec(" INSERT INTO Gruppen (SID,KID) Values (" + sidOf(ADOquNGSchueler) + "," + g + ") ");
        break;
    case goSchuelerVon:
        if (ADOquGSchueler.Active() && !ADOquGSchueler.IsEmpty())
            exec(" DELETE FROM Gruppen WHERE SID=" + sidOf(ADOquGSchueler) + " AND KID=" + g + " ");
        break;
    case goKlasseVon:
        exec(" DELETE FROM Gruppen WHERE KID=" + g + " AND SID IN (SELECT SID From Gruppen WHERE KID=" + c + ") ");
        break;
    case goLeeren: exec(" DELETE FROM Gruppen WHERE KID=" + g + " "); break;
    case goAlleZu: {
        if (dmMain->GetAktGruppeID() < 1)
            break;
        if (ADOquNGSchueler.Active())
            ADOquNGSchueler.First();
        else
            ADOquNGSchueler.Open();
        QStringList sids;
        for (; !ADOquNGSchueler.Eof(); ADOquNGSchueler.Next())
            sids << sidOf(ADOquNGSchueler);
        dmMain->RunInTransaction([&] {
            for (const QString& sid : sids)
                exec(" INSERT INTO Gruppen (SID,KID) Values (" + sid + "," + g + ") ");
        });
        break;
    }
    default: break;
    }
    reopen(ADOquNGSchueler);
    ADOquGSchueler.Close();
    ADOquNGSchueler.Close();
    ADOquNGSchueler.Open();
    ADOquGSchueler.Open();
}

// ---------------------------------------------------------------- class assignment

namespace {
QString withoutClassIn(const QString& year)
{
    return " SELECT s.* FROM Schueler s  WHERE NOT (s.SID IN (SELECT g.SID FROM Gruppen g, Klassen k"
           "                       WHERE g.KID=k.KID AND k.JID=" +
           year + " AND k.Gruppe=0)) ";
}
QString notInClassOf(int year)
{
    return " AND NOT SID IN (SELECT SID FROM Gruppen g, Klassen k                       WHERE g.KID=k.KID AND "
           "k.JID=" +
           IntToStr(year) + " AND k.Gruppe=0) ";
}
}  // namespace

// An assignment list's query is its select and condition followed by the
// current order; the sort rewrites only the order.
void TdmSchule::buildListSql(TADOQuery& list, const QString& selectAndCondition)
{
    if (selectAndCondition.isEmpty())
        return;
    list.SQL.SetText(selectAndCondition + "\r\n" + TdmMain::GetSchuelerOrderBy(dmMain->SchuelerSort));
}

QString TdmSchule::listSql(int k, int year) const
{
    if (k >= 1)
        return " SELECT s.* FROM Schueler s, Gruppen g  WHERE s.SID=g.SID  and g.KID=" + IntToStr(k);
    QString sql = withoutClassIn(IntToStr(year));
    if (k == 0)
        sql += " AND Abgemeldet=0 ";
    return sql;
}

void TdmSchule::OpenListeA(int k)
{
    ListeAKID = k;
    if (ZielJahr > 0) {
        ADOquSA.Close();
        listeASql_ = listSql(k, dmMain->GetAktJahrID());
        buildListSql(ADOquSA, listeASql_);
        ADOquSA.Open();
    }
    UpdateAssignActions();
}

void TdmSchule::OpenListeB(int k)
{
    ListeBKID = k;
    ADOquSB.Close();
    listeBSql_ = listSql(k, ZielJahr);
    buildListSql(ADOquSB, listeBSql_);
    ADOquSB.Open();
    UpdateAssignActions();
}

void TdmSchule::SetZielJahr(int year) { ZielJahr = year; }

void TdmSchule::UpdateAssignActions()
{
    const bool aHasRow = ADOquSA.Active() && !ADOquSA.IsEmpty();
    const bool bHasRow = ADOquSB.Active() && !ADOquSB.IsEmpty();
    // A membership row is only ever written for a real class on the right.
    acA2B->SetEnabled(ListeAKID >= 1 && ListeBKID >= 1 && aHasRow);
    ac2B->SetEnabled(ListeBKID >= 1 && aHasRow);
    acDelA->SetEnabled(ListeAKID > 0 && aHasRow);
    acDelB->SetEnabled(ListeBKID > 0 && bHasRow);
}

void TdmSchule::reopenLists()
{
    ADOquSA.Close();
    ADOquSB.Close();
    if (!listeASql_.isEmpty())
        ADOquSA.Open();
    ADOquSB.Open();
    UpdateAssignActions();
}

void TdmSchule::acA2BExecute()
{
    if (ListeAKID < 1 || ListeBKID < 1)
        return;
    const int count =
        queryInt(" SELECT COUNT(SID)  FROM Gruppen g WHERE g.KID=" + IntToStr(ListeAKID) + notInClassOf(ZielJahr));
    if (count <= 0) {
        MessageDlg("Es sind bereits alle angezeigten Datensätze Klassen zugeordnet.", mtInformation, {mbOK});
        return;
    }
    if (MessageDlg(IntToStr(count) + " Datensätze zuordnen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    dmMain->ADOCommand.SetCommandText(" INSERT INTO Gruppen SELECT SID, " + IntToStr(ListeBKID) + " AS KID " +
                                      " FROM Gruppen g WHERE g.KID=" + IntToStr(ListeAKID) + notInClassOf(ZielJahr));
    dmMain->ADOCommand.Execute();
    reopenLists();
}

void TdmSchule::ac2BExecute()
{
    if (ListeBKID < 1 || !ADOquSA.Active() || ADOquSA.IsEmpty())
        return;
    const QString sid = ADOquSA.FieldByName("SID")->AsString();
    if (sid.isEmpty())
        return;
    if (ListeAKID < 1) {
        const int count = queryInt("SELECT COUNT(SID) FROM Gruppen g, Klassen k        WHERE g.KID=k.KID AND k.JID=" +
                                   IntToStr(ZielJahr) + " AND k.Gruppe=0 " + "       AND SID=" + sid);
        if (count >= 1) {
            MessageDlg("Dieser Datensatz ist bereits einer Klasse zugeordnet.", mtInformation, {mbOK});
            return;
        }
        dmMain->ADOCommand.SetCommandText(" INSERT INTO Gruppen (SID,KID)  VALUES (" + sid + "," + IntToStr(ListeBKID) +
                                          ") ");
        dmMain->ADOCommand.Execute();
        if (ListeBKID == dmMain->GetAktKlasseID())
            dmMain->ADOquSchueler.Refresh();
    } else {
        dmMain->ADOCommand.SetCommandText(" INSERT INTO Gruppen SELECT SID, " + IntToStr(ListeBKID) + " AS KID " +
                                          " FROM Gruppen g WHERE g.KID=" + IntToStr(ListeAKID) + " AND SID=" + sid +
                                          notInClassOf(ZielJahr));
        dmMain->ADOCommand.Execute();
    }
    reopenLists();
}

namespace {
void removeFromList(TADOCommand& cmd, TADOQuery& list, int kid)
{
    if (kid <= 0 || !list.Active() || list.IsEmpty())
        return;
    const QString sid = list.FieldByName("SID")->AsString();
    if (sid.isEmpty())
        return;
    cmd.SetCommandText(" DELETE FROM Gruppen WHERE SID=" + sid + " AND KID=" + IntToStr(kid));
    cmd.Execute();
    list.Close();
    list.Open();
}
}  // namespace

void TdmSchule::acDelAExecute()
{
    removeFromList(dmMain->ADOCommand, ADOquSA, ListeAKID);
    UpdateAssignActions();
}

void TdmSchule::acDelBExecute()
{
    removeFromList(dmMain->ADOCommand, ADOquSB, ListeBKID);
    UpdateAssignActions();
}
