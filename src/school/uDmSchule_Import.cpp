// Students read from delimited text files into a class, and the students of
// a class written to one.

#include "school/uDmSchule.h"

#include "core/uSettings.h"
#include "platform/db/DataSetKit.h"

#include <QScopedValueRollback>

namespace {

// The columns of the export file, in their order.
const char* const kExportFelder[] = {
    "SID",        "KatNr",  "Famname", "Vorname",   "GebDat", "Geschlecht", "Zusatz", "Strasse", "PLZ",
    "Ort",        "TelNr",  "ADR1N",   "ADR1P",     "ADR1O",  "ADR1T1",     "ADR1T2", "ADR2N",   "ADR2P",
    "ADR2O",      "ADR2T1", "ADR2T2",  "Anmerkung", "RID",    "MID",        "LID",    "VKID",    "Flags",
    "Abgemeldet", "KID",    "gKID",    "Gesname",   "ADR1S",  "ADR2S",      "ADR1I",  "ADR2I",   "Religion",
    "Staatsb",    "MSpr",   "Klasse",  "Modified",  "PalmID"};

// The export query's lines; the KID and the order are filled in per export.
enum TExportZeile { ezKID = 3, ezOrder = 4 };

QString valueOf(const TdmSchule::TImportZiel& ziel, const TDelimitedRecord& record)
{
    if (ziel.Quelle < 0)
        return ziel.Text;
    return ziel.Quelle < record.Fields.size() ? record.Fields[ziel.Quelle] : QString();
}

// The record's controls follow it again when the import ends, however.
class TControlsOff {
public:
    explicit TControlsOff(TDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
    ~TControlsOff() { ds_.EnableControls(); }
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TDataSet& ds_;
};

// Deliberately: the protocol names the first kNamentlich students
// imported, and every one that failed; a file of a whole school filled it
// with lines no one reads, held in memory several times over.
constexpr int kNamentlich = 1000;

// How many students the import appends before it reads the record again,
// which forgets those appended.
constexpr int kNeuLesen = 500;

// After a failed import the record shows what is stored again; a failure to
// read it must not hide the one that ended the import.
void rereadQuietly(TDataSet& record)
{
    try {
        record.Refresh();
    } catch (const std::exception&) {
    }
}

bool isBlank(const QString& value) { return value.trimmed().isEmpty(); }

// Deliberately: a line of separators only, as spreadsheets write for the
// empty rows below a table, is no student; storing it would add nameless
// students to the class.
bool isEmptyRecord(const TDelimitedRecord& record)
{
    return std::all_of(record.Fields.begin(), record.Fields.end(), isBlank);
}

QString gesNameOf(const std::vector<TdmSchule::TImportZiel>& ziele, const TDelimitedRecord& record)
{
    QString famname, vorname;
    for (const auto& ziel : ziele) {
        if (ziel.Feld == "Famname")
            famname = valueOf(ziel, record);
        else if (ziel.Feld == "Vorname")
            vorname = valueOf(ziel, record);
    }
    return famname + " " + vorname;
}

// The lines whose bytes were no UTF-8 and were read as Windows-1252; one
// note for a file written wholly in that code page, whose every line with
// an umlaut would otherwise be named.
QStringList encodingNotes(const TDelimitedFile& file)
{
    const QList<int>& lines = file.FallbackLines();
    if (lines.isEmpty())
        return {};
    if (!file.HeldUtf8())
        return {"Die Datei ist kein UTF-8; sie wurde als Windows-1252 gelesen."};
    QStringList notes;
    for (int line : lines)
        notes << "Zeile " + IntToStr(line) + ": Zeichen, die kein UTF-8 sind, als Windows-1252 gelesen.";
    return notes;
}

// Deliberately: the sex is read as the export writes it ("M", "W") besides
// the Boolean texts, so an exported class imports back unchanged.
void setImportValue(TField* field, const QString& value)
{
    if (field->FieldName() == "Geschlecht") {
        const QString t = value.trimmed();
        if (t.compare("M", Qt::CaseInsensitive) == 0 || t.compare("W", Qt::CaseInsensitive) == 0) {
            field->SetAsBoolean(t.compare("M", Qt::CaseInsensitive) == 0);
            return;
        }
    }
    field->SetText(value);
}

}  // namespace

const std::vector<TdmSchule::TImportFeld>& TdmSchule::ImportFelder()
{
    static const std::vector<TImportFeld> felder = {
        {"KatNr", 0},   {"Famname", 40}, {"Vorname", 40}, {"Zusatz", 40}, {"Strasse", 40},
        {"PLZ", 10},    {"Ort", 40},     {"TelNr", 40},   {"GebDat", 0},  {"Geschlecht", 0},
        {"ADR1I", 30},  {"ADR1N", 60},   {"ADR1S", 50},   {"ADR1P", 10},  {"ADR1O", 40},
        {"ADR1T1", 40}, {"ADR1T2", 40},  {"ADR2I", 30},   {"ADR2N", 60},  {"ADR2S", 50},
        {"ADR2P", 10},  {"ADR2O", 40},   {"ADR2T1", 40},  {"ADR2T2", 40}, {"Anmerkung", 0}};
    return felder;
}

// Every student is appended through the student record, so his number, his
// catalogue number and his class follow the rules of a new student. All of
// it is one transaction, for speed and so that a cancelled import or a file
// that turns out to be no text stores nothing; each student is one within
// it, so a student who fails leaves nothing behind. The file is read a
// record at a time and never held whole.
TdmSchule::TImportErgebnis TdmSchule::ImportSchueler(TDelimitedFile& file, const std::vector<TImportZiel>& ziele,
                                                     int KID, const std::function<bool()>& weiter)
{
    TImportErgebnis result;
    TADOTable& record = dmMain->ADOSchueler;
    // Deliberately: the catalogue numbers continue those of the target
    // class, not those of the class the main window shows. Without a target
    // class every student gets the number the current class would give next,
    // as a student appended on the page would.
    int katNr = nextKatNr(KID >= 1 ? KID : dmMain->GetAktKlasseID());
    QScopedValueRollback<int> klasse(NeuKlasse, KID >= 1 ? KID : -1);
    try {
        QScopedValueRollback<bool> batch(importing_, true);
        const TControlsOff quiet(record);
        TADOTransaction all(dmMain->ADOConn);
        for (TDelimitedRecord line; !result.Abgebrochen && file.Next(line); result.Abgebrochen = weiter && !weiter()) {
            if (isEmptyRecord(line))
                continue;
            const QString name = gesNameOf(ziele, line);
            QString feld;
            try {
                TADOTransaction one(dmMain->ADOConn);
                NewKatNr = katNr;
                record.Append();
                bool katNrGiven = false;
                for (const TImportZiel& ziel : ziele) {
                    const QString value = valueOf(ziel, line);
                    if (isBlank(value))
                        continue;
                    feld = ziel.Feld;
                    setImportValue(record.FieldByName(ziel.Feld), value);
                    katNrGiven = katNrGiven || ziel.Feld == "KatNr";
                }
                feld.clear();
                record.Post();
                one.Commit();
                if (KID >= 1 && !katNrGiven)
                    ++katNr;
                if (++result.Importiert <= kNamentlich)
                    result.Protokoll << "Datensatz importiert: " + name;
                else if (result.Importiert == kNamentlich + 1)
                    result.Protokoll << "Weitere importierte Datensätze werden nicht einzeln genannt.";
                if (result.Importiert % kNeuLesen == 0)
                    record.Refresh();
            } catch (const std::exception& e) {
                if (record.IsEditing())
                    record.Cancel();
                result.Protokoll << "Fehler bei: " + name + " (Zeile " + IntToStr(line.Line) +
                                        (feld.isEmpty() ? QString() : ", Feld " + feld) + "): " + ExceptionMessage(e);
            }
        }
        if (!result.Abgebrochen)
            all.Commit();
        result.Protokoll = encodingNotes(file) + result.Protokoll;
    } catch (...) {
        endInsert();
        rereadQuietly(record);
        throw;
    }
    endInsert();
    if (result.Abgebrochen) {
        record.Refresh();
        return {0, {}, true};
    }
    dmMain->ADOquSchueler.Close();
    dmMain->ADOquSchueler.Open();
    if (result.Importiert > 0 && KID >= 1 && Application->MainForm)
        PostMessage(Application->MainForm->Handle(), WM_SELECTIONCHANGED, 0, 0);
    return result;
}

// ---------------------------------------------------------------- export

void TdmSchule::wireExport()
{
    TdmMain& dm = *dmMain;
    ADOquSExport.SetName("ADOquSExport");
    ADOquSExport.SQL.SetText(
        "SELECT s.*, g.KID AS gKID\r\nFROM Schueler s, Gruppen g\r\nWHERE s.SID=g.SID  and g.KID=\r\n0\r\n"
        "ORDER BY s.KatNr");
    addLookup(ADOquSExport, "Religion", dm.ADOLookRel, "RID");
    addLookup(ADOquSExport, "Staatsb", dm.ADOLookLand, "LID");
    addLookup(ADOquSExport, "MSpr", dm.ADOLookMSpr, "MID");
    ADOquSExport.BeforeOpen = [&dm](TDataSet*) {
        for (TDataSet* look : {&dm.ADOLookRel, &dm.ADOLookMSpr, &dm.ADOLookLand})
            if (!look->Active())
                look->Open();
    };
}

// Deliberately: the file is UTF-8 with a byte order mark, not the 8-bit
// code page, so names such as "Şahin" or "Łukasz" survive; a spreadsheet
// reads it as it reads its own files. Every line is written whole, and a
// text with a line break or a double quote is enclosed as well, so the file
// reads back field for field.
void TdmSchule::ExportSchueler(const QString& FileName)
{
    // Deliberately: the students the page lists, of the class when it lists
    // a class's, so the file holds what its proposed name says.
    const bool klasseOnly = dmMain->NurKlasse;
    const int kid = klasseOnly ? dmMain->GetAktKlasseID() : dmMain->GetAktKlGrID();
    const QString klasse = klasseOnly ? dmMain->GetAktKlasseKurz() : dmMain->GetAktKlGrKurz();
    ADOquSExport.Close();
    ADOquSExport.SQL[ezKID] = IntToStr(kid);
    ADOquSExport.SQL[ezOrder] = TdmMain::GetSchuelerOrderBy(dmMain->SchuelerSort);
    ADOquSExport.Open();
    QStringList lines;
    lines << JoinDelimited(QStringList(std::begin(kExportFelder), std::end(kExportFelder)), u';', u'"');
    for (ADOquSExport.First(); !ADOquSExport.Eof(); ADOquSExport.Next()) {
        QStringList fields;
        for (const char* name : kExportFelder) {
            const QString n = QString::fromLatin1(name);
            if (n == "Gesname")
                fields << QString();
            else if (n == "Klasse")
                fields << klasse;
            else if (n == "Geschlecht")
                fields << (ADOquSExport.FieldByName(n)->AsBoolean() ? "M" : "W");
            else
                fields << ADOquSExport.FieldByName(n)->DisplayText();
        }
        lines << JoinDelimited(fields, u';', u'"');
    }
    ADOquSExport.Close();
    WriteDelimitedFile(FileName, lines);
}
