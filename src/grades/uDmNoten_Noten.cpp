// The grade book's data module: the datasets of grades,
// tests, grade types and keys, the key library, tests and their year parts.

#include "grades/uDmNoten.h"

#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/uEditKlassInfo.h"
#include "grades/uObjects.h"
#include "platform/StdCtrls.h"
#include "platform/db/DataSetKit.h"

#include <QComboBox>
#include <QSet>

Q_DECLARE_METATYPE(std::shared_ptr<TNotengruppe>)

namespace {

// The item role of a test list that holds the test itself; the item data
// holds its NGID, as in every other list of the program.
constexpr int kArbeitRole = Qt::UserRole + 1;

void query(TADOQuery& q, const char* name, const QString& sql)
{
    q.SetName(name);
    q.SQL.SetText(sql);
}

void fillTexts(TADOQuery& query, QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    query.Close();
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        combo->addItem(query.FieldByName("Bezeichnung")->AsString());
    combo->setCurrentIndex(-1);
    query.Close();
}
}  // namespace

void TdmNoten::createGradeDataSets()
{
    setupTable(ADOKlassInfo, "ADOKlassInfo", "KlassInfo");
    ADOKlassInfo.AfterInsert = [](TDataSet* ds) {
        ds->FieldByName("Gewicht")->SetAsFloat(1.0);
        ds->FieldByName("Flags")->SetAsInteger(0);
        ds->FieldByName("Showing")->SetAsBoolean(true);
    };
    setupTable(ADONoten, "ADONoten", "Noten");
    setupTable(ADONotengruppen, "ADONotengruppen", "Notengruppen");
    // The current student's grades, as they are stored.
    query(ADOquSNoten, "ADOquSNoten", "SELECT *\r\nFROM Noten\r\nWHERE SID=:SID");
    setupTable(ADOKeys, "ADOKeys", "Schluessel", "KeyID");
    ADOKeys.AddField("KeyName", ftString, fkCalculated, KeyNameMax);
    ADOKeys.AddField("KeyLength", ftInteger, fkCalculated);
    ADOKeys.OnCalcFields = [](TDataSet* ds) {
        const QByteArray blob = ds->FieldByName("KeyInfo")->AsBytes();
        ds->FieldByName("KeyName")->SetAsString(KeyInfoName(blob));
        ds->FieldByName("KeyLength")->SetAsInteger(blob.size());
    };
    query(ADOquBez, "ADOquBez", "SELECT Distinct Bezeichnung\r\nFROM Notengruppen\r\nORDER BY Bezeichnung");
    query(ADOquNGBez, "ADOquNGBez",
          "SELECT Distinct Bezeichnung\r\nFROM Notengruppen\r\nWHERE KGID<>0\r\nORDER BY Bezeichnung");
    query(ADOquArbeiten, "ADOquArbeiten",
          "SELECT  ng.*\r\nFROM Notengruppen ng\r\nWHERE ng.KGID=:KGID AND ng.FID=:FID\r\n"
          "AND (ng.NGFlags >= 65536)\r\nORDER BY ng.Datum DESC");
    query(ADOquKlTypen, "ADOquKlTypen",
          "SELECT p.Bezeichnung, kl.Flags, kl.Gewicht\r\nFROM Params p, KlassInfo kl\r\n"
          "WHERE p.PID=kl.TypID AND kl.KID=:pKID AND kl.FID=:pFID");
    ADOquKlTypen.BeforeOpen = [this](TDataSet*) {
        ADOquKlTypen.Parameters.ParamByName("pKID")->Value = dmMain->GetAktKlasseID();
        ADOquKlTypen.Parameters.ParamByName("pFID")->Value = dmMain->GetAktFachID();
    };
    createSchnittDataSets();
}

// ---------------------------------------------------------------- key library

void TdmNoten::FillArbeitBezeichnungen(QComboBox* combo) { fillTexts(ADOquBez, combo); }
void TdmNoten::FillNGBezeichnungen(QComboBox* combo) { fillTexts(ADOquNGBez, combo); }

void TdmNoten::FillSchluessel(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    const bool wasOpen = ADOKeys.Active();
    if (!wasOpen)
        ADOKeys.Open();
    for (ADOKeys.First(); !ADOKeys.Eof(); ADOKeys.Next())
        combo->addItem(ADOKeys.FieldByName("KeyName")->AsString(), ADOKeys.FieldByName("KeyID")->AsInteger());
    combo->setCurrentIndex(-1);
    if (!wasOpen)
        ADOKeys.Close();
}

QByteArray TdmNoten::KeyToBlob(const TKeyParam* key) { return key ? key->ToKeyInfo() : QByteArray(); }

// The key list of a window may show ADOKeys; it stays open for it.
std::unique_ptr<TKeyParam> TdmNoten::LoadSchluessel(int KeyID)
{
    const bool wasOpen = ADOKeys.Active();
    std::unique_ptr<TKeyParam> key;
    try {
        if (!wasOpen)
            ADOKeys.Open();
        if (ADOKeys.Locate("KeyID", KeyID))
            key = TKeyParam::CreateFromKeyInfo(ADOKeys.FieldByName("KeyInfo")->AsBytes(), KeyID);
    } catch (const std::exception&) {
        key.reset();
    }
    if (!wasOpen)
        ADOKeys.Close();
    return key;
}

// Deliberately: a failed write is not swallowed, so what was edited in the
// key editor is not lost without a word; the caller's error box says why.
bool TdmNoten::SaveSchluessel(TKeyParam& key)
{
    const bool wasOpen = ADOKeys.Active();
    if (!wasOpen)
        ADOKeys.Open();
    bool saved = true;
    if (key.KeyID > 0) {
        saved = ADOKeys.Locate("KeyID", key.KeyID);
        if (saved) {
            ADOKeys.Edit();
            ADOKeys.FieldByName("KeyInfo")->SetAsBytes(KeyToBlob(&key));
            ADOKeys.Post();
        }
    } else {
        ADOKeys.Append();
        ADOKeys.FieldByName("KeyInfo")->SetAsBytes(KeyToBlob(&key));
        ADOKeys.Post();
        key.KeyID = ADOKeys.FieldByName("KeyID")->AsInteger();
    }
    if (!wasOpen)
        ADOKeys.Close();
    return saved;
}

int TdmNoten::SchluesselVerwendet(int KeyID)
{
    return dmMain->FirstValue(" SELECT count(*) FROM Notengruppen WHERE KeyID=" + IntToStr(KeyID) + " ", 0).toInt();
}

// Deliberately: a failure is not swallowed; the key stays with the tests that
// use it, and the user sees why instead of a list that still shows it.
void TdmNoten::DeleteSchluessel(int KeyID)
{
    TADOTransaction t(dmMain->ADOConn);
    dmMain->ADOConn.Execute(" UPDATE Notengruppen SET KeyID=0 WHERE KeyID=" + IntToStr(KeyID) + " ");
    dmMain->ADOConn.Execute(" DELETE From Schluessel WHERE KeyID=" + IntToStr(KeyID) + " ");
    t.Commit();
    if (ADOKeys.Active())
        ADOKeys.Refresh();
}

// ---------------------------------------------------------------- tests

std::shared_ptr<TNotengruppe> TdmNoten::LoadNotengruppe(int NGID)
{
    try {
        ADONotengruppen.Close();
        ADONotengruppen.Open();
        if (!ADONotengruppen.Locate("NGID", NGID))
            return nullptr;
        auto gruppe = std::make_shared<TNotengruppe>();
        gruppe->LoadFromDataSet(ADONotengruppen);
        return gruppe;
    } catch (const std::exception&) {
        return nullptr;
    }
}

TdmNoten::TNotenBilder TdmNoten::NotenBilder(TDataSet& noten)
{
    TNotenBilder bilder;
    const TNotenSpalten spalten(noten);
    for (noten.First(); !noten.Eof(); noten.Next()) {
        TNote note;
        note.LoadFromDataSet(noten, spalten);
        bilder[note.NID] = note.Gelesen();
    }
    return bilder;
}

// Deliberately: the test goes only as the teacher saw it. Another copy of
// the program on the same file may have changed the test or given, changed
// or deleted a grade of it after this copy read them; then nothing is
// deleted and the user is told. The write transaction holds the file from
// the compare to the deletes.
void TdmNoten::DeleteArbeit(const TNotengruppe& arbeit, const TNotenBilder& noten)
{
    const int NGID = arbeit.NGID;
    {
        TADOTransaction t(dmMain->ADOConn);
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(" SELECT * FROM Notengruppen WHERE NGID=:NGID ");
        q.Parameters.ParamByName("NGID")->Value = NGID;
        q.Open();
        if (q.IsEmpty() || !arbeit.Gelesen() || !arbeit.Gelesen()->Matches(q))
            throw ERowChanged();
        q.Close();
        q.SQL.SetText(" SELECT * FROM Noten WHERE NGID=:NGID ");
        q.Parameters.ParamByName("NGID")->Value = NGID;
        q.Open();
        if (!sameRows(q, "NID", noten))
            throw ERowChanged();
        q.Close();
        dmMain->ADOConn.Execute(" DELETE FROM Noten WHERE NGID=" + IntToStr(NGID) + "  ");
        dmMain->ADOConn.Execute(" DELETE FROM Notengruppen WHERE NGID=" + IntToStr(NGID) + "  ");
        t.Commit();
    }
    ADONoten.Close();
    ADONoten.Open();
    ADONotengruppen.Close();
    ADONotengruppen.Open();
}

void TdmNoten::LoadArbeiten(QComboBox* combo)
{
    if (!combo)
        return;
    const int selected = ComboObject(combo, combo->currentIndex());
    // Grades may still hold the tests listed so far; they keep them alive.
    combo->clear();
    // Deliberately: a user who may not read the grades of the class in the
    // subject is offered none of its tests.
    if (!dmMain->CanRead())
        return;
    ADOquArbeiten.Close();
    ADOquArbeiten.Parameters.ParamByName("KGID")->Value = dmMain->GetAktKlGrID();
    ADOquArbeiten.Parameters.ParamByName("FID")->Value = dmMain->GetAktFachID();
    ADOquArbeiten.Open();
    for (ADOquArbeiten.First(); !ADOquArbeiten.Eof(); ADOquArbeiten.Next()) {
        auto arbeit = std::make_shared<TNotengruppe>();
        arbeit->LoadFromDataSet(ADOquArbeiten);
        combo->addItem(arbeit->Bezeichnung, arbeit->NGID);
        combo->setItemData(combo->count() - 1, QVariant::fromValue(arbeit), kArbeitRole);
    }
    ADOquArbeiten.Close();
    combo->setCurrentIndex(selected > 0 ? combo->findData(selected) : -1);
}

std::shared_ptr<TNotengruppe> TdmNoten::GetArbeit(const QComboBox* combo, int index)
{
    if (!combo || index < 0 || index >= combo->count())
        return nullptr;
    return combo->itemData(index, kArbeitRole).value<std::shared_ptr<TNotengruppe>>();
}

// ---------------------------------------------------------------- grade types of a class

int TdmNoten::SaveKlassInfo(int KIID, int KID, int FID, int TypID, int Flags, double Gewicht, bool Showing)
{
    try {
        if (!ADOKlassInfo.Active())
            ADOKlassInfo.Open();
        if (KIID > 0 && ADOKlassInfo.Locate("KIID", KIID))
            ADOKlassInfo.Edit();
        else
            ADOKlassInfo.Append();
        ADOKlassInfo.FieldByName("KID")->SetAsInteger(KID);
        ADOKlassInfo.FieldByName("FID")->SetAsInteger(FID);
        ADOKlassInfo.FieldByName("TypID")->SetAsInteger(TypID);
        ADOKlassInfo.FieldByName("Flags")->SetAsInteger(Flags);
        ADOKlassInfo.FieldByName("Gewicht")->SetAsFloat(Gewicht);
        ADOKlassInfo.FieldByName("Showing")->SetAsBoolean(Showing);
        ADOKlassInfo.Post();
        return ADOKlassInfo.FieldByName("KIID")->AsInteger();
    } catch (const std::exception&) {
        if (ADOKlassInfo.IsEditing())
            ADOKlassInfo.Cancel();
        return KIID;
    }
}

double TdmNoten::GetTypGewicht(int KID, int FID, int TypID)
{
    try {
        if (!ADOKlassInfo.Active())
            ADOKlassInfo.Open();
        if (ADOKlassInfo.Locate("KID;FID;TypID;Flags", QVariantList{KID, FID, TypID, 0}))
            return ADOKlassInfo.FieldByName("Gewicht")->AsFloat();
    } catch (const std::exception&) {
        // No weight of its own: the type counts once.
    }
    return 1.0;
}

std::unique_ptr<TKlassInfo> TdmNoten::EditKlassInfo(int KIID, int TypID)
{
    if (!ADOKlassInfo.Active())
        ADOKlassInfo.Open();
    auto info = std::make_unique<TKlassInfo>();
    if (KIID >= 0) {
        if (!ADOKlassInfo.Locate("KIID", KIID))
            return nullptr;
        info->LoadFromDataSet(ADOKlassInfo);
        return info;
    }
    ADOKlassInfo.Append();
    ADOKlassInfo.FieldByName("KID")->SetAsInteger(dmMain->GetAktKlGrID());
    ADOKlassInfo.FieldByName("FID")->SetAsInteger(dmMain->GetAktFachID());
    ADOKlassInfo.FieldByName("TypID")->SetAsInteger(TypID);
    ADOKlassInfo.FieldByName("Flags")->SetAsInteger(kifSpalte);
    TFrmEditKlassInfo dialog;
    dialog.Prepare(-1, dmMain->GetAktKlGrID(), dmMain->GetAktFachID(), TypID);
    if (dialog.ShowModal() != mrOk) {
        if (ADOKlassInfo.IsEditing())
            ADOKlassInfo.Cancel();
        return nullptr;
    }
    info->LoadFromDataSet(ADOKlassInfo);
    return info;
}

namespace {

// Whether the open rows of a column's grades, read by the grade page's own
// query, are what the page shows in the column: each shown grade still
// stored as read, and no other that the page would show in an empty cell.
// The page leaves out a grade outside the range of the class's grades and a
// second grade of a student whose cell holds one already; those the user
// never saw either way.
bool columnAsShown(TDataSet& stored, const TdmNoten::TNotenBilder& shown)
{
    const bool reformiert = dmMain->IsReformiert();
    const TNotenSpalten spalten(stored);
    QSet<int> studentsShown;
    size_t found = 0;
    for (stored.First(); !stored.Eof(); stored.Next()) {
        const auto row = shown.find(spalten[TNotenSpalten::NID]->AsInteger());
        if (row == shown.end())
            continue;
        if (!row->second.Matches(stored))
            return false;
        studentsShown.insert(spalten[TNotenSpalten::SID]->AsInteger());
        ++found;
    }
    if (found != shown.size())
        return false;
    for (stored.First(); !stored.Eof(); stored.Next()) {
        TNote note;
        note.LoadFromDataSet(stored, spalten);
        if (!shown.contains(note.NID) && !studentsShown.contains(note.SID) &&
            TNote::IsValidOrEmpty(note, reformiert, Maxnote))
            return false;
    }
    return true;
}

}  // namespace

// Deliberately: the column goes only as the teacher saw it. Another copy of
// the program on the same file may have entered, changed or deleted a grade
// of it after the page read them; then nothing is deleted and the user is
// told. The grades compared are those the page reads for the column (its
// students, the year on screen); the write transaction holds the file from
// the compare to the writes.
void TdmNoten::DeleteKlassInfo(const TKlassInfo& spalte, int JID, const TNotenBilder& shown)
{
    const int KIID = spalte.KIID;
    {
        TADOTransaction t(dmMain->ADOConn);
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(NotenListeSql(spalte.KID, spalte.FID, JID, false) + " AND ng.STypID=" + IntToStr(KIID) +
                      " AND ng.TypID=" + IntToStr(spalte.TypID) + " ");
        q.Open();
        if (!columnAsShown(q, shown))
            throw ERowChanged();
        q.Close();
        dmMain->ADOConn.Execute(
            " UPDATE Noten SET Deleted=1 WHERE NGID IN  (SELECT NGID FROM Notengruppen WHERE STypID=" + IntToStr(KIID) +
            ") ");
        dmMain->ADOConn.Execute(" DELETE FROM KlassInfo WHERE KIID=" + IntToStr(KIID));
        t.Commit();
    }
    if (ADOKlassInfo.Active())
        ADOKlassInfo.Refresh();
}

// ---------------------------------------------------------------- year parts

int TdmNoten::GetHJRecord(TDateTime date)
{
    try {
        return dmMain
            ->FirstValue(" SELECT JSub FROM JSub WHERE JID=" + IntToStr(dmMain->GetAktJahrID()) +
                             " AND DBis>=" + DateToSQL(date) + " ORDER BY DBis ",
                         0)
            .toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

double TdmNoten::GetHJGewicht(int JSub)
{
    try {
        if (dmMain->ADOJSub.Active() && !dmMain->ADOJSub.IsEmpty() &&
            dmMain->ADOJSub.FieldByName("JSub")->AsInteger() == JSub)
            return dmMain->ADOJSub.FieldByName("Gewicht")->AsFloat();
        return dmMain
            ->FirstValue(" SELECT Gewicht FROM JSub WHERE JID=" + IntToStr(dmMain->GetAktJahrID()) +
                             " AND JSub=" + IntToStr(JSub) + " ",
                         1.0)
            .toDouble();
    } catch (const std::exception&) {
        return 1.0;
    }
}
