// Averages as the main data module answers for them: the class average of a
// test with its cache, one student's grade list for the printed lists with
// its weighted values, the averages table of a subject, and grades read back
// by their own key.

#include "core/uDmMain.h"

#include "core/uUtils.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "grades/uSchnitt.h"

#include <tuple>

namespace {

// The lines of the grade list that are set before every opening.
enum TNListZeile { nlJahr = 3, nlFach = 4, nlOrder = 5 };
// The line of the class's test types set before it opens.
enum TKlInfoZeile { kiKlasse = 2 };

// The weight of a class test type below which it does not count.
constexpr double kMinGewicht = 0.00001;

void setLine(TADOQuery& q, int index, const QString& text)
{
    if (q.SQL.Strings(index) != text)
        q.SQL.SetStrings(index, text);
}

// A joined result names the group's key after its table's alias.
TField* ngidField(TDataSet& ds)
{
    for (const char* name : {"NGID", "g.NGID", "ng.NGID", "n.NGID"})
        if (TField* f = ds.FindField(name))
            return f;
    return nullptr;
}

}  // namespace

void TdmMain::createSchnittDataSets()
{
    ADOquKlSchnitt.SetName("ADOquKlSchnitt");
    ADOquKlSchnitt.SQL.SetText(" SELECT Wert, Flags FROM Noten WHERE NGID=:NGID AND Deleted=0 ");

    ADOquNoteByNID.SetName("ADOquNoteByNID");
    ADOquNoteByNID.SQL.SetText(" SELECT * FROM Noten n, Notengruppen ng WHERE n.NID=:NID AND n.NGID=ng.NGID ");

    // Deliberately: the list holds every test type of the class, not one
    // subject's and type's, since the grade list looks the types of all its
    // rows up in it at once.
    ADOquKlInfoList.SetName("ADOquKlInfoList");
    ADOquKlInfoList.SQL.SetText("SELECT *\r\nFROM KlassInfo\r\nWHERE KID=0");

    ADOquNList.SetName("ADOquNList");
    ADOquNList.SQL.SetText("SELECT n.*, g.*, p.Sort, p.Bezeichnung AS Fach\r\n"
                           "FROM Noten n, Notengruppen g, Params p\r\n"
                           "WHERE n.SID=:SID AND n.NGID=g.NGID AND g.FID=p.PID AND n.Deleted=0\r\n"
                           "AND g.JID=0\r\n \r\n ORDER BY p.Sort, g.Datum ");
    ADOquNList.AddField("EffWert", ftFloat, fkCalculated);
    ADOquNList.AddField("KlSchnitt", ftString, fkCalculated, 20);
    ADOquNList.AddField("GewTyp", ftFloat, fkCalculated);
    ADOquNList.AddField("EffGewicht", ftFloat, fkCalculated);
    ADOquNList.AddField("EffBezeichnung", ftString, fkCalculated, 50);
    for (auto [name, type, result] : {std::tuple{"GewSTyp", ftFloat, "Gewicht"},
                                      std::tuple{"BezSTyp", ftString, "Bezeichnung"}}) {
        TField* f = ADOquNList.AddField(name, type, fkLookup, type == ftString ? 50 : 0);
        f->LookupDataSet = &ADOquKlInfoList;
        f->KeyFields = "STypID";
        f->LookupKeyFields = "KIID";
        f->LookupResultField = result;
    }
    dsquNList.SetDataSet(&ADOquNList);
    ADOquNList.BeforeOpen = [this](TDataSet*) { ADOquNListBeforeOpen(); };
    ADOquNList.AfterClose = [this](TDataSet*) { ADOquKlInfoList.Close(); };
    ADOquNList.OnCalcFields = [this](TDataSet*) { ADOquNListCalcFields(); };
}

// ---------------------------------------------------------------- class average of a test

QString TdmMain::GetKlassenSchnitt(int NGID)
{
    if (const auto hit = klSchnittCache_.constFind(NGID); hit != klSchnittCache_.cend())
        return *hit;
    if (NGID <= 0)
        return QString();
    QString text;
    try {
        ADOquKlSchnitt.Close();
        ADOquKlSchnitt.Parameters.ParamByName("NGID")->Value = NGID;
        ADOquKlSchnitt.Open();
        TField* wert = ADOquKlSchnitt.FieldByName("Wert");
        TField* flags = ADOquKlSchnitt.FieldByName("Flags");
        const TNotenOptionen optionen = AktNotenOptionen();
        double sum = 0;
        int count = 0;
        for (; !ADOquKlSchnitt.Eof(); ADOquKlSchnitt.Next()) {
            const int f = flags->AsInteger();
            if (f & nfLeer)
                continue;
            sum += ApplyTendenz(f, wert->AsFloat(), optionen);
            ++count;
        }
        ADOquKlSchnitt.Close();
        if (count > 0)
            text = FloatToStrX(sum / count);
    } catch (const std::exception&) {
        ADOquKlSchnitt.Close();
        return QString();
    }
    klSchnittCache_.insert(NGID, text);
    return text;
}

// ---------------------------------------------------------------- grade list

void TdmMain::SetNListModus(int modus)
{
    NListModus = modus;
    // The high half says which students the printed lists go through.
    constexpr int kHigh = ~0xFFFF;
    SetSListModus((GetSListModus() & ~kHigh) | (modus & kHigh));
    if (!ADOquNList.Active())
        return;
    try {
        ADOquNList.Close();
        ADOquNList.Open();
    } catch (const std::exception&) {
        // The list stays closed; the printed list is then empty.
    }
}

void TdmMain::ADOquNListBeforeOpen()
{
    setLine(ADOquNList, nlJahr, "AND g.JID=" + IntToStr(GetAktJahrID()));
    setLine(ADOquNList, nlFach,
            (NListModus & nlmNurFach) ? "  AND g.FID=" + IntToStr(GetAktFachID()) : QStringLiteral(" "));
    setLine(ADOquNList, nlOrder,
            (NListModus & nlmNachDatum) ? QStringLiteral(" ORDER BY g.Datum, p.Sort ")
                                        : QStringLiteral(" ORDER BY p.Sort, g.Datum "));
    klSchnittCache_.clear();
    ADOquKlInfoList.Close();
    setLine(ADOquKlInfoList, kiKlasse, "WHERE KID=" + IntToStr(GetAktKlGrID()));
    ADOquKlInfoList.Open();
}

void TdmMain::ADOquNListCalcFields()
{
    TDataSet& ds = ADOquNList;
    const int flags = ds.FieldByName("Flags")->AsInteger();
    ds.FieldByName("EffWert")->SetAsFloat(ApplyTendenz(flags, ds.FieldByName("Wert")->AsFloat()));
    if (ds.FieldByName("KGID")->AsInteger() > 0) {
        try {
            if (TField* ngid = ngidField(ds))
                ds.FieldByName("KlSchnitt")->SetAsString(GetKlassenSchnitt(ngid->AsInteger()));
        } catch (const std::exception&) {
            // Without a class average the row still lists the grade.
        }
    }
    const int FID = ds.FieldByName("FID")->AsInteger();
    const int TypID = ds.FieldByName("TypID")->AsInteger();
    ds.FieldByName("GewTyp")->SetAsFloat(GetTypGewicht(GetAktKlGrID(), FID, TypID));
    const double gewicht = ds.FieldByName("Gewicht")->AsFloat();
    double effGewicht = gewicht;
    QString bezeichnung = ds.FieldByName("Bezeichnung")->AsString();
    if (ds.FieldByName("STypID")->AsInteger() > 0) {
        TField* gewSTyp = ds.FieldByName("GewSTyp");
        if (!gewSTyp->IsNull() && gewSTyp->AsFloat() >= kMinGewicht)
            effGewicht = gewicht * gewSTyp->AsFloat();
        bezeichnung = ds.FieldByName("BezSTyp")->AsString();
    }
    ds.FieldByName("EffGewicht")->SetAsFloat(effGewicht);
    ds.FieldByName("EffBezeichnung")->SetAsString(bezeichnung);
}

// ---------------------------------------------------------------- averages table

void TdmMain::AddToSchnitt(TSchnitt& schnitt)
{
    TDataSet& ds = ADOquNList;
    if (!ds.Active() || ds.IsEmpty())
        return;
    const int JSubID = ds.FieldByName("JSubID")->AsInteger();
    const int TypID = ds.FieldByName("TypID")->AsInteger();
    if (TypID == TypGesamtnote) {
        schnitt.SetGesamtnote(JSubID, ds.FieldByName("Wert")->AsFloat());
        return;
    }
    if (ds.FieldByName("Flags")->AsInteger() & nfLeer)
        return;
    const QVariant typFlags = ADOquKlInfoList.Lookup(
        "FID;TypID;Flags", QVariantList{ds.FieldByName("FID")->AsInteger(), TypID, 0}, "Flags");
    schnitt.AddNote(JSubID, TypID, ds.FieldByName("EffWert")->AsFloat(), ds.FieldByName("EffGewicht")->AsFloat(),
                    typFlags.toInt(), ds.FieldByName("GewTyp")->AsFloat());
}

void TdmMain::FillSchnitt(TSchnitt& schnitt)
{
    if (!ADOquNList.Active())
        return;
    const TBookmark position = ADOquNList.GetBookmark();
    ADOquNList.DisableControls();
    TField* fach = ADOquNList.FieldByName("FID");
    for (ADOquNList.First(); !ADOquNList.Eof(); ADOquNList.Next())
        if (fach->AsInteger() == schnitt.ID)
            AddToSchnitt(schnitt);
    if (ADOquNList.BookmarkValid(position))
        ADOquNList.GotoBookmark(position);
    ADOquNList.EnableControls();
}

// ---------------------------------------------------------------- grades read back

namespace {

// Loads the stored grade NID with its group into note; false when it is not stored.
bool loadByNID(TADOQuery& q, int NID, TNote& note)
{
    if (NID <= 0)
        return false;
    bool loaded = false;
    try {
        q.Close();
        q.Parameters.ParamByName("NID")->Value = NID;
        q.Open();
        loaded = !q.IsEmpty() && note.LoadWithGruppe(q);
    } catch (const std::exception&) {
        loaded = false;
    }
    q.Close();
    return loaded;
}

}  // namespace

std::unique_ptr<TNote> TdmMain::LoadNoteByNID(int NID)
{
    auto note = std::make_unique<TNote>();
    if (!loadByNID(ADOquNoteByNID, NID, *note))
        return nullptr;
    return note;
}

// Deliberately: the grade is read back by its own key, not as the first of
// its student's grades, which would bind it to another grade; a grade that
// is not stored answers false, so its cell can let it go.
bool TdmMain::LoadSchuelerNoten(TNote* note)
{
    return note && loadByNID(ADOquNoteByNID, note->NID, *note);
}
