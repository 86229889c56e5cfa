// Students and their membership in classes and groups: the student datasets
// of the main data module, new students with their numbers, the ten sort
// orders, group membership and the two-list class assignment.

#include "core/uDmMain.h"

#include "core/uSettings.h"

namespace {

// Gesname is the family name, one space, then the first name.
void calcGesname(TDataSet* ds)
{
    ds->FieldByName("Gesname")->SetAsString(ds->FieldByName("Famname")->AsString() + " " +
                                            ds->FieldByName("Vorname")->AsString());
}

void addGesname(TDataSet& ds) { ds.AddField("Gesname", ftString, fkCalculated, 81); }

// A true Geschlecht shows as "M", anything else as "W".
void calcSex(TDataSet* ds)
{
    ds->FieldByName("Sex")->SetAsString(ds->FieldByName("Geschlecht")->AsBoolean() ? "M" : "W");
}

void calcGesnameSex(TDataSet* ds)
{
    calcGesname(ds);
    calcSex(ds);
}

// Adds a lookup field that takes its value from key, finds the row of source with that PID and
// shows its Bezeichnung.
void lookup(TDataSet& ds, const char* name, TDataSet& source, const char* key)
{
    TField* f = ds.AddField(name, ftString, fkLookup, 50);
    f->LookupDataSet = &source;
    f->KeyFields = key;
    f->LookupKeyFields = "PID";
    f->LookupResultField = "Bezeichnung";
}

// A student query that computes Gesname, shown through source.
void studentQuery(TADOQuery& query, TDataSource& source, const char* name, const QString& sql)
{
    query.SetName(name);
    query.SQL.SetText(sql);
    // The calculated field must exist before OnCalcFields can fill it.
    addGesname(query);
    query.OnCalcFields = calcGesname;
    source.SetDataSet(&query);
}

void reopen(TDataSet& ds)
{
    // Closing and opening runs the query again, so BeforeOpen handlers set their parameters from
    // the current class and group.
    ds.Close();
    ds.Open();
}

// The student queries the sort order applies to, line by line; each ends
// with its order, the line ApplySchuelerSort rewrites.
const QString kSchuelerOfKlGr[] = {"SELECT s.*, g.KID AS gKID", "FROM Schueler s, Gruppen g",
                                   "WHERE s.SID=g.SID  and g.KID=:KID ", "ORDER BY s.KatNr"};
// Like kSchuelerOfKlGr, but leaves out students marked Abgemeldet.
const QString kKGSchueler[] = {"SELECT s.*, g.KID", "FROM Schueler s, Gruppen g",
                               "WHERE s.SID=g.SID  and g.KID=:KID and (not s.Abgemeldet)", "ORDER BY s.KatNr"};
// Students of class K1ID who are not in group K2ID and not Abgemeldet: the ones a group can still
// take.
const QString kNGSchueler[] = {"SELECT s.*",
                               "FROM Schueler s",
                               "WHERE (not s.Abgemeldet)  ",
                               "  AND (s.SID in (SELECT SID FROM Gruppen WHERE KID=:K1ID))",
                               "  AND (not s.SID in (SELECT SID FROM Gruppen WHERE KID=:K2ID))",
                               "ORDER BY s.KatNr"};

template <size_t N>
constexpr int orderLine(const QString (&)[N])
{
    // The index of the last line, where each query keeps its ORDER BY: 3 for kSchuelerOfKlGr, 5
    // for kNGSchueler. A line added after the order would be replaced by the sort.
    return static_cast<int>(N) - 1;
}

template <size_t N>
QString sqlText(const QString (&lines)[N])
{
    // Joining with CRLF keeps each array entry as its own line of the SQL text, the numbering
    // orderLine depends on.
    return QStringList(std::begin(lines), std::end(lines)).join("\r\n");
}

}  // namespace

void TdmMain::wireStudents()
{
    ADOquSchueler.SetName("ADOquSchueler");
    ADOquSchueler.SQL.SetText(sqlText(kSchuelerOfKlGr));
    // The :KID parameter comes from the current row of dsKlGr, so the list follows the chosen
    // class or group.
    ADOquSchueler.SetDataSource(&dsKlGr);
    dsquSchueler.SetDataSet(&ADOquSchueler);

    ADOSchueler.SetName("ADOSchueler");
    ADOSchueler.SetTableName("SCHUELER");
    ADOSchueler.SetIndexFieldNames("SID");
    // The table shows only the student of the current list row, matched on SID.
    ADOSchueler.SetMasterSource(&dsquSchueler);
    ADOSchueler.SetMasterFields("SID");
    addGesname(ADOSchueler);
    lookup(ADOSchueler, "Religion", ADOLookRel, "RID");
    lookup(ADOSchueler, "MSpr", ADOLookMSpr, "MID");
    lookup(ADOSchueler, "Land", ADOLookLand, "LID");
    // The date button of the record's birth date is bound to this field
    // before the table is first opened.
    ADOSchueler.AddField("GebDat", ftDateTime, fkData);
    dsLookRel.SetDataSet(&ADOLookRel);
    dsLookMSpr.SetDataSet(&ADOLookMSpr);
    dsLookLand.SetDataSet(&ADOLookLand);
    ADOSchueler.OnCalcFields = calcGesname;
    // The three lookup tables are opened first, so the lookup fields can resolve their names when
    // the students open.
    ADOSchueler.BeforeOpen = [this](TDataSet*) {
        for (TDataSet* look : {&ADOLookRel, &ADOLookMSpr, &ADOLookLand})
            if (!look->Active())
                look->Open();
    };
    // The second student record opens and closes with the first.
    ADOSchueler.AfterOpen = [this](TDataSet*) { ADOSchueler2.Open(); };
    ADOSchueler.BeforeClose = [this](TDataSet*) { ADOSchueler2.Close(); };
    // Closing discards an insert without AfterCancel: the pending number and
    // the detached master go with it, so no later post takes them for its own.
    ADOSchueler.AfterClose = [this](TDataSet*) { endInsert(); };
    ADOSchueler.BeforeInsert = [this](TDataSet*) { ADOSchuelerBeforeInsert(); };
    ADOSchueler.AfterInsert = [this](TDataSet*) { ADOSchuelerAfterInsert(); };
    ADOSchueler.BeforePost = [this](TDataSet* ds) { stampModified(ds); };
    ADOSchueler.AfterPost = [this](TDataSet*) { ADOSchuelerAfterPost(); };
    ADOSchueler.AfterCancel = [this](TDataSet*) { endInsert(); };
    ADOSchueler.BeforeDelete = [this](TDataSet*) { ADOSchuelerBeforeDelete(); };
    ADOSchueler.AfterDelete = [this](TDataSet*) { ADOSchuelerAfterDelete(); };
    dsSchueler.SetDataSet(&ADOSchueler);
    // Only a change of row or of the whole dataset is passed on; an edit of a single field, which
    // arrives with its field, is not.
    dsSchueler.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsSchuelerDataChange();
    };

    studentQuery(ADOquKGSchueler, dsquKGSchueler, "ADOquKGSchueler", sqlText(kKGSchueler));
    ADOquKGSchueler.SetDataSource(&dsKlGr);

    ADOquGSchueler.SetName("ADOquGSchueler");
    ADOquGSchueler.SQL.SetText(
        "SELECT s.*, g.KID\r\nFROM Schueler s, Gruppen g\r\nWHERE s.SID=g.SID\r\n"
        "  AND g.KID=:KID");
    addGesname(ADOquGSchueler);
    ADOquGSchueler.AddField("Sex", ftString, fkCalculated, 1);
    ADOquGSchueler.OnCalcFields = calcGesnameSex;
    // The group is read on every open, so the list shows a new group only after it is reopened.
    ADOquGSchueler.BeforeOpen = [this](TDataSet*) {
        ADOquGSchueler.Parameters.ParamByName("KID")->Value = GetAktGruppeID();
    };
    dsquGSchueler.SetDataSet(&ADOquGSchueler);
    dsquGSchueler.OnDataChange = [this](TDataSource*, TField* f) {
        // Moving through the group list reruns the list of students not yet in the group, when
        // that list is open.
        if (!f && ADOquNGSchueler.Active())
            reopen(ADOquNGSchueler);
    };

    studentQuery(ADOquNGSchueler, dsquNGSchueler, "ADOquNGSchueler", sqlText(kNGSchueler));
    ADOquNGSchueler.BeforeOpen = [this](TDataSet*) {
        ADOquNGSchueler.Parameters.ParamByName("K1ID")->Value = GetAktKlasseID();
        ADOquNGSchueler.Parameters.ParamByName("K2ID")->Value = GetAktGruppeID();
    };

    // The same selection as kSchuelerOfKlGr without students marked Abgemeldet, with a fixed order
    // that the sort never rewrites.
    studentQuery(ADOquLookS, dsquLookS, "ADOquLookS",
                 "SELECT s.*, g.KID AS gKID\r\nFROM Schueler s, Gruppen g\r\n"
                 "WHERE s.SID=g.SID  and g.KID=:KID and (not s.Abgemeldet)\r\nORDER BY s.KatNr");
    ADOquLookS.SetDataSource(&dsKlGr);

    // The classes, not groups (Gruppe=0), of any year that the current student belongs to, with
    // the year's name.
    ADOquVorklassen.SetName("ADOquVorklassen");
    ADOquVorklassen.SQL.SetText(
        "SELECT  p.Bezeichnung, k.Kurz, k.Lang\r\nFROM Klassen k, Params p\r\n"
        "WHERE k.JID=p.PID AND k.Gruppe=0\r\n"
        "  AND k.KID IN (SELECT KID FROM Gruppen  WHERE SID=:SID)");
    ADOquVorklassen.SetDataSource(&dsSchueler);
    ADOquVorklassen.AddField("Klassenbezeichnung", ftString, fkCalculated, 40);
    ADOquVorklassen.OnCalcFields = [](TDataSet* ds) {
        const QString lang = ds->FieldByName("Lang")->AsString();
        // Kurz alone when Lang is empty, else Kurz with Lang in parentheses: "5a" and "Blue" give
        // "5a (Blue)".
        ds->FieldByName("Klassenbezeichnung")
            ->SetAsString(ds->FieldByName("Kurz")->AsString() + (lang.isEmpty() ? QString() : " (" + lang + ")"));
    };
    dsquVorklassen.SetDataSet(&ADOquVorklassen);

    // Both assignment lists get the same calculated fields; their SQL is set later by
    // buildListSql.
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
    // Sets the four actions from the current lists and class ids, disabling any whose list has no
    // row.
    UpdateAssignActions();
}

// ---------------------------------------------------------------- the record

int TdmMain::GetAktSchuelerID()
{
    // -1 when no student is shown.
    if (!ADOSchueler.Active() || ADOSchueler.IsEmpty())
        return -1;
    return ADOSchueler.FieldByName("SID")->AsInteger();
}

void TdmMain::SetAktSchueler(int SID)
{
    // Moves the list; ADOSchueler follows through its master. An SID below 1 is ignored.
    if (ADOquSchueler.Active() && SID >= 1)
        ADOquSchueler.Locate("SID", SID);
}

namespace {
QString captionOf(TDataSet& ds)
{
    // "Gesname (SID)", or empty when the dataset is closed or empty.
    if (!ds.Active() || ds.IsEmpty())
        return QString();
    return ds.FieldByName("Gesname")->AsString() + " (" + ds.FieldByName("SID")->AsString() + ")";
}
}  // namespace

QString TdmMain::GetSchuelerCaption() { return captionOf(ADOSchueler); }
QString TdmMain::GetKGSchuelerCaption() { return captionOf(ADOquKGSchueler); }

QString TdmMain::GetSchuelerNameByID(int SID)
{
    TADOQuery q(&ADOConn);
    q.SQL.SetText(" SELECT Famname+' '+Vorname FROM Schueler WHERE SID=" + IntToStr(SID));
    q.Open();
    // Empty when no student has that SID.
    return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
}

void TdmMain::SetSchuelerQuelle(bool nurKlasse)
{
    NurKlasse = nurKlasse;
    // With nurKlasse the student list takes its :KID from dsKlassen instead of dsKlGr.
    ADOquSchueler.SetDataSource(nurKlasse ? &dsKlassen : &dsKlGr);
}

int TdmMain::queryInt(const QString& sql)
{
    // Runs on the shared ADOQuery and closes it again; an empty result gives 0.
    ADOQuery.Close();
    ADOQuery.SQL.SetText(sql);
    ADOQuery.Open();
    const int value = ADOQuery.IsEmpty() ? 0 : ADOQuery.Fields()[0]->AsInteger();
    ADOQuery.Close();
    return value;
}

// The numbers are counted before the master is detached, so a failing count
// leaves the record as it was.
void TdmMain::ADOSchuelerBeforeInsert()
{
    // A new student goes into the current class; without one it would be
    // stored where no page shows it.
    if (NeuKlasse == 0 && GetAktKlasseID() < 1) {
        MessageDlg(
            "Bitte wählen Sie zuerst eine Klasse aus oder legen Sie eine an "
            "(Einstellungen, \"Neue Klasse anlegen...\").",
            mtInformation, {mbOK});
        // Abort stops the insert before any number is counted.
        Abort();
    }
    // The new SID is one above the largest in the table (largest 41 gives 42); the catalogue
    // number is one above the largest in the current class only.
    const int sid = queryInt(" SELECT MAX(SID) FROM Schueler ") + 1;
    NewKatNr = queryInt(" SELECT MAX(KatNr) FROM Schueler WHERE SID IN (SELECT SID FROM Gruppen WHERE KID=" +
                        IntToStr(GetAktKlasseID()) + ") ") +
               1;
    NewSID = sid;
    // Without a master the new row is not held to the SID of the current list row; endInsert puts
    // the master back.
    ADOSchueler.SetMasterSource(nullptr);
}

void TdmMain::ADOSchuelerAfterInsert()
{
    // A new student is stored as "W" unless changed; the record shows it.
    ADOSchueler.FieldByName("Geschlecht")->SetAsBoolean(false);
    // SID and KatNr were counted in BeforeInsert; only here does the new row exist to take them.
    ADOSchueler.FieldByName("SID")->SetAsInteger(NewSID);
    ADOSchueler.FieldByName("KatNr")->SetAsInteger(NewKatNr);
}

void TdmMain::ADOSchuelerAfterPost()
{
    const int posted = ADOSchueler.FieldByName("SID")->AsInteger();
    // Only a post of a new row finds NewSID set, so an edited row is never added to a class again.
    const bool inserted = NewSID >= 1;
    // The pending number is used up by this post, whatever happens below.
    NewSID = 0;
    // A negative NeuKlasse skips the membership, a positive one names the class, 0 means the
    // current class.
    if (inserted && NeuKlasse >= 0) {
        const int kid = NeuKlasse > 0 ? NeuKlasse : GetAktKlasseID();
        PostMessage(mainWindow(), WM_SELECTIONCHANGED, 0, 0);
        try {
            if (kid < 1)
                throw EDatabaseError("Keine Klasse gewählt.");
            ADOQuery.Close();
            ADOQuery.SQL.SetText(" INSERT INTO Gruppen (KID,SID) VALUES (" + IntToStr(kid) + "," + IntToStr(posted) +
                                 ") ");
            ADOQuery.ExecSQL();
        } catch (const std::exception&) {
            // The student stays stored even when the membership cannot be written; only the
            // message tells of it.
            MessageDlg("Der neue Datensatz konnte keiner Klasse zugeordnet werden.", mtError, {mbOK});
        }
    }
    endInsert();
    // Reopening shows the new member in the list, and Locate brings the posted student back as the
    // current record.
    reopen(ADOquSchueler);
    ADOquSchueler.Locate("SID", posted);
}

void TdmMain::endInsert()
{
    NewSID = 0;
    // Sets the master only when it is missing, so endInsert can run after a post, a cancel and a
    // close alike.
    if (!ADOSchueler.MasterSource())
        ADOSchueler.SetMasterSource(&dsquSchueler);
}

void TdmMain::ADOSchuelerBeforeDelete()
{
    if (MessageDlg("Mit dem Löschen des Datensatzes werden auch alle Detaildatensätze (Klassenzuordnungen, Noten) "
                   "gelöscht. Weitermachen?",
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
        Abort();
}

void TdmMain::ADOSchuelerAfterDelete() { reopen(ADOquSchueler); }

// ---------------------------------------------------------------- sort orders

QString TdmMain::GetSchuelerOrderBy(int sort)
{
    static const char* const clauses[] = {
        " s.KatNr ",
        " s.Famname, s.Vorname ",
        " s.Geschlecht DESC, s.Famname, s.Vorname ",
        " s.Geschlecht ASC, s.Famname, s.Vorname ",
        " s.GebDat, s.Famname, s.Vorname ",
        " s.ADR1P, s.Famname, s.Vorname ",
        " s.RID, s.Famname, s.Vorname ",
        " s.MID, s.Famname, s.Vorname ",
        " s.LID, s.Famname, s.Vorname ",
    };
    // Any sort outside 0 to 8 falls back to the catalogue number; sort 4 gives " ORDER BY
    // s.GebDat, s.Famname, s.Vorname ".
    const char* clause = sort >= 0 && sort <= 8 ? clauses[sort] : clauses[0];
    return QStringLiteral(" ORDER BY ") + clause;
}

void TdmMain::SetSchuelerSort(int n)
{
    SchuelerSort = n;
    ApplySchuelerSort();
}

void TdmMain::ApplySchuelerSort()
{
    const QString orderBy = GetSchuelerOrderBy(SchuelerSort);
    auto rewrite = [&](TADOQuery& q, int line) {
        const bool wasOpen = q.Active();
        q.Close();
        // Only the last line of the query is replaced; the query is reopened only if it was open
        // before.
        q.SQL[line] = orderBy;
        if (wasOpen)
            q.Open();
    };
    rewrite(ADOquSchueler, orderLine(kSchuelerOfKlGr));
    rewrite(ADOquKGSchueler, orderLine(kKGSchueler));
    rewrite(ADOquNGSchueler, orderLine(kNGSchueler));
    // Both assignment lists follow the open state of list A: rebuilt with the new order and
    // reopened together only if A was open.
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
    PostMessage(mainWindow(), WM_SORTCHANGED, SchuelerSort, 0);
}

// ---------------------------------------------------------------- groups

void TdmMain::UpdateGruppe(TGruppeOp op)
{
    // g is the current group and c the current class; each case reads the current row of the list
    // it takes a student from.
    const QString g = IntToStr(GetAktGruppeID());
    const QString c = IntToStr(GetAktKlasseID());
    auto exec = [this](const QString& sql) {
        ADOQuery.Close();
        ADOQuery.SQL.SetText(sql);
        ADOQuery.ExecSQL();
    };
    auto sidOf = [](TDataSet& ds) { return ds.FieldByName("SID")->AsString(); };
    switch (op) {
    case goSchuelerZu:
        // Adds the current student not yet in the group, and only when a group is chosen.
        if (ADOquNGSchueler.Active() && !ADOquNGSchueler.IsEmpty() && GetAktGruppeID() > 0)
            exec(" INSERT INTO Gruppen (SID,KID) Values (" + sidOf(ADOquNGSchueler) + "," + g + ") ");
        break;
    case goSchuelerVon:
        if (ADOquGSchueler.Active() && !ADOquGSchueler.IsEmpty())
            exec(" DELETE FROM Gruppen WHERE SID=" + sidOf(ADOquGSchueler) + " AND KID=" + g + " ");
        break;
    case goKlasseVon:
        // Removes from the group every student of the current class, leaving members from other
        // classes.
        exec(" DELETE FROM Gruppen WHERE KID=" + g + " AND SID IN (SELECT SID From Gruppen WHERE KID=" + c + ") ");
        break;
    case goLeeren: exec(" DELETE FROM Gruppen WHERE KID=" + g + " "); break;
    case goAlleZu: {
        if (GetAktGruppeID() < 1)
            break;
        if (ADOquNGSchueler.Active())
            ADOquNGSchueler.First();
        else
            ADOquNGSchueler.Open();
        // All SIDs are read from the list first, then written in one transaction, so either every
        // student joins the group or none does.
        QStringList sids;
        for (; !ADOquNGSchueler.Eof(); ADOquNGSchueler.Next())
            sids << sidOf(ADOquNGSchueler);
        RunInTransaction([&] {
            for (const QString& sid : sids)
                exec(" INSERT INTO Gruppen (SID,KID) Values (" + sid + "," + g + ") ");
        });
        break;
    }
    default: break;
    }
    // Whatever the operation, both lists are read again, so the next group or class in use shows
    // the stored membership.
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
    // Students with no membership in a class (not a group) of that year.
    return " SELECT s.* FROM Schueler s  WHERE NOT (s.SID IN (SELECT g.SID FROM Gruppen g, Klassen k"
           "                       WHERE g.KID=k.KID AND k.JID=" +
           year + " AND k.Gruppe=0)) ";
}
QString notInClassOf(int year)
{
    // The same condition as a fragment to append, written without the s alias for queries on
    // Gruppen.
    return " AND NOT SID IN (SELECT SID FROM Gruppen g, Klassen k                       WHERE g.KID=k.KID AND "
           "k.JID=" +
           IntToStr(year) + " AND k.Gruppe=0) ";
}
}  // namespace

// An assignment list's query is its select and condition followed by the
// current order; the sort rewrites only the order.
void TdmMain::buildListSql(TADOQuery& list, const QString& selectAndCondition)
{
    // An empty select leaves the list's SQL unchanged.
    if (selectAndCondition.isEmpty())
        return;
    list.SQL.SetText(selectAndCondition + "\r\n" + GetSchuelerOrderBy(SchuelerSort));
}

QString TdmMain::listSql(int k, int year) const
{
    // A k of 1 or more lists the members of class k; below that, the students without a class in
    // year, and only k=0 also leaves out those marked Abgemeldet, so k=-1 shows them too.
    if (k >= 1)
        return " SELECT s.* FROM Schueler s, Gruppen g  WHERE s.SID=g.SID  and g.KID=" + IntToStr(k);
    QString sql = withoutClassIn(IntToStr(year));
    if (k == 0)
        sql += " AND Abgemeldet=0 ";
    return sql;
}

void TdmMain::OpenListeA(int k)
{
    ListeAKID = k;
    // List A uses the current year and is read only once a target year is set; the class id is
    // kept either way.
    if (ZielJahr > 0) {
        ADOquSA.Close();
        listeASql_ = listSql(k, GetAktJahrID());
        buildListSql(ADOquSA, listeASql_);
        ADOquSA.Open();
    }
    UpdateAssignActions();
}

void TdmMain::OpenListeB(int k)
{
    ListeBKID = k;
    ADOquSB.Close();
    // List B uses the target year and is always read.
    listeBSql_ = listSql(k, ZielJahr);
    buildListSql(ADOquSB, listeBSql_);
    ADOquSB.Open();
    UpdateAssignActions();
}

// The lists keep their contents until OpenListeA or OpenListeB runs again.
void TdmMain::SetZielJahr(int year) { ZielJahr = year; }

void TdmMain::UpdateAssignActions()
{
    const bool aHasRow = ADOquSA.Active() && !ADOquSA.IsEmpty();
    const bool bHasRow = ADOquSB.Active() && !ADOquSB.IsEmpty();
    // A membership row is only ever written for a real class on the right.
    acA2B->SetEnabled(ListeAKID >= 1 && ListeBKID >= 1 && aHasRow);
    ac2B->SetEnabled(ListeBKID >= 1 && aHasRow);
    acDelA->SetEnabled(ListeAKID > 0 && aHasRow);
    acDelB->SetEnabled(ListeBKID > 0 && bHasRow);
}

void TdmMain::reopenLists()
{
    ADOquSA.Close();
    ADOquSB.Close();
    // List A is opened only once it has a select, since OpenListeA builds none before a target
    // year is set.
    if (!listeASql_.isEmpty())
        ADOquSA.Open();
    ADOquSB.Open();
    UpdateAssignActions();
}

void TdmMain::acA2BExecute()
{
    if (ListeAKID < 1 || ListeBKID < 1)
        return;
    // Counts the members of class A who have no class in the target year yet; the same condition
    // limits the insert below, so the count is what the confirmation shows.
    const int count =
        queryInt(" SELECT COUNT(SID)  FROM Gruppen g WHERE g.KID=" + IntToStr(ListeAKID) + notInClassOf(ZielJahr));
    if (count <= 0) {
        MessageDlg("Es sind bereits alle angezeigten Datensätze Klassen zugeordnet.", mtInformation, {mbOK});
        return;
    }
    if (MessageDlg(IntToStr(count) + " Datensätze zuordnen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // One INSERT ... SELECT copies those students into class B.
    ADOCommand.SetCommandText(" INSERT INTO Gruppen SELECT SID, " + IntToStr(ListeBKID) + " AS KID " +
                              " FROM Gruppen g WHERE g.KID=" + IntToStr(ListeAKID) + notInClassOf(ZielJahr));
    ADOCommand.Execute();
    reopenLists();
}

void TdmMain::ac2BExecute()
{
    if (ListeBKID < 1 || !ADOquSA.Active() || ADOquSA.IsEmpty())
        return;
    const QString sid = ADOquSA.FieldByName("SID")->AsString();
    if (sid.isEmpty())
        return;
    if (ListeAKID < 1) {
        // From the list of students without a class, an existing class in the target year stops
        // the assignment with a message.
        const int count = queryInt("SELECT COUNT(SID) FROM Gruppen g, Klassen k        WHERE g.KID=k.KID AND k.JID=" +
                                   IntToStr(ZielJahr) + " AND k.Gruppe=0 " + "       AND SID=" + sid);
        if (count >= 1) {
            MessageDlg("Dieser Datensatz ist bereits einer Klasse zugeordnet.", mtInformation, {mbOK});
            return;
        }
        ADOCommand.SetCommandText(" INSERT INTO Gruppen (SID,KID)  VALUES (" + sid + "," + IntToStr(ListeBKID) + ") ");
        ADOCommand.Execute();
        // When B is the class the main list shows, that list is refreshed to show the new member.
        if (ListeBKID == GetAktKlasseID())
            ADOquSchueler.Refresh();
    } else {
        // From a real class the condition is in the insert itself: a student who already has a
        // class in the target year adds no row.
        ADOCommand.SetCommandText(" INSERT INTO Gruppen SELECT SID, " + IntToStr(ListeBKID) + " AS KID " +
                                  " FROM Gruppen g WHERE g.KID=" + IntToStr(ListeAKID) + " AND SID=" + sid +
                                  notInClassOf(ZielJahr));
        ADOCommand.Execute();
    }
    reopenLists();
}

namespace {
void removeFromList(TADOCommand& cmd, TADOQuery& list, int kid)
{
    // Nothing happens without a real class, an open list or a current row.
    if (kid <= 0 || !list.Active() || list.IsEmpty())
        return;
    const QString sid = list.FieldByName("SID")->AsString();
    if (sid.isEmpty())
        return;
    // Only the membership in that one class is deleted; the student and other memberships remain.
    cmd.SetCommandText(" DELETE FROM Gruppen WHERE SID=" + sid + " AND KID=" + IntToStr(kid));
    cmd.Execute();
    list.Close();
    list.Open();
}
}  // namespace

void TdmMain::acDelAExecute()
{
    removeFromList(ADOCommand, ADOquSA, ListeAKID);
    UpdateAssignActions();
}

void TdmMain::acDelBExecute()
{
    removeFromList(ADOCommand, ADOquSB, ListeBKID);
    UpdateAssignActions();
}
