// Averages as the grade book's data module answers for them: the class average of a
// test with its cache, one student's grade list for the printed lists with
// its weighted values, the averages table of a subject, and grades read back
// by their own key.

#include "grades/uDmNoten.h"

#include "core/uUtils.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "grades/uSchnitt.h"
#include "school/uDmSchule.h"

#include <utility>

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

}  // namespace

void TdmNoten::createSchnittDataSets()
{
    ADOquKlSchnitt.SetName("ADOquKlSchnitt");
    ADOquKlSchnitt.SQL.SetText(" SELECT Wert, Flags FROM Noten WHERE NGID=:NGID AND Deleted=0 ");

    ADOquKlSchnitte.SetName("ADOquKlSchnitte");
    // The grades of every test of the class-or-group and year of test NGID.
    ADOquKlSchnitte.SQL.SetText(
        " SELECT n.NGID, n.Wert, n.Flags FROM Noten n, Notengruppen g, Notengruppen t "
        "WHERE t.NGID=:NGID AND t.KGID>0 AND g.KGID=t.KGID AND g.JID=t.JID "
        "AND n.NGID=g.NGID AND n.Deleted=0 ");

    ADOquNoteByNID.SetName("ADOquNoteByNID");
    ADOquNoteByNID.SQL.SetText(" SELECT * FROM Noten n, Notengruppen ng WHERE n.NID=:NID AND n.NGID=ng.NGID ");

    // Deliberately: the list holds every test type of the class, not one
    // subject's and type's, since the grade list looks the types of all its
    // rows up in it at once.
    ADOquKlInfoList.SetName("ADOquKlInfoList");
    ADOquKlInfoList.SQL.SetText("SELECT *\r\nFROM KlassInfo\r\nWHERE KID=0");

    ADOquNList.SetName("ADOquNList");
    ADOquNList.SQL.SetText(
        "SELECT n.*, g.*, p.Sort, p.Bezeichnung AS Fach\r\n"
        "FROM Noten n, Notengruppen g, Params p\r\n"
        "WHERE n.SID=:SID AND n.NGID=g.NGID AND g.FID=p.PID AND n.Deleted=0\r\n"
        "AND g.JID=0\r\n \r\n ORDER BY p.Sort, g.Datum ");
    ADOquNList.AddField("EffWert", ftFloat, fkCalculated);
    ADOquNList.AddField("KlSchnitt", ftString, fkCalculated, 20);
    ADOquNList.AddField("GewTyp", ftFloat, fkCalculated);
    ADOquNList.AddField("EffGewicht", ftFloat, fkCalculated);
    ADOquNList.AddField("EffBezeichnung", ftString, fkCalculated, 50);
    // The weight and title of the row's assigned column (STypID = KIID).
    ADOquNList.AddField("GewSTyp", ftFloat, fkCalculated);
    ADOquNList.AddField("BezSTyp", ftString, fkCalculated, 50);
    nList_ = std::make_shared<TNListStand>();
    dsquNList.SetDataSet(&ADOquNList);
    ADOquNList.BeforeOpen = [this](TDataSet*) { ADOquNListBeforeOpen(); };
    ADOquNList.OnCalcFields = [this](TDataSet*) { ADOquNListCalcFields(); };
    nurLesbareFaecher(ADOquNList, "FID");
}

// ---------------------------------------------------------------- class average of a test

// Deliberately: the cache is not emptied whenever the grade list opens but
// whenever the data or the tendency settings change since it was filled, so
// that every student's list of a printed class reuses the averages and none
// is ever older than what is stored.
void TdmNoten::checkKlSchnittCache(const TADOConnection::TDataVersion& daten)
{
    const TNotenOptionen optionen = AktNotenOptionen();
    const TKlSchnittStand stand{daten, optionen.cTendenz, optionen.SkalaInvers};
    if (stand == klSchnittStand_)
        return;
    klSchnittCache_.clear();
    klSchnittStand_ = stand;
}

namespace {

// The class average of rows of Wert and Flags, as text.
struct TSumme {
    double sum = 0;
    int count = 0;
    void add(int flags, double wert, const TNotenOptionen& optionen)
    {
        if (flags & nfLeer)
            return;
        sum += ApplyTendenz(flags, wert, optionen);
        ++count;
    }
    QString text() const { return count > 0 ? FloatToStrX(sum / count) : QString(); }
};

}  // namespace

QString TdmNoten::GetKlassenSchnitt(int NGID)
{
    checkKlSchnittCache(dmMain->ADOConn.DataVersion());
    return klassenSchnitt(NGID);
}

QString TdmNoten::klassenSchnitt(int NGID)
{
    if (const auto hit = klSchnittCache_.constFind(NGID); hit != klSchnittCache_.cend())
        return *hit;
    if (NGID <= 0)
        return QString();
    fillKlassenSchnitte(NGID);
    if (const auto hit = klSchnittCache_.constFind(NGID); hit != klSchnittCache_.cend())
        return *hit;
    TSumme summe;
    try {
        ADOquKlSchnitt.Close();
        ADOquKlSchnitt.Parameters.ParamByName("NGID")->Value = NGID;
        ADOquKlSchnitt.Open();
        TField* wert = ADOquKlSchnitt.FieldByName("Wert");
        TField* flags = ADOquKlSchnitt.FieldByName("Flags");
        const TNotenOptionen optionen = AktNotenOptionen();
        for (; !ADOquKlSchnitt.Eof(); ADOquKlSchnitt.Next())
            summe.add(flags->AsInteger(), wert->AsFloat(), optionen);
        ADOquKlSchnitt.Close();
    } catch (const std::exception&) {
        ADOquKlSchnitt.Close();
        return QString();
    }
    klSchnittCache_.insert(NGID, summe.text());
    return summe.text();
}

// The averages of all tests of a class-or-group in a year at once, as the
// grade lists and pages want them one after the other; nothing for a test
// that belongs to no class-or-group.
void TdmNoten::fillKlassenSchnitte(int NGID)
{
    QHash<int, TSumme> summen;
    try {
        ADOquKlSchnitte.Close();
        ADOquKlSchnitte.Parameters.ParamByName("NGID")->Value = NGID;
        ADOquKlSchnitte.Open();
        TField* ngid = ADOquKlSchnitte.FieldByName("NGID");
        TField* wert = ADOquKlSchnitte.FieldByName("Wert");
        TField* flags = ADOquKlSchnitte.FieldByName("Flags");
        const TNotenOptionen optionen = AktNotenOptionen();
        for (; !ADOquKlSchnitte.Eof(); ADOquKlSchnitte.Next())
            summen[ngid->AsInteger()].add(flags->AsInteger(), wert->AsFloat(), optionen);
        ADOquKlSchnitte.Close();
    } catch (const std::exception&) {
        ADOquKlSchnitte.Close();
        return;
    }
    for (auto it = summen.cbegin(); it != summen.cend(); ++it)
        klSchnittCache_.insert(it.key(), it.value().text());
}

// ---------------------------------------------------------------- grade list

void TdmNoten::SetNListModus(int modus)
{
    NListModus = modus;
    // The high half says which students the printed lists go through.
    constexpr int kHigh = ~0xFFFF;
    dmSchule->SetSListModus((dmSchule->GetSListModus() & ~kHigh) | (modus & kHigh));
    if (!ADOquNList.Active())
        return;
    try {
        ADOquNList.Close();
        ADOquNList.Open();
    } catch (const std::exception&) {
        // The list stays closed; the printed list is then empty.
    }
}

// What the grade list's rows read: its fields, found once, and the test
// types of the class. Field objects stay with their dataset across openings.
struct TdmNoten::TNListStand {
    struct Typ {
        double Gewicht = 1.0;
        int Flags = 0;
    };
    struct Spalte {
        double Gewicht = 0;
        QString Bezeichnung;
    };
    QHash<std::pair<int, int>, Typ> typen;  // (FID, TypID) of the type's own row
    QHash<int, Spalte> spalten;             // by KIID
    // The class the list opened for, and the class and data the types were
    // read for: the lists of one class's students read them once while
    // nothing is stored.
    int KID = 0;
    bool geprueft = false;  // the caches were checked since the list opened
    struct TTypenStand {
        int KID = -1;
        TADOConnection::TDataVersion daten;
        bool operator==(const TTypenStand&) const = default;
    } typenStand;

    TField *Flags = nullptr, *Wert = nullptr, *KGID = nullptr, *NGID = nullptr, *FID = nullptr, *TypID = nullptr,
           *STypID = nullptr, *Gewicht = nullptr, *Bezeichnung = nullptr, *JSubID = nullptr;
    TField *EffWert = nullptr, *KlSchnitt = nullptr, *GewTyp = nullptr, *EffGewicht = nullptr,
           *EffBezeichnung = nullptr, *GewSTyp = nullptr, *BezSTyp = nullptr;

    void findFields(TDataSet& ds)
    {
        if (Flags)
            return;
        Flags = ds.FieldByName("Flags");
        Wert = ds.FieldByName("Wert");
        KGID = ds.FieldByName("KGID");
        NGID = NGIDField(ds);
        FID = ds.FieldByName("FID");
        TypID = ds.FieldByName("TypID");
        STypID = ds.FieldByName("STypID");
        Gewicht = ds.FieldByName("Gewicht");
        Bezeichnung = ds.FieldByName("Bezeichnung");
        JSubID = ds.FieldByName("JSubID");
        EffWert = ds.FieldByName("EffWert");
        KlSchnitt = ds.FieldByName("KlSchnitt");
        GewTyp = ds.FieldByName("GewTyp");
        EffGewicht = ds.FieldByName("EffGewicht");
        EffBezeichnung = ds.FieldByName("EffBezeichnung");
        GewSTyp = ds.FieldByName("GewSTyp");
        BezSTyp = ds.FieldByName("BezSTyp");
    }

    // A type without a row of its own counts once.
    void readTypes(TDataSet& list)
    {
        typen.clear();
        spalten.clear();
        TField* kiid = list.FieldByName("KIID");
        TField* fid = list.FieldByName("FID");
        TField* typID = list.FieldByName("TypID");
        TField* flags = list.FieldByName("Flags");
        TField* gewicht = list.FieldByName("Gewicht");
        TField* bezeichnung = list.FieldByName("Bezeichnung");
        for (list.First(); !list.Eof(); list.Next()) {
            spalten.insert(kiid->AsInteger(), {gewicht->AsFloat(), bezeichnung->AsString()});
            const std::pair<int, int> key{fid->AsInteger(), typID->AsInteger()};
            if (flags->AsInteger() == 0 && !typen.contains(key))
                typen.insert(key, {gewicht->AsFloat(), 0});
        }
    }
    Typ typ(int fid, int typID) const { return typen.value({fid, typID}); }
};

void TdmNoten::ADOquNListBeforeOpen()
{
    setLine(ADOquNList, nlJahr, "AND g.JID=" + IntToStr(dmMain->GetAktJahrID()));
    setLine(ADOquNList, nlFach,
            (NListModus & nlmNurFach) ? "  AND g.FID=" + IntToStr(dmMain->GetAktFachID()) : QStringLiteral(" "));
    setLine(ADOquNList, nlOrder,
            (NListModus & nlmNachDatum) ? QStringLiteral(" ORDER BY g.Datum, p.Sort ")
                                        : QStringLiteral(" ORDER BY p.Sort, g.Datum "));
    nList_->KID = dmMain->GetAktKlGrID();
    nList_->geprueft = false;
}

// The class averages and the class's test types are checked once an opening,
// when the first row asks for them: by then the list's reading has seen a
// change by another copy of the program too.
void TdmNoten::checkNListStand()
{
    TNListStand& f = *nList_;
    if (f.geprueft)
        return;
    const TADOConnection::TDataVersion daten = dmMain->ADOConn.DataVersion();
    checkKlSchnittCache(daten);
    readKlassTypen(daten);
    f.geprueft = true;
}

void TdmNoten::readKlassTypen(const TADOConnection::TDataVersion& daten)
{
    TNListStand& f = *nList_;
    const TNListStand::TTypenStand stand{f.KID, daten};
    if (stand == f.typenStand)
        return;
    ADOquKlInfoList.Close();
    setLine(ADOquKlInfoList, kiKlasse, "WHERE KID=" + IntToStr(f.KID));
    ADOquKlInfoList.Open();
    f.readTypes(ADOquKlInfoList);
    ADOquKlInfoList.Close();
    f.typenStand = stand;
}

void TdmNoten::ADOquNListCalcFields()
{
    TNListStand& f = *nList_;
    f.findFields(ADOquNList);
    checkNListStand();
    const int flags = f.Flags->AsInteger();
    f.EffWert->SetAsFloat(ApplyTendenz(flags, f.Wert->AsFloat()));
    if (f.KGID->AsInteger() > 0 && f.NGID) {
        try {
            f.KlSchnitt->SetAsString(klassenSchnitt(f.NGID->AsInteger()));
        } catch (const std::exception&) {
            // Without a class average the row still lists the grade.
        }
    }
    f.GewTyp->SetAsFloat(f.typ(f.FID->AsInteger(), f.TypID->AsInteger()).Gewicht);
    const double gewicht = f.Gewicht->AsFloat();
    double effGewicht = gewicht;
    QString bezeichnung = f.Bezeichnung->AsString();
    if (const int styp = f.STypID->AsInteger(); styp > 0) {
        if (const auto spalte = f.spalten.constFind(styp); spalte != f.spalten.cend()) {
            f.GewSTyp->SetAsFloat(spalte->Gewicht);
            f.BezSTyp->SetAsString(spalte->Bezeichnung);
            if (spalte->Gewicht >= kMinGewicht)
                effGewicht = gewicht * spalte->Gewicht;
        }
        bezeichnung = f.BezSTyp->AsString();
    }
    f.EffGewicht->SetAsFloat(effGewicht);
    f.EffBezeichnung->SetAsString(bezeichnung);
}

// ---------------------------------------------------------------- averages table

void TdmNoten::AddToSchnitt(TSchnitt& schnitt)
{
    if (!ADOquNList.Active() || ADOquNList.IsEmpty())
        return;
    TNListStand& f = *nList_;
    f.findFields(ADOquNList);
    const int JSubID = f.JSubID->AsInteger();
    const int TypID = f.TypID->AsInteger();
    if (TypID == TypGesamtnote) {
        schnitt.SetGesamtnote(JSubID, f.Wert->AsFloat());
        return;
    }
    if (f.Flags->AsInteger() & nfLeer)
        return;
    checkNListStand();
    schnitt.AddNote(JSubID, TypID, f.EffWert->AsFloat(), f.EffGewicht->AsFloat(),
                    f.typ(f.FID->AsInteger(), TypID).Flags, f.GewTyp->AsFloat());
}

// Reads the rows in place: the list's cursor, which a report may show, stays.
void TdmNoten::FillSchnitt(TSchnitt& schnitt)
{
    if (!ADOquNList.Active() || ADOquNList.IsEditing())
        return;
    TNListStand& f = *nList_;
    f.findFields(ADOquNList);
    for (int row = 1, n = ADOquNList.RecordCount(); row <= n; ++row) {
        TRecordView view(&ADOquNList, row);
        if (f.FID->AsInteger() == schnitt.ID)
            AddToSchnitt(schnitt);
    }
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

std::unique_ptr<TNote> TdmNoten::LoadNoteByNID(int NID)
{
    auto note = std::make_unique<TNote>();
    if (!loadByNID(ADOquNoteByNID, NID, *note))
        return nullptr;
    return note;
}

// Deliberately: the grade is read back by its own key, not as the first of
// its student's grades, which would bind it to another grade; a grade that
// is not stored answers false, so its cell can let it go.
bool TdmNoten::LoadSchuelerNoten(TNote* note) { return note && loadByNID(ADOquNoteByNID, note->NID, *note); }
