#include "calendar/uDmQuilmar.h"

#include "calendar/uFrmDelTermin.h"
#include "calendar/uTagDaten.h"
#include "calendar/uTermine.h"
#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "platform/RichEdit.h"

#include <QFile>
#include <cmath>

TdmQuilmar* dmQuilmar = nullptr;

TdmQuilmar::TdmQuilmar()
{
    dmQuilmar = this;
    setObjectName("dmQuilmar");
    for (TADOQuery* q : {&ADQ, &ADQTerm, &ADOTermine, &ADQUPL})
        q->SetConnection(&dmMain->ADOConn);
    ADQUPL.SetName("ADQUPL");
    for (const char* line : {"SELECT *", "FROM UPL", "WHERE TID=:TID", "ORDER BY R"})
        ADQUPL.SQL.Add(line);
    dsUPL.SetDataSet(&ADQUPL);
    ADODocs.SetConnection(&dmMain->ADOConn);
    ADODocs.SetName("ADODocs");
    ADODocs.SetTableName("Dokumente");
    ADODocs.SetIndexFieldNames("DocID");
    ADODocs.SetMasterSource(&dsUPL);
    ADODocs.SetMasterFields("DocID");
    ADODocs.AddField("Ext", ftString, fkCalculated, 10);
    ADODocs.OnCalcFields = [this](TDataSet* ds) { ADODocsCalcFields(ds); };
    dsDocs.SetDataSet(&ADODocs);
}

std::vector<TRasterEintrag> TdmQuilmar::LoadRaster()
{
    ADQ.Close();
    ADQ.SQL.SetText(" SELECT Bezeichnung, DT1, DT2 FROM Params WHERE PTyp=:PTyp ORDER BY DT1 ");
    ADQ.Parameters.ParamByName("PTyp")->Value = int(ptRaster);
    ADQ.Open();
    std::vector<TRasterEintrag> rows;
    for (; !ADQ.Eof(); ADQ.Next())
        rows.push_back(
            {ADQ.Fields()[0]->AsString(), Frac(ADQ.Fields()[1]->AsFloat()), Frac(ADQ.Fields()[2]->AsFloat())});
    ADQ.Close();
    return rows;
}

// Deliberately: the grid replaces only the grid this copy showed. Another
// copy of the program on the same file may have saved its own meanwhile,
// which the rows edited from the old one would replace without a word. The
// write transaction holds the file from the compare to the last insert.
void TdmQuilmar::SaveRaster(const std::vector<TRasterEintrag>& shown, const std::vector<TRasterEintrag>& rows)
{
    TADOTransaction t(dmMain->ADOConn);
    if (LoadRaster() != shown)
        throw ERowChanged();
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" DELETE FROM Params WHERE PTyp=:PTyp ");
    q.Parameters.ParamByName("PTyp")->Value = int(ptRaster);
    q.ExecSQL();
    q.SQL.SetText(" INSERT INTO Params (PTyp,Bezeichnung,DT1,DT2) VALUES (:PTyp,:Bezeichnung,:DT1,:DT2) ");
    for (const TRasterEintrag& row : rows) {
        q.Parameters.ParamByName("PTyp")->Value = int(ptRaster);
        q.Parameters.ParamByName("Bezeichnung")->Value = row.Bezeichnung;
        q.Parameters.ParamByName("DT1")->Value = row.Von;
        q.Parameters.ParamByName("DT2")->Value = row.Bis;
        q.ExecSQL();
    }
    t.Commit();
}

int TdmQuilmar::FeiertagMark(TDateTime day)
{
    ADQ.Close();
    ADQ.SQL.SetText(" SELECT DT1,DT2,PTyp FROM Params WHERE (PTyp=2 OR PTyp=3)  AND DT1<=:D1 AND DT2>=:D2  ");
    ADQ.Parameters.ParamByName("D1")->Value = double(Trunc(day));
    ADQ.Parameters.ParamByName("D2")->Value = double(Trunc(day));
    ADQ.Open();
    int mark = 0;
    if (!ADQ.IsEmpty())
        mark = ADQ.FieldByName("PTyp")->AsInteger() == ptFerien ? 2 : 1;
    ADQ.Close();
    return mark;
}

// ------------------------------------------------------------------ appointments

namespace {

void logDebug(const QString& mark)
{
    if (FrmDebug)
        FrmDebug->Log(mark + FloatToStr(Now()));
}

// The columns of a day's rows: the row, the names of its class and subject
// (at most 10 characters, as the box keeps them) and whether lesson-planning
// documents are attached.
const QString kTerminSelect = QStringLiteral(
    " SELECT t.*, k.Kurz AS Klasse, p.Bezeichnung AS Fach, "
    " (SELECT COUNT(*) FROM UPL u WHERE u.TID=t.TID) AS UPLCount "
    " FROM (Termine t LEFT JOIN Klassen k ON t.KID=k.KID) LEFT JOIN Params p ON t.FID=p.PID ");

// A document file as a string list reads it: lines ending in CR LF.
QString textFileLines(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!lines.endsWith(u'\n'))
        lines += u'\n';
    return lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Deliberately: a document file that cannot be read adds nothing, instead
// of ending the loading of the whole day.
QByteArray readFile(const QString& path, QStringList* unreadable)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (unreadable)
            *unreadable << path + " (" + file.errorString() + ")";
        return QByteArray();
    }
    return file.readAll();
}

}  // namespace

void TdmQuilmar::LoadTermine(TTagDaten& tag)
{
    tag.Feiertag = ftKein;
    tag.Clear();
    const double D = Trunc(tag.Day), D1 = D + 1;
    const QString archived = ShowArchived ? QString() : QStringLiteral(" AND t.Archived=0");

    logDebug("#1 ");
    ADQTerm.Close();
    // Those of at most a day began after D - 1 and are found by their start,
    // longer ones are few and found by their length. The hint says how few:
    // with statistics of many appointments of one length the planner would
    // otherwise walk every single appointment in the order of their start.
    // Deliberately: one that starts and ends at midnight of the day (a task
    // without times) is on that day too, or it could never be opened again.
    ADQTerm.SQL.SetText(kTerminSelect +
                        " WHERE t.RepeatType=0 AND t.Beginn>:DM1 AND t.Beginn<:D1 "
                        " AND (t.Ende>:D OR (t.Ende>=:D AND t.Beginn>=:D)) "
                        " AND t.Deleted=0 " +
                        archived + " UNION ALL " + kTerminSelect +
                        " WHERE t.RepeatType=0 AND likelihood(t.Ende-t.Beginn>1, 0.001) AND +t.Beginn<=:DM1 "
                        " AND t.Ende>:D "
                        " AND t.Deleted=0 " +
                        archived + " ORDER BY Beginn ");
    ADQTerm.Parameters.ParamByName("DM1")->Value = D - 1;
    ADQTerm.Parameters.ParamByName("D")->Value = D;
    ADQTerm.Parameters.ParamByName("D1")->Value = D1;
    ADQTerm.Open();
    for (; !ADQTerm.Eof(); ADQTerm.Next()) {
        auto termin = std::make_unique<TTermin>();
        bool occurs = false;
        if (fillPlaceable(*termin, D, occurs))
            tag.Add(std::move(termin));
    }

    logDebug("#2 ");
    ADQTerm.Close();
    ADQTerm.SQL.SetText(kTerminSelect + " WHERE (+t.Beginn<:D1) AND t.Deleted=0 AND t.RepeatType>0 " + archived +
                        " AND ((t.RepeatEndDate=0 OR t.RepeatEndDate>=:D))  ORDER BY +t.Beginn ");
    ADQTerm.Parameters.ParamByName("D")->Value = D;
    ADQTerm.Parameters.ParamByName("D1")->Value = D1;
    ADQTerm.Open();
    for (; !ADQTerm.Eof(); ADQTerm.Next()) {
        auto termin = std::make_unique<TTermin>();
        bool occurs = false;
        if (fillPlaceable(*termin, D, occurs) && occurs)
            tag.Add(std::move(termin));
    }
    ADQTerm.Close();

    logDebug("#3 ");
    tag.Feiertag = FeiertagMark(D);
}

void TdmQuilmar::LoadTermine(TTag* tag)
{
    if (!tag)
        return;
    tag->BeginUpdate(true);
    LoadTermine(tag->Daten());
    tag->BeginUpdate(false);
    tag->Reloaded();
}

void TdmQuilmar::LoadTermin(TTermin& termin)
{
    ADQTerm.Close();
    ADQTerm.SQL.SetText(kTerminSelect + " WHERE t.TID=:TID ");
    ADQTerm.Parameters.ParamByName("TID")->Value = termin.TID;
    ADQTerm.Open();
    if (!ADQTerm.IsEmpty())
        FillTermin(termin, termin.Beginn);
    ADQTerm.Close();
}

namespace {

// What a save of an appointment writes, but for its stamps.
const QStringList kTerminSpalten =
    QStringLiteral(
        "Beginn Ende KID FID Description Notes Flags AlarmAdvanceTime AlarmAdvanceUnit RepeatType "
        "RepeatEndDate RepeatFreq RepeatOn RepeatStartWeek NumOfExceptions Exception Deleted Archived "
        "Secret NoTime Stpl StdNr")
        .split(u' ');

}  // namespace

bool TdmQuilmar::FillTermin(TTermin& t, TDateTime day)
{
    auto f = [this](const char* name) { return ADQTerm.FieldByName(name); };
    t.Gelesen.Take(ADQTerm, "Termine", kTerminSpalten);
    t.Beginn = f("Beginn")->AsDateTime();
    t.Ende = f("Ende")->AsDateTime();
    t.Flags = f("Flags")->AsInteger();
    t.RepeatType = f("RepeatType")->AsInteger();
    t.RepeatEndDate = f("RepeatEndDate")->AsDateTime();
    t.RepeatFreq = f("RepeatFreq")->AsInteger();
    t.RepeatOn = f("RepeatOn")->AsInteger();
    t.RepeatStartWeek = f("RepeatStartWeek")->AsInteger();
    t.SetExceptions(f("Exception")->AsBytes());
    t.NoTime = f("NoTime")->AsBoolean();
    if (Frac(t.Beginn) < 1e-7 && Frac(t.Ende) < 1e-7 && std::trunc(t.Beginn) == std::trunc(t.Ende))
        t.NoTime = true;
    t.Stpl = f("Stpl")->AsBoolean();
    t.StdNr = f("StdNr")->AsInteger();
    const bool occurs = t.OccursOn(day);
    if (!occurs)
        return false;
    t.TID = f("TID")->AsInteger();
    t.KID = f("KID")->AsInteger();
    t.FID = f("FID")->AsInteger();
    t.Klasse = f("Klasse")->AsString().left(10);
    t.Fach = f("Fach")->AsString().left(10);
    t.Lines = f("Description")->AsString().split(QStringLiteral("\r\n"));
    if (t.Lines == QStringList{QString()})
        t.Lines.clear();
    t.HasDocuments = false;
    if (t.Stpl) {
        t.Notes = f("UPLCount")->AsInteger() > 0 ? GetUPLText(t.TID) : QString();
        t.HasDocuments = !t.Notes.trimmed().isEmpty();
        t.StplID = f("StplID")->AsInteger();
    }
    if (!t.HasDocuments)
        t.Notes = f("Notes")->AsString();
    t.AlarmAdvanceTime = f("AlarmAdvanceTime")->AsInteger();
    t.AlarmAdvanceUnit = f("AlarmAdvanceUnit")->AsInteger();
    t.Deleted = f("Deleted")->AsBoolean();
    t.Archived = f("Archived")->AsBoolean();
    t.Secret = f("Secret")->AsBoolean();
    return true;
}

// Deliberately: a row that cannot be placed on a day (a date beyond the
// calendar, a number no integer holds) is left out and written to the debug
// log with its TID, so the day's other appointments are still shown.
bool TdmQuilmar::fillPlaceable(TTermin& t, TDateTime day, bool& occurs)
{
    QString reason;
    try {
        occurs = FillTermin(t, day);
        if (t.HasValidDates())
            return true;
        reason = "Datum außerhalb des Kalenders (Beginn " + FloatToStr(t.Beginn) + ", Ende " + FloatToStr(t.Ende) +
                 ", Serienende " + FloatToStr(t.RepeatEndDate) + ")";
    } catch (const Exception& e) {
        reason = ExceptionMessage(e);
    }
    if (FrmDebug)
        FrmDebug->Log("Termin TID " + ADQTerm.FieldByName("TID")->AsString() + " nicht angezeigt: " + reason);
    return false;
}

int TdmQuilmar::SaveTermin(TTermin& t)
{
    LastError.clear();
    LastSaveResult = writeTermin(t);
    return LastSaveResult;
}

QString TdmQuilmar::SaveErrorText(int result) const
{
    if (LastError == ERowChanged::Text())
        return LastError;
    QString text;
    switch (result) {
    case srAppendFailed: text = "Der neue Termin konnte nicht angelegt werden."; break;
    case srEditFailed: text = "Der Termin konnte nicht zum Ändern geöffnet werden."; break;
    case srWriteFailed:
        text = LastError.isEmpty() ? "Der Termin ist nicht mehr gespeichert; er wurde inzwischen gelöscht."
                                   : "Ein Wert des Termins konnte nicht geschrieben werden.";
        break;
    case srPostFailed: text = "Die Datenbank hat den Termin nicht angenommen."; break;
    default: return QString();
    }
    return LastError.isEmpty() ? text : text + "\r\n" + LastError;
}

int TdmQuilmar::writeTermin(TTermin& t)
{
    ADOTermine.Close();
    ADOTermine.SQL.SetText(" SELECT * FROM Termine WHERE TID=:TID ");
    ADOTermine.Parameters.ParamByName("TID")->Value = t.TID;
    struct Closer {
        TADOQuery& q;
        ~Closer() { q.Close(); }
    } closer{ADOTermine};
    try {
        ADOTermine.Open();
        if (t.TID == 0)
            ADOTermine.Append();
    } catch (const std::exception& e) {
        LastError = ExceptionMessage(e);
        return t.TID == 0 ? srAppendFailed : srEditFailed;
    }
    if (t.TID != 0) {
        // A box whose row is gone is not written again, and no other row is.
        // Deliberately: nor is a row another user changed since it was read.
        if (ADOTermine.IsEmpty() || !t.Gelesen.Matches(ADOTermine)) {
            if (!t.Gelesen.IsEmpty())
                LastError = ERowChanged::Text();
            return srWriteFailed;
        }
        try {
            ADOTermine.Edit();
        } catch (const std::exception& e) {
            LastError = ExceptionMessage(e);
            return srEditFailed;
        }
    }
    try {
        auto f = [this](const char* name) { return ADOTermine.FieldByName(name); };
        f("Beginn")->SetAsDateTime(t.Beginn);
        f("Ende")->SetAsDateTime(t.Ende);
        f("KID")->SetAsInteger(t.KID);
        f("FID")->SetAsInteger(t.FID);
        f("Description")->SetAsString(t.Text());
        // Deliberately: the notes of a lesson with documents hold the
        // documents' texts, not its own notes, which stay as stored.
        if (!t.HasDocuments)
            f("Notes")->SetAsString(t.Notes);
        f("Flags")->SetAsInteger(t.Flags);
        f("AlarmAdvanceTime")->SetAsInteger(t.AlarmAdvanceTime);
        f("AlarmAdvanceUnit")->SetAsInteger(t.AlarmAdvanceUnit);
        f("RepeatType")->SetAsInteger(t.RepeatType);
        f("RepeatEndDate")->SetAsFloat(Trunc(t.RepeatEndDate) < 1 ? 0.0 : Trunc(t.RepeatEndDate) + 0.9999);
        // Deliberately: at least 1, so no reader of the row divides by zero.
        f("RepeatFreq")->SetAsInteger(t.RepeatFreq < 1 ? 1 : t.RepeatFreq);
        f("RepeatOn")->SetAsInteger(t.RepeatOn);
        f("RepeatStartWeek")->SetAsInteger(t.RepeatStartWeek);
        f("NumOfExceptions")->SetAsInteger(t.NumOfExceptions());
        f("Exception")->SetAsBytes(t.Exceptions());
        f("Deleted")->SetAsBoolean(t.Deleted);
        f("Archived")->SetAsBoolean(t.Archived);
        f("Secret")->SetAsBoolean(t.Secret);
        f("Dirty")->SetAsBoolean(true);
        f("Modified")->SetAsDateTime(Now());
        f("NoTime")->SetAsBoolean(t.NoTime);
        f("Stpl")->SetAsBoolean(t.Stpl);
        f("StdNr")->SetAsInteger(t.StdNr);
    } catch (const std::exception& e) {
        LastError = ExceptionMessage(e);
        ADOTermine.Cancel();
        return srWriteFailed;
    }
    try {
        ADOTermine.Post();
    } catch (const std::exception& e) {
        LastError = ExceptionMessage(e);
        ADOTermine.Cancel();
        return srPostFailed;
    }
    if (t.TID == 0)
        t.TID = ADOTermine.FieldByName("TID")->AsInteger();
    t.Gelesen.Take(ADOTermine, "Termine", kTerminSpalten);
    return srOK;
}

namespace {

// Why an occurrence cannot be excluded; empty when it can.
QString exceptionRefusal(const TTermin& t, TDateTime date)
{
    if (t.ExceptionsDamaged())
        return "Die Liste der Ausnahmen dieses Serientermins ist beschädigt (ungerade Länge). "
               "Der Termin vom " +
               DateToStr(date) +
               " kann nicht einzeln gelöscht werden; "
               "die gespeicherten Ausnahmen bleiben unverändert.";
    if (!TTermin::CanBeException(date))
        return "Ein Termin nach dem " + DateToStr(kLastExceptionDay) +
               " kann nicht als Ausnahme einer Serie gespeichert werden. "
               "Der Termin vom " +
               DateToStr(date) + " wurde nicht gelöscht.";
    return QString();
}

}  // namespace

int TdmQuilmar::DeleteTermin(TTermin& t, TDateTime date)
{
    LastSaveResult = srOK;
    LastError.clear();
    try {
        if (HasFlag(t.Flags, tfSerie)) {
            TFrmDelTermin dialog;
            dialog.SetInfo(t.Text(), date);
            const int answer = dialog.ShowModal();
            if (answer == mrCancel || answer == mrNone)
                return drCancelled;
            const QByteArray exceptions = t.Exceptions();
            const bool deleted = t.Deleted;
            if (answer == mrAll) {
                t.Deleted = true;
            } else {
                const QString refusal = exceptionRefusal(t, date);
                if (!refusal.isEmpty()) {
                    MessageDlg(refusal, mtError, {mbOK});
                    return drFailed;
                }
                t.AddException(date);
                t.Deleted = false;
            }
            if (SaveTermin(t) != srOK) {
                t.SetExceptions(exceptions);
                t.Deleted = deleted;
                return drFailed;
            }
            return drOK;
        }
        if (MessageDlg("Termin löschen: ", mtConfirmation, {mbOK, mbCancel}) != mrOk)
            return drOK;
        t.Deleted = true;
        if (SaveTermin(t) != srOK) {
            t.Deleted = false;
            return drFailed;
        }
        return drOK;
    } catch (const std::exception&) {
        return drFailed;
    }
}

QString TdmQuilmar::GetUPLText(int TID, QStringList* unreadable)
{
    ADQUPL.Close();
    ADQUPL.Parameters.ParamByName("TID")->Value = TID;
    ADQUPL.Open();
    ADODocs.Open();
    QString text;
    for (; !ADQUPL.Eof(); ADQUPL.Next()) {
        if (ADODocs.IsEmpty())
            continue;
        const QString quellen = ADODocs.FieldByName("Quellen")->AsString();
        switch (ADODocs.FieldByName("DTID")->AsInteger()) {
        case 1: text += "\r\n" + ADODocs.FieldByName("Inhalt")->AsString(); break;
        case 2: text += "\r\n" + textFileLines(DecodeText(readFile(quellen, unreadable))); break;
        case 3: text += "\r\n" + RtfToPlainText(readFile(quellen, unreadable)); break;
        case 4:
        case 5:
        case 6:
        case 7: text += "\r\n" + quellen; break;
        default: break;
        }
    }
    ADODocs.Close();
    ADQUPL.Close();
    return text;
}

void TdmQuilmar::ADODocsCalcFields(TDataSet* dataSet)
{
    // Deliberately: shortened to its field; a web address gave a longer
    // "extension" and made the calculation fail.
    dataSet->FieldByName("Ext")->SetAsString(
        ShortText(ExtractFileExt(dataSet->FieldByName("Quellen")->AsString()), 10));
}

void TdmQuilmar::PurgeDetailTermine()
{
    try {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(
            " UPDATE Termine SET Deleted=TRUE WHERE StplID>0 and (StplID IN (SELECT TID FROM Termine WHERE "
            "DELETED=TRUE)) ");
        q.ExecSQL();
    } catch (const std::exception&) {
        // A purge that fails leaves every row as it was; nothing to tell.
    }
}
