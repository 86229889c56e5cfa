// The data of the student list reports: the students of the current
// class-or-group with the details the mode word asks for in one line per
// student, their classes of the current year and their absence sums.

#include "school/uDmSchule.h"

namespace {

// Line by line; lines kSListSchueler and kSListOrder are rewritten.
const QString kSList[] = {"SELECT s.*, g.KID", "FROM Schueler s, Gruppen g",
                          "WHERE s.SID=g.SID  AND g.KID=:KID AND (NOT s.Abgemeldet)", "  AND s.SID=1",
                          "ORDER BY s.KatNr"};
constexpr int kSListSchueler = 3;
constexpr int kSListOrder = 4;

// The current-year sums of ADOquFehlSum for the student of the list's row.
const QString kSListFehl[] = {
    "SELECT",
    "  p.Bezeichnung as Schuljahr, f.JSubID AS Halbjahr, sum(f.Stunden) AS StdSumme, sum(-f.Fehltag) AS AnzFTage,",
    "  sum(f.Entschuldigt*f.Fehltag) AS Entsch, sum((f.Entschuldigt=0)*f.Fehltag) AS Unentsch",
    "FROM",
    "  Params p, Fehl f",
    "WHERE",
    "  p.PID=f.JID AND f.SID=:SID AND",
    "  f.JID=0",
    "GROUP BY",
    "  p.Bezeichnung, f.JSubID",
    "ORDER BY p.Bezeichnung DESC"};
constexpr int kSListFehlJahr = 7;

template <size_t N>
QString sqlText(const QString (&lines)[N])
{
    return QStringList(std::begin(lines), std::end(lines)).join("\r\n");
}

// Adds text to a detail line, separated by ", " from what is there.
// Deliberately: an empty detail is left out; otherwise a student without a
// telephone number or religion prints as "Hauptstr. 1, , , ev.".
void append(QString& line, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    if (!line.trimmed().isEmpty())
        line += ", ";
    line += text;
}

}  // namespace

void TdmSchule::wireSList()
{
    ADOquSList.SetName("ADOquSList");
    ADOquSList.SQL.SetText(sqlText(kSList));
    ADOquSList.SetDataSource(&dmMain->dsKlGr);
    ADOquSList.AddField("GebMonat", ftInteger, fkCalculated);
    ADOquSList.AddField("Gesname", ftString, fkCalculated, 81);
    ADOquSList.AddField("Adresse", ftString, fkCalculated);
    ADOquSList.AddField("SListInfo", ftString, fkCalculated);
    addLookup(ADOquSList, "Religion", dmMain->ADOLookRel, "RID");
    addLookup(ADOquSList, "Muttersprache", dmMain->ADOLookMSpr, "MID");
    addLookup(ADOquSList, "Staatsb", dmMain->ADOLookLand, "LID");
    ADOquSList.BeforeOpen = [this](TDataSet*) { ADOquSListBeforeOpen(); };
    ADOquSList.AfterClose = [this](TDataSet*) { stammKlassen_.clear(); };
    ADOquSList.OnCalcFields = [this](TDataSet* ds) { ADOquSListCalcFields(*ds); };
    dsquSList.SetDataSet(&ADOquSList);

    // Deliberately: the classes of all listed students are read in one query
    // when the list opens, not by a query per student.
    ADOquStammKlasse.SetName("ADOquStammKlasse");
    ADOquStammKlasse.SQL.SetText(
        "SELECT g.SID, k.Kurz, k.Lang\r\nFROM Klassen k, Gruppen g\r\n"
        "WHERE k.KID=g.KID AND k.JID=:JID AND k.Gruppe=0\r\n"
        "  AND g.SID IN (SELECT SID FROM Gruppen WHERE KID=:KID)\r\n"
        "ORDER BY g.SID, k.Sort, k.Kurz");

    ADOquSListFehl.SetName("ADOquSListFehl");
    ADOquSListFehl.SQL.SetText(sqlText(kSListFehl));
    ADOquSListFehl.SetDataSource(&dsquSList);
    ADOquSListFehl.BeforeOpen = [this](TDataSet*) {
        ADOquSListFehl.SQL[kSListFehlJahr] = "  f.JID=" + IntToStr(dmMain->GetAktJahrID());
    };
    dsquSListFehl.SetDataSet(&ADOquSListFehl);
}

void TdmSchule::SetSListModus(int mode)
{
    SListModus = mode;
    if (ADOquSList.Active()) {
        ADOquSList.Close();
        ADOquSList.Open();
    }
}

void TdmSchule::sortSList(const QString& orderBy)
{
    const bool wasOpen = ADOquSList.Active();
    ADOquSList.Close();
    ADOquSList.SQL[kSListOrder] = orderBy;
    if (wasOpen)
        ADOquSList.Open();
}

void TdmSchule::ADOquSListBeforeOpen()
{
    ADOquSList.SQL[kSListSchueler] =
        (SListModus & slNurAktSchueler) ? " AND s.SID=" + IntToStr(dmMain->GetAktSchuelerID()) : QStringLiteral(" ");
    if (BeforeSListOpen)
        BeforeSListOpen();
    for (TDataSet* look : {&dmMain->ADOLookRel, &dmMain->ADOLookMSpr, &dmMain->ADOLookLand})
        if (!look->Active())
            look->Open();
    stammKlassen_.clear();
    if (!(SListModus & slKlasse))
        return;
    ADOquStammKlasse.Close();
    ADOquStammKlasse.Parameters.ParamByName("JID")->Value = dmMain->GetAktJahrID();
    ADOquStammKlasse.Parameters.ParamByName("KID")->Value = dmMain->GetAktKlGrID();
    ADOquStammKlasse.Open();
    // A student in two classes of the year (which the program never writes)
    // shows the first.
    for (; !ADOquStammKlasse.Eof(); ADOquStammKlasse.Next()) {
        const int sid = ADOquStammKlasse.FieldByName("SID")->AsInteger();
        if (!stammKlassen_.contains(sid))
            stammKlassen_.insert(sid, ADOquStammKlasse.FieldByName("Kurz")->AsString());
    }
    ADOquStammKlasse.Close();
}

void TdmSchule::ADOquSListCalcFields(TDataSet& ds)
{
    auto text = [&ds](const char* name) { return ds.FieldByName(name)->AsString(); };
    TField* gebDat = ds.FieldByName("GebDat");
    if (!gebDat->IsNull()) {
        int year, month, day;
        DecodeDate(gebDat->AsDateTime(), year, month, day);
        ds.FieldByName("GebMonat")->SetAsInteger(month);
    }
    ds.FieldByName("Gesname")->SetAsString(text("Famname") + " " + text("Vorname"));
    QString adresse = text("Strasse");
    append(adresse, (text("PLZ") + " " + text("Ort")).trimmed());
    ds.FieldByName("Adresse")->SetAsString(adresse);

    QString line;
    if (SListModus & slAdresse)
        append(line, adresse);
    if (SListModus & slTelNr)
        append(line, text("TelNr"));
    if (SListModus & slMuttersprache)
        append(line, text("Muttersprache"));
    if (SListModus & slReligion)
        append(line, text("Religion"));
    if (SListModus & slStaatsb)
        append(line, text("Staatsb"));
    if (SListModus & slGeschlecht)
        append(line, ds.FieldByName("Geschlecht")->AsBoolean() ? "M" : "W");
    if ((SListModus & slGebDat) && !gebDat->IsNull())
        append(line, DateToStr(gebDat->AsDateTime()));
    if (SListModus & slKlasse)
        append(line, stammKlassen_.value(ds.FieldByName("SID")->AsInteger()));
    ds.FieldByName("SListInfo")->SetAsString(line);
}

void TdmSchule::addLookup(TDataSet& ds, const char* name, TDataSet& source, const char* key)
{
    TField* f = ds.AddField(name, ftString, fkLookup, 50);
    f->LookupDataSet = &source;
    f->KeyFields = key;
    f->LookupKeyFields = "PID";
    f->LookupResultField = "Bezeichnung";
}
