/*
 * Holds the program's settings as plain globals and moves them between memory and the registry key
 * RegKey through TRegIniFile. SetDefaultSettings runs during static initialisation, and every
 * later read passes the variable's current value as its default, so a missing key leaves the value
 * that was there before. InitSettingsUnit sets the folders and then calls LoadSettings, which
 * reads the sections "Dateien", "Param" and "Ansicht". LoadPrinterSettings then overlays the
 * margins and paper options stored in the current printer's own section. FinalizeSettingsUnit
 * writes everything back through SaveSettings, and each form's position is kept in a section named
 * after that form's object name.
 */
#include "core/uSettings.h"

#include "core/uMain.h"
#include "core/uUtils.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/Registry.h"

#include <QCoreApplication>

QString ProgPath, DataPath, PicPath, BackupPath, PRCPath, HelpPath;
QString Drucker;
TDateTime STPLVon, STPLBis;
bool DBReady;
QString DBFileName;
QString OutlkFileName;
int AktPrID;

int cDayCount, FirstHr, LastHr, FirstHrStpl, LastHrStpl, StdDauer, StdMinTick, DeltaUWKW, WCnt;
bool DoUW, ShowKatNr, ShowSGAnm, UPLAlle, FitToHeight;
int cHorz, cVert, cLeft, cRight, cTop, cBottom;
int AktHalbjahr;
QString AktSchuljahr;
int LastDOW, AktJID, AktKID, AktFID, AktJahrBID, LastPrID;
double cTendenz, WarnLimit;
int Maxnote, AktSchnittart, AktSort, ToCut;
bool SkalaInvers, VirtualSNr, InvertRotation;
int OutlkSyncMode, SyncBackTime;
bool AllSync;
TDateTime LastSyncTime;
QString ICalFileName;
int OutputBin;
bool WaitA5;
int Copies;
int PageIndex;

// Each value set here is the fallback the readers below keep when the registry has no entry for
// it. Calling this again resets every global, which empties the paths and the printer too.
void SetDefaultSettings()
{
    ProgPath = DataPath = PicPath = BackupPath = PRCPath = HelpPath = QString();
    Drucker = QString();
    STPLVon = STPLBis = 0;
    DBReady = false;
    DBFileName = QStringLiteral("Quilmar4.mdb");
    OutlkFileName = QStringLiteral("RA4Outlk.mdb");
    AktPrID = 0;
    cDayCount = 7, FirstHr = 7, LastHr = 18, FirstHrStpl = 7, LastHrStpl = 18, StdDauer = 50, StdMinTick = 3;
    DeltaUWKW = 0, WCnt = 0;
    DoUW = false, ShowKatNr = false, ShowSGAnm = true, UPLAlle = true, FitToHeight = true;
    cHorz = 0, cVert = 0, cLeft = 100, cRight = 100, cTop = 100, cBottom = 100;
    AktHalbjahr = 1;
    AktSchuljahr = QStringLiteral("05/06");
    LastDOW = 5, AktJID = 0, AktKID = 0, AktFID = 0, AktJahrBID = -1, LastPrID = 0;
    cTendenz = 0.25, WarnLimit = 4.5;
    Maxnote = 5, AktSchnittart = 1, AktSort = 1, ToCut = 0;
    SkalaInvers = false, VirtualSNr = true, InvertRotation = false;
    OutlkSyncMode = 0, SyncBackTime = 14;
    AllSync = false;
    LastSyncTime = 0;
    ICalFileName = QString();
    OutputBin = 0;
    WaitA5 = false;
    Copies = 1;
    PageIndex = 0;
}

namespace {
// The defaults are in force before anything reads a setting.
[[maybe_unused]] const bool kDefaultsSet = (SetDefaultSettings(), true);
}  // namespace

namespace {

const QString kDateien = QStringLiteral("Dateien");
const QString kParam = QStringLiteral("Param");
const QString kAnsicht = QStringLiteral("Ansicht");

// Hundredths, halves to even, as the stored form of the two doubles.
int hundredths(double v) { return static_cast<int>(Round(v * 100.0)); }

// The read helpers all use section "Param" and pass the variable's own value as the default, so a
// key that is not stored leaves the variable unchanged.
void readInt(TRegIniFile& r, const char* key, int& v) { v = r.ReadInteger(kParam, key, v); }
void readBool(TRegIniFile& r, const char* key, bool& v) { v = r.ReadBool(kParam, key, v); }
void readHundredths(TRegIniFile& r, const char* key, double& v)
{
    // For example, 25 is read as 0.25 and 450 as 4.5. Only two decimal places survive a save
    // followed by a load.
    v = r.ReadInteger(kParam, key, hundredths(v)) / 100.0;
}
// Only whole days are stored: the default is truncated, and the stored int comes back as a date
// with no time of day.
void readDay(TRegIniFile& r, const char* key, TDateTime& v) { v = r.ReadInteger(kParam, key, Trunc(v)); }

void writeInt(TRegIniFile& r, const char* key, int v) { r.WriteInteger(kParam, key, v); }
void writeBool(TRegIniFile& r, const char* key, bool v) { r.WriteBool(kParam, key, v); }

// The PDF printer keeps the settings stored under its former name until it
// has a section of its own; the name may come as the section's name.
QString printerSection(const TRegIniFile& reg, const QString& name)
{
    const QString section = MakeFileName(name);
    // SavePrinterSettings always writes under MakeFileName(name). So the first save for the PDF
    // printer creates its own section, and from then on this returns that section instead of
    // kOldPdfPrinterName.
    if (section == MakeFileName(kPdfPrinterName) && !reg.ReadSections().contains(section))
        return kOldPdfPrinterName;
    return section;
}

}  // namespace

void LoadPrinterSettings(const QString& name)
{
    // An empty name means no printer is known, and every value is left as it is.
    if (name.isEmpty())
        return;
    TRegIniFile reg(RegKey);
    const QString section = printerSection(reg, name);
    // Each read defaults to the current value. Anything not stored for this printer keeps what
    // LoadSettings read from "Param", or the built-in default.
    cHorz = reg.ReadInteger(section, "cHorz", cHorz);
    cVert = reg.ReadInteger(section, "cVert", cVert);
    cTop = reg.ReadInteger(section, "cTop", cTop);
    cLeft = reg.ReadInteger(section, "cLeft", cLeft);
    cRight = reg.ReadInteger(section, "cRight", cRight);
    cBottom = reg.ReadInteger(section, "cBottom", cBottom);
    OutputBin = reg.ReadInteger(section, "OutputBin", OutputBin);
    WaitA5 = reg.ReadBool(section, "WaitA5", WaitA5);
    Copies = reg.ReadInteger(section, "Copies", Copies);
    InvertRotation = reg.ReadBool(section, "InvertRotation", false);
}

void SavePrinterSettings(const QString& name)
{
    if (name.isEmpty())
        return;
    TRegIniFile reg(RegKey);
    const QString section = MakeFileName(name);
    // Saving under a printer also makes it the current one and stores its name in "Param", so the
    // next LoadSettings reloads this printer's section.
    Drucker = section;
    reg.WriteString(kParam, "Drucker", Drucker);
    reg.WriteInteger(section, "cHorz", cHorz);
    reg.WriteInteger(section, "cVert", cVert);
    reg.WriteInteger(section, "cTop", cTop);
    reg.WriteInteger(section, "cLeft", cLeft);
    reg.WriteInteger(section, "cRight", cRight);
    reg.WriteInteger(section, "cBottom", cBottom);
    reg.WriteInteger(section, "OutputBin", OutputBin);
    reg.WriteBool(section, "WaitA5", WaitA5);
    reg.WriteInteger(section, "Copies", Copies);
    reg.WriteBool(section, "InvertRotation", false);
}

void LoadSettings()
{
    TRegIniFile r(RegKey);
    // The folders set by InitSettingsUnit serve as the defaults here, so each stays based on
    // ProgPath until a value is stored.
    DataPath = r.ReadString(kDateien, "DataPath", DataPath);
    PicPath = r.ReadString(kDateien, "PicPath", PicPath);
    BackupPath = r.ReadString(kDateien, "BackupPath", BackupPath);
    PRCPath = r.ReadString(kDateien, "PRCPath", PRCPath);
    // PDFPath goes into the printer object, not into a global of this file.
    Printer()->PdfFolder = r.ReadString(kDateien, "PDFPath", Printer()->PdfFolder);
    ICalFileName = r.ReadString(kDateien, "ICalFileName", ICalFileName);

    readInt(r, "cDayCount", cDayCount);
    readInt(r, "FirstHr", FirstHr);
    readInt(r, "LastHr", LastHr);
    readInt(r, "FirstHrStpl", FirstHrStpl);
    readInt(r, "LastHrStpl", LastHrStpl);
    readInt(r, "StdDauer", StdDauer);
    readInt(r, "StdMinTick", StdMinTick);
    readInt(r, "DeltaUWKW", DeltaUWKW);
    readInt(r, "WCnt", WCnt);
    readBool(r, "DoUW", DoUW);
    readBool(r, "ShowKatNr", ShowKatNr);
    readBool(r, "ShowSGAnm", ShowSGAnm);
    readBool(r, "UPLAlle", UPLAlle);
    readBool(r, "FitToHeight", FitToHeight);
    // These margins from "Param" are read first. LoadPrinterSettings, two steps later, uses them
    // as its defaults and replaces them only with what the current printer's section holds.
    readInt(r, "cHorz", cHorz);
    readInt(r, "cVert", cVert);
    readInt(r, "cLeft", cLeft);
    readInt(r, "cRight", cRight);
    readInt(r, "cTop", cTop);
    readInt(r, "cBottom", cBottom);
    Drucker = r.ReadString(kParam, "Drucker", Drucker);
    LoadPrinterSettings(Drucker);
    readInt(r, "AktHalbjahr", AktHalbjahr);
    AktSchuljahr = r.ReadString(kParam, "AktSchuljahr", AktSchuljahr);
    readInt(r, "LastDOW", LastDOW);
    readInt(r, "AktJID", AktJID);
    readInt(r, "AktKID", AktKID);
    readInt(r, "AktFID", AktFID);
    readInt(r, "AktJahrBID", AktJahrBID);
    readInt(r, "LastPrID", LastPrID);
    readDay(r, "STPLVon", STPLVon);
    readDay(r, "STPLBis", STPLBis);
    readHundredths(r, "cTendenz", cTendenz);
    readHundredths(r, "WarnLimit", WarnLimit);
    readInt(r, "Maxnote", Maxnote);
    readInt(r, "AktSchnittart", AktSchnittart);
    readInt(r, "AktSort", AktSort);
    readInt(r, "ToCut", ToCut);
    readBool(r, "SkalaInvers", SkalaInvers);
    readBool(r, "VirtualSNr", VirtualSNr);
    readBool(r, "InvertRotation", InvertRotation);
    readInt(r, "OutlkSyncMode", OutlkSyncMode);
    readInt(r, "SyncBackTime", SyncBackTime);
    readBool(r, "AllSync", AllSync);
    // The time is stored as text. Text that does not parse as a date and time leaves LastSyncTime
    // unchanged.
    LastSyncTime = StrToDateTimeDef(r.ReadString(kParam, "LastSyncTime", DateTimeToStr(LastSyncTime)), LastSyncTime);

    PageIndex = r.ReadInteger(kAnsicht, "PageIndex", PageIndex);
    // A hand-edited page that does not exist opens the first page.
    if (PageIndex > TFrmMain::pgParams || PageIndex < TFrmMain::pgSchueler)
        PageIndex = TFrmMain::pgSchueler;
}

void SaveSettings()
{
    TRegIniFile r(RegKey);
    r.WriteString("Info", "INIFile", "Quilmar4 INI-File");
    r.WriteString(kDateien, "DataPath", DataPath);
    r.WriteString(kDateien, "PicPath", PicPath);
    r.WriteString(kDateien, "BackupPath", BackupPath);
    r.WriteString(kDateien, "PRCPath", PRCPath);
    r.WriteString(kDateien, "PDFPath", Printer()->PdfFolder);
    r.WriteString(kDateien, "ICalFileName", ICalFileName);

    writeInt(r, "cDayCount", cDayCount);
    writeInt(r, "FirstHr", FirstHr);
    writeInt(r, "LastHr", LastHr);
    writeInt(r, "FirstHrStpl", FirstHrStpl);
    writeInt(r, "LastHrStpl", LastHrStpl);
    writeInt(r, "StdDauer", StdDauer);
    writeInt(r, "StdMinTick", StdMinTick);
    writeInt(r, "DeltaUWKW", DeltaUWKW);
    writeInt(r, "WCnt", WCnt);
    writeBool(r, "DoUW", DoUW);
    writeBool(r, "ShowKatNr", ShowKatNr);
    writeBool(r, "ShowSGAnm", ShowSGAnm);
    writeBool(r, "UPLAlle", UPLAlle);
    writeBool(r, "FitToHeight", FitToHeight);
    writeInt(r, "cHorz", cHorz);
    writeInt(r, "cVert", cVert);
    writeInt(r, "cLeft", cLeft);
    writeInt(r, "cRight", cRight);
    writeInt(r, "cTop", cTop);
    writeInt(r, "cBottom", cBottom);
    // UpdateFile is called so that r's values written so far reach the file before
    // SavePrinterSettings opens its own TRegIniFile on the same key.
    r.UpdateFile();
    SavePrinterSettings(Drucker);
    writeInt(r, "AktHalbjahr", AktHalbjahr);
    r.WriteString(kParam, "AktSchuljahr", AktSchuljahr);
    writeInt(r, "LastDOW", LastDOW);
    writeInt(r, "AktJID", AktJID);
    writeInt(r, "AktKID", AktKID);
    writeInt(r, "AktFID", AktFID);
    writeInt(r, "AktJahrBID", AktJahrBID);
    writeInt(r, "LastPrID", LastPrID);
    // Only the day is written, matching readDay, so any time of day in STPLVon or STPLBis is lost.
    writeInt(r, "STPLVon", Trunc(STPLVon));
    writeInt(r, "STPLBis", Trunc(STPLBis));
    r.WriteInteger(kAnsicht, "PageIndex", PageIndex);
    // Stored as whole hundredths, as readHundredths expects: 0.25 is written as 25 and 4.5 as 450.
    writeInt(r, "cTendenz", hundredths(cTendenz));
    writeInt(r, "WarnLimit", hundredths(WarnLimit));
    writeInt(r, "Maxnote", Maxnote);
    writeInt(r, "AktSchnittart", AktSchnittart);
    writeInt(r, "AktSort", AktSort);
    writeInt(r, "ToCut", ToCut);
    writeBool(r, "SkalaInvers", SkalaInvers);
    writeBool(r, "VirtualSNr", VirtualSNr);
    writeBool(r, "InvertRotation", InvertRotation);
    writeInt(r, "OutlkSyncMode", OutlkSyncMode);
    writeInt(r, "SyncBackTime", SyncBackTime);
    writeBool(r, "AllSync", AllSync);
    r.WriteString(kParam, "LastSyncTime", DateTimeToStr(LastSyncTime));
}

// Writes only this one value and leaves every other stored setting as it is.
void SaveLastSyncTime()
{
    TRegIniFile r(RegKey);
    r.WriteString(kParam, "LastSyncTime", DateTimeToStr(LastSyncTime));
}

void LoadFormPos(TForm* form)
{
    // Dialog-style forms keep their own size and place; they are only coloured.
    if (form->BorderStyle() != bsDialog) {
        TRegIniFile r(RegKey);
        const QString section = form->objectName();
        int left = r.ReadInteger(section, "Left", form->Left());
        int top = r.ReadInteger(section, "Top", form->Top());
        const int width = r.ReadInteger(section, "Width", form->Width());
        const int height = r.ReadInteger(section, "Height", form->Height());
        const int state = r.ReadInteger(section, "WindowState", form->WindowState());
        // A hand-edited file may hold any int: the sums are taken wider.
        if (left > Screen->Width())
            left = Screen->Width() - 100;
        // On a screen 1920 pixels wide, a stored left of 5000 becomes 1820. A left of -300 with a
        // width of 200 sums to -100, which is under 50, so left becomes 0 and the form comes back
        // into view.
        if (qint64{left} + width < 50)
            left = 0;
        if (top > Screen->Height())
            top = Screen->Height() - 100;
        if (qint64{top} + height < 50)
            top = 0;
        // Deliberately: without a stored place the form is not placed, so it
        // opens centred instead of in the screen's top-left corner.
        if (r.ValueExists(section, "Left"))
            form->SetBounds(left, top, width, height);
        // The stored state is applied even when no position is stored. Only maximized is restored;
        // any other state leaves the form as it was created.
        if (state == wsMaximized)
            form->SetWindowState(wsMaximized);
    }
    ColorForm(form);
}

void SaveFormPos(TForm* form)
{
    TRegIniFile r(RegKey);
    const QString section = form->objectName();
    // Bounds are written only in the normal state. A maximized or minimized form therefore keeps
    // the normal bounds from an earlier save and reopens there when restored.
    if (form->WindowState() == wsNormal) {
        r.WriteInteger(section, "Left", form->Left());
        r.WriteInteger(section, "Top", form->Top());
        r.WriteInteger(section, "Width", form->Width());
        r.WriteInteger(section, "Height", form->Height());
    }
    r.WriteInteger(section, "WindowState", form->WindowState());
}

void InitSettingsUnit(const QString& progPath)
{
    DBReady = false;
    // Deliberately: no range until the timetable stores one; it then shows
    // the current school year. A fixed 2009/10 hid every later lesson.
    STPLVon = 0;
    STPLBis = 0;
    ProgPath = progPath.isEmpty() ? QCoreApplication::applicationDirPath() : progPath;
    // After AddBackslash the program folder ends in the path delimiter, so the folders below can
    // be joined by plain concatenation.
    AddBackslash(ProgPath);
    // These folders are defaults that LoadSettings may replace. HelpPath is never read from the
    // registry and always stays under the program folder.
    PicPath = ProgPath;
    DataPath = ProgPath + "DATA/";
    PRCPath = ProgPath;
    BackupPath = ProgPath + "BACKUP/";
    HelpPath = ProgPath + "HELP/";

    // Cleared so that values left by an earlier call are not taken as stored ones.
    Drucker.clear();
    Printer()->PdfFolder.clear();
    // The printer stored by the last session is the one LoadSettings takes;
    // without one, InitSystemPrinter asks the system.
    LoadSettings();

    // If the database exists in the program's own DATA folder but is not found, in any letter
    // case, under the stored DataPath, DataPath falls back to the program's DATA folder. Otherwise
    // the stored path stands.
    if (FileExists(ProgPath + "DATA/" + DBFileName) && FindFileIgnoringCase(DataPath, DBFileName).isEmpty())
        DataPath = ProgPath + "DATA/";
    // The version globals are filled last; TFrmSplash shows two of them.
    ReadVersionInfo();
}

// Asking the system loads the print service's libraries, a tenth of the
// start; so it is asked only without a printer stored by the last session,
// and the program's start asks once its main window shows.
void InitSystemPrinter()
{
    // Returning here keeps a printer stored by the last session from being replaced by the system
    // default.
    if (!Drucker.isEmpty())
        return;
    // MakeFileName turns the system's printer name into the section-name form that
    // Load/SavePrinterSettings use: spaces and slashes become underscores.
    if (!Printer()->Printers().isEmpty())
        Drucker = MakeFileName(Printer()->PrinterName());
    if (Drucker.isEmpty()) {
        MessageDlg(
            "Der aktuelle Drucker konnte nicht festgestellt werden.\r\n"
            "Für Druckfunktionen und Druckvorschau muss ein Drucker installiert sein.",
            mtInformation, {mbOK});
        return;
    }
    LoadPrinterSettings(Drucker);
}

// Writes every setting, and through SaveSettings also the current printer's own section.
void FinalizeSettingsUnit() { SaveSettings(); }
