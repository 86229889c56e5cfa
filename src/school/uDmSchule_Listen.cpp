// Class lists of the school data module: the lists of the current
// class-or-group, the marks of the current list's students, the dates of its
// columns, and new and deleted lists.

#include "school/uDmSchule.h"

#include "core/uUtils.h"
#include "school/uNeueListe.h"

#include <bit>

std::function<void(const TListenDaten& daten, bool preview)> TdmSchule::OnPrintListe;

namespace {

// Listen's query line by line; the last holds the order, rewritten before
// every open so the list follows the chosen student order.
const QString kListen[] = {"SELECT l.LID, l.SID, l.FlagA, l.FlagB, l.Kennung, s.Famname, s.Vorname, ",
                           "  s.KatNr, s.Geschlecht, s.GebDat, s.RID, s.MID, s.LID, s.ADR1P",
                           "FROM Listen l, Schueler s", "WHERE l.SID=s.SID AND l.Kennung=:Kennung",
                           "ORDER BY s.Famname"};
constexpr int kListenOrderLine = 4;

int listenTyp(int flag) { return flag & 0xFF; }

int bitCount(const TField* f)
{
    const int value = f->AsInteger();
    return value <= 0 ? 0 : std::popcount(static_cast<uint32_t>(value));
}

// Opens a statement that reads one row; whether it is stored.
bool readRow(TADOQuery& q, const QString& sql, const TSqlParams& params)
{
    prepareSql(q, sql, params);
    q.Open();
    return !q.IsEmpty();
}

// What a list's deletion compares: the header but for its current column,
// which each copy stores as its user chooses it, and the students' marks.
const QStringList kListentextGelesen = {"KGID", "JID", "Datum", "Anmerkung", "Listinfo2"};
const QStringList kListenGelesen = {"SID", "FlagA", "FlagB"};

// Whether two column words mean the same: 0 and two blanks are both no date.
bool sameListWord(uint16_t a, uint16_t b) { return a == b || (ListWordEmpty(a) && ListWordEmpty(b)); }

}  // namespace

// ---------------------------------------------------------------- column dates

TListenDaten ListinfoToWords(const QByteArray& listinfo)
{
    TListenDaten words{};
    const auto byte = [&](int i) { return i < listinfo.size() ? static_cast<uint8_t>(listinfo[i]) : uint8_t(0); };
    for (int n = 0; n < kListenSpalten; ++n)
        words[n] = static_cast<uint16_t>(byte(4 * n) << 8 | byte(4 * n + 2));
    return words;
}

QByteArray ListinfoWithWord(QByteArray listinfo, int column, uint16_t word)
{
    const int size = (column + 1) * 4;
    if (listinfo.size() < size)
        listinfo.append(size - listinfo.size(), ' ');
    listinfo[4 * column] = static_cast<char>(word >> 8);
    listinfo[4 * column + 2] = static_cast<char>(word & 0xFF);
    return listinfo;
}

std::optional<uint16_t> DateToListWord(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    if (year < 1904 || year > 1904 + 0x7F)
        return std::nullopt;
    return static_cast<uint16_t>(day << 11 | month << 7 | (year - 1904));
}

QString ListWordText(uint16_t word)
{
    if (ListWordEmpty(word))
        return "* * *";
    return IntToStr(ListWordDay(word)) + "." + IntToStr(ListWordMonth(word)) + "." + IntToStr(ListWordYear(word));
}

QString MarkeBText(int listFlag, bool markeB)
{
    switch (listenTyp(listFlag)) {
    case ltAnwesenheit: return markeB ? "E" : "U";
    case ltHausaufgabe: return markeB ? "T" : "F";
    default: return markeB ? "+" : "-";
    }
}

// ---------------------------------------------------------------- datasets

void TdmSchule::wireListen()
{
    TdmMain& dm = *dmMain;
    ADOListentext.SetName("ADOListentext");
    ADOListentext.SetTableName("Listentext");
    ADOListentext.SetIndexFieldNames("KGID");
    ADOListentext.SetMasterSource(&dm.dsKlGr);
    ADOListentext.SetMasterFields("KID");
    TField* kg = ADOListentext.AddField("KG", ftString, fkLookup, 5);
    kg->LookupDataSet = &dm.ADOKlGr;
    kg->KeyFields = "KGID";
    kg->LookupKeyFields = "KID";
    kg->LookupResultField = "Kurz";
    ADOListentext.AddField("Text", ftString, fkCalculated, 255);
    ADOListentext.AddField("Archiv", ftBoolean, fkCalculated);
    ADOListentext.AddField("Art", ftString, fkCalculated, 2);
    ADOListentext.AddField("InfoMarke", ftString, fkCalculated, 80);
    ADOListentext.OnCalcFields = [](TDataSet* ds) {
        const int flag = ds->FieldByName("Flag")->AsInteger();
        const QString anmerkung = ds->FieldByName("Anmerkung")->AsString();
        ds->FieldByName("Text")->SetAsString(anmerkung.left(anmerkung.indexOf('\r')));
        ds->FieldByName("Archiv")->SetAsBoolean(HasFlag(flag, kListeArchiv));
        const char* art = "*";
        const char* info = "Marke A: Sonstiges, Marke B: +/-";
        if (listenTyp(flag) == ltAnwesenheit) {
            art = "AN";
            info = "Marke A: Anwesend, Marke B: Entschuldigt/Unentschuldigt";
        } else if (listenTyp(flag) == ltHausaufgabe) {
            art = "HA";
            info = "Marke A: HA erledigt, Marke B: Teilweise/Fehlt";
        }
        ds->FieldByName("Art")->SetAsString(art);
        ds->FieldByName("InfoMarke")->SetAsString(info);
    };
    // The memo is the copy the handheld side writes: the dates are read from
    // it. Deliberately: only rows whose copies differ are written, so showing
    // the lists writes nothing when nothing changed elsewhere.
    ADOListentext.BeforeOpen = [](TDataSet*) {
        dmMain->ADOConn.Execute(
            " UPDATE Listentext SET Listinfo=Listinfo2 WHERE (Listinfo2 IS NULL AND Listinfo IS NOT NULL) OR "
            "(Listinfo2 IS NOT NULL AND (Listinfo IS NULL OR Listinfo<>Listinfo2)) ");
    };
    ADOListentext.BeforePost = [](TDataSet* ds) { ds->FieldByName("Modified")->SetAsDateTime(Now()); };
    ADOListentext.AfterOpen = ADOListentext.AfterClose = [this](TDataSet*) { UpdateListenActions(); };
    dsListentext.SetDataSet(&ADOListentext);
    dsListentext.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsListentextDataChange();
    };

    ADOquListen.SetName("ADOquListen");
    ADOquListen.SQL.SetText(QStringList(std::begin(kListen), std::end(kListen)).join("\r\n"));
    ADOquListen.SetDataSource(&dsListentext);
    ADOquListen.AddField("Gesname", ftString, fkCalculated, 81);
    ADOquListen.AddField("SummeA", ftInteger, fkCalculated);
    ADOquListen.AddField("SummeB", ftInteger, fkCalculated);
    ADOquListen.AddField("MarkeA", ftString, fkCalculated, 1);
    ADOquListen.AddField("MarkeB", ftBoolean, fkCalculated);
    ADOquListen.AddField("Info", ftString, fkCalculated, 1);
    ADOquListen.OnCalcFields = [this](TDataSet* ds) { ADOquListenCalcFields(*ds); };
    ADOquListen.BeforeOpen = [](TDataSet* ds) {
        static_cast<TADOQuery*>(ds)->SQL[kListenOrderLine] = TdmMain::GetSchuelerOrderBy(dmMain->SchuelerSort);
    };
    dsquListen.SetDataSet(&ADOquListen);

    acNeueListe = new TAction(this, "acNeueListe", "Neue Liste ...", "Listen");
    acDelListe = new TAction(this, "acDelListe", "Liste löschen", "Listen");
    acPrevListe = new TAction(this, "acPrevListe", "Liste Vorschau", "Listen");
    acPrintListe = new TAction(this, "acPrintListe", "Liste drucken", "Listen");
    acNeueListe->OnExecute = [this] { acNeueListeExecute(); };
    acDelListe->OnExecute = [this] { acDelListeExecute(); };
    acPrevListe->OnExecute = [this] { printListe(true); };
    acPrintListe->OnExecute = [this] { printListe(false); };
    UpdateListenActions();
}

void TdmSchule::UpdateListenActions()
{
    const bool open = ADOListentext.Active();
    const bool hasList = open && !ADOListentext.IsEmpty();
    acNeueListe->SetEnabled(open);
    acDelListe->SetEnabled(hasList);
    acPrevListe->SetEnabled(hasList);
    acPrintListe->SetEnabled(hasList);
}

// Another list, or the list's row was read again: its column and dates.
void TdmSchule::dsListentextDataChange()
{
    const bool hasList = ADOListentext.Active() && !ADOListentext.IsEmpty();
    if (hasList) {
        const int stored = (ADOListentext.FieldByName("Flag")->AsInteger() >> kListeSpalteShift) & 0xFF;
        ListeSpalte = std::min(stored, kListeSpalteMax);
        ListeDaten = ListinfoToWords(ADOListentext.FieldByName("Listinfo")->AsBytes());
    } else {
        ListeSpalte = 0;
        ListeDaten = {};
    }
    UpdateListenActions();
    if (OnListeChange)
        OnListeChange();
}

void TdmSchule::ADOquListenCalcFields(TDataSet& ds)
{
    const TField* flagA = ds.FieldByName("FlagA");
    const TField* flagB = ds.FieldByName("FlagB");
    ds.FieldByName("Gesname")->SetAsString(ds.FieldByName("Famname")->AsString() + " " +
                                           ds.FieldByName("Vorname")->AsString());
    ds.FieldByName("SummeA")->SetAsInteger(bitCount(flagA));
    ds.FieldByName("SummeB")->SetAsInteger(bitCount(flagB));
    if (flagA->IsNull())
        return;
    const uint32_t bit = 1u << ListeSpalte;
    const bool markeA = static_cast<uint32_t>(flagA->AsInteger()) & bit;
    ds.FieldByName("MarkeA")->SetAsString(markeA ? "J" : "N");
    if (!markeA)
        return;
    const bool markeB = static_cast<uint32_t>(flagB->AsInteger()) & bit;
    ds.FieldByName("MarkeB")->SetAsBoolean(markeB);
    const int flag = ADOListentext.Active() ? ADOListentext.FieldByName("Flag")->AsInteger() : 0;
    ds.FieldByName("Info")->SetAsString(MarkeBText(flag, markeB));
}

QString TdmSchule::GetListeInfoText() const
{
    if (!ADOquListen.Active())
        return "* * *";
    return ListWordText(ListeDaten[ListeSpalte]);
}

// ---------------------------------------------------------------- columns and marks

// Deliberately: the column is stored when it is chosen, not only when
// another list of the class is chosen; leaving by another class, tab or the
// end of the program would otherwise forget it.
void TdmSchule::SetListeSpalte(int p)
{
    p = std::clamp(p, 0, kListeSpalteMax);
    ListeSpalte = p;
    if (ADOListentext.Active() && !ADOListentext.IsEmpty()) {
        const int flag = ADOListentext.FieldByName("Flag")->AsInteger();
        const int neu = (flag & ~(0xFF << kListeSpalteShift)) | (p << kListeSpalteShift);
        if (neu != flag) {
            ADOListentext.Edit();
            ADOListentext.FieldByName("Flag")->SetAsInteger(neu);
            ADOListentext.Post();
        }
    }
    if (ADOquListen.Active())
        ADOquListen.Refresh();
    if (OnListeChange)
        OnListeChange();
}

// Deliberately: the date is written into the column's bytes of the dates
// as they are stored now, and only while the column still holds the date
// this copy showed. Another copy of the program, or the handheld side, may
// have dated a column of the list meanwhile: another column keeps its date,
// in this one the user is told and nothing is written. The write
// transaction holds the file from the compare to the update.
bool TdmSchule::SetListeDatum(TDateTime date)
{
    if (!ADOListentext.Active() || ADOListentext.IsEmpty())
        return false;
    const std::optional<uint16_t> word = DateToListWord(date);
    if (!word) {
        MessageDlg("Eine Liste kann nur Daten der Jahre 1904 bis 2031 speichern. Bitte wählen Sie ein anderes Datum.",
                   mtError, {mbOK});
        return false;
    }
    ADOListentext.CheckBrowseMode();
    const int p = ListeSpalte;
    const int kennung = ADOListentext.FieldByName("Kennung")->AsInteger();
    try {
        TADOTransaction t(dmMain->ADOConn);
        TADOQuery& q = dmMain->ADOQuery;
        // The memo is the copy the handheld side writes.
        const bool stored = readRow(q, " SELECT Listinfo2 FROM Listentext WHERE Kennung=:K ", {{"K", kennung}});
        const QByteArray dates = q.FieldByName("Listinfo2")->AsBytes();
        q.Close();
        if (!stored || !sameListWord(ListinfoToWords(dates)[p], ListeDaten[p]))
            throw ERowChanged();
        // Both copies take the same bytes as a blob: as text, bytes that are
        // no character would be changed on the way.
        execSql(q, " UPDATE Listentext SET Listinfo=:B, Listinfo2=:B, Modified=:M WHERE Kennung=:K ",
                {{"B", ListinfoWithWord(dates, p, *word)}, {"M", Now()}, {"K", kennung}});
        t.Commit();
    } catch (const ERowChanged&) {
        // What the other copy stored is shown before the user is told.
        showListe(kennung, p);
        throw;
    }
    showListe(kennung, p);
    return true;
}

// The lists read again, with the dates the handheld side wrote, and the
// list shown in column p while it is there.
void TdmSchule::showListe(int kennung, int p)
{
    ADOListentext.Close();
    ADOListentext.Open();
    if (ADOListentext.Locate("Kennung", kennung))
        SetListeSpalte(p);
}

// Deliberately: a mark is written as the change of its one bit, on the
// marks as they are stored now, and only while the column's two marks are
// still as this copy showed them. Another copy of the program on the same
// file may have marked the student meanwhile: in another column its mark is
// kept, in this one the user is told and nothing is written. The write
// transaction holds the file from the compare to the update.
void TdmSchule::ToggleMarke(bool markeB)
{
    if (!ADOquListen.Active() || ADOquListen.IsEmpty())
        return;
    const uint32_t bit = 1u << ListeSpalte;
    const int lid = ADOquListen.FieldByName("l.LID")->AsInteger();
    const auto shownA = static_cast<uint32_t>(ADOquListen.FieldByName("FlagA")->AsInteger());
    const auto shownB = static_cast<uint32_t>(ADOquListen.FieldByName("FlagB")->AsInteger());
    try {
        TADOTransaction t(dmMain->ADOConn);
        TADOQuery& q = dmMain->ADOQuery;
        const bool stored = readRow(q, " SELECT FlagA, FlagB FROM Listen WHERE LID=:LID ", {{"LID", lid}});
        auto a = static_cast<uint32_t>(q.FieldByName("FlagA")->AsInteger());
        auto b = static_cast<uint32_t>(q.FieldByName("FlagB")->AsInteger());
        q.Close();
        if (!stored || ((a ^ shownA) | (b ^ shownB)) & bit)
            throw ERowChanged();
        if (markeB) {
            b ^= bit;
        } else {
            a ^= bit;
            if (!(a & bit))
                b &= ~bit;
        }
        execSql(q, " UPDATE Listen SET FlagA=:A, FlagB=:B, Modified=:M WHERE LID=:LID ",
                {{"A", static_cast<int>(a)}, {"B", static_cast<int>(b)}, {"M", Now()}, {"LID", lid}});
        t.Commit();
    } catch (const ERowChanged&) {
        // What the other copy stored is shown before the user is told.
        ADOquListen.Refresh();
        throw;
    }
    ADOquListen.Refresh();
}

// ---------------------------------------------------------------- new and deleted lists

// Deliberately: the header and its rows are stored together or not at all,
// the remark and the day are bound, not pasted, and the rows name their
// columns; a remark with an apostrophe could not be stored, and a failure
// after the header left a list without students.
int TdmSchule::NeueListe(int KGID, int typ, const QString& anmerkung)
{
    TADOQuery& q = dmMain->ADOQuery;
    const TDateTime now = Now();
    TADOTransaction t(dmMain->ADOConn);
    execSql(
        q,
        " INSERT INTO Listentext (JID,KGID,Flag,Anmerkung,Datum,Modified)  VALUES (:JID,:KGID,:Flag,:Anm,:Datum,:M) ",
        {{"JID", dmMain->GetAktJahrID()},
         {"KGID", KGID},
         {"Flag", typ},
         {"Anm", anmerkung},
         {"Datum", Date()},
         {"M", now}});
    const int kennung = queryInt(" SELECT MAX(Kennung) FROM Listentext ");
    execSql(q,
            " INSERT INTO Listen (SID,Kennung,FlagA,FlagB,Modified) SELECT SID, :K AS Kennung, 0 AS FlagA, 0 AS FlagB, "
            ":M AS Modified FROM Gruppen  WHERE KID=:KID",
            {{"K", kennung}, {"M", now}, {"KID", KGID}});
    t.Commit();
    return kennung;
}

TdmSchule::TListeGelesen TdmSchule::ListeGelesen()
{
    TListeGelesen liste;
    liste.Kennung = ADOListentext.FieldByName("Kennung")->AsInteger();
    liste.Kopf.Take(ADOListentext, "Listentext", kListentextGelesen);
    if (ADOquListen.Active())
        liste.Zeilen = takeRows(ADOquListen, "l.LID", "Listen", kListenGelesen);
    return liste;
}

// Deliberately: the list goes only as the user saw it. Another copy of the
// program on the same file may have marked, dated or renamed it after this
// copy showed it; then nothing is deleted and the user is told. Rows of
// students no longer stored are shown nowhere and go unasked. The write
// transaction holds the file from the compare to the deletes.
void TdmSchule::DeleteListe(const TListeGelesen& liste)
{
    TADOQuery& q = dmMain->ADOQuery;
    TADOTransaction t(dmMain->ADOConn);
    if (!readRow(q, " SELECT * FROM Listentext WHERE Kennung=:K ", {{"K", liste.Kennung}}) || !liste.Kopf.Matches(q))
        throw ERowChanged();
    readRow(q, " SELECT l.* FROM Listen l, Schueler s WHERE l.SID=s.SID AND l.Kennung=:K ", {{"K", liste.Kennung}});
    if (!sameRows(q, "LID", liste.Zeilen))
        throw ERowChanged();
    q.Close();
    execSql(q, " DELETE FROM Listen WHERE Kennung=:K", {{"K", liste.Kennung}});
    execSql(q, " DELETE FROM Listentext WHERE Kennung=:K", {{"K", liste.Kennung}});
    t.Commit();
}

void TdmSchule::acNeueListeExecute()
{
    if (!ADOListentext.Active())
        return;
    TFrmNeueListe dialog;
    if (dialog.ShowModal() != mrOk)
        return;
    ADOListentext.Close();
    ADOListentext.Open();
    ADOListentext.Locate("Kennung", dialog.Kennung);
}

void TdmSchule::acDelListeExecute()
{
    if (!ADOListentext.Active() || ADOListentext.IsEmpty())
        return;
    if (MessageDlg("Aktuelle Liste und alle Eintragungen löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // A remark being typed goes with the list.
    ADOListentext.Cancel();
    const TListeGelesen liste = ListeGelesen();
    ADOquListen.Close();
    ADOListentext.Close();
    QString fehler;
    try {
        DeleteListe(liste);
    } catch (const ERowChanged&) {
        fehler = ERowChanged::Text();
    } catch (const std::exception&) {
        fehler = "Fehler beim Löschen der Liste.";
    }
    // The marks first: the list that becomes current shows its column's date
    // as it opens, and that date is shown only beside open marks. A list
    // kept is shown as it is stored now before the user is told.
    ADOquListen.Open();
    ADOListentext.Open();
    if (!fehler.isEmpty()) {
        ADOListentext.Locate("Kennung", liste.Kennung);
        MessageDlg(fehler, mtError, {mbOK});
    }
}

// The report runs through the students; the grid keeps its row.
void TdmSchule::printListe(bool preview)
{
    if (!OnPrintListe || !ADOquListen.Active() || ADOListentext.IsEmpty())
        return;
    ADOListentext.CheckBrowseMode();
    const TBookmark here = ADOquListen.GetBookmark();
    ADOquListen.DisableControls();
    struct Restore {
        TADOQuery& q;
        TBookmark here;
        ~Restore()
        {
            if (q.Active() && q.BookmarkValid(here))
                q.GotoBookmark(here);
            q.EnableControls();
        }
    } restore{ADOquListen, here};
    OnPrintListe(ListeDaten, preview);
}
