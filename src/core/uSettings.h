#pragma once
// The program's settings: plain global variables with built-in defaults,
// read from the user's registry key at start and written back at the end.
// Other parts read and change them directly.

#include "platform/SysUtils.h"

#include <QString>

class TForm;

// The program's registry key.
inline const QString RegKey = QStringLiteral("Software\\Selvan-Works\\RA4");
// The presets the handheld conduit reads, written by the handheld installation.
inline const QString ConduitRegKey = QStringLiteral("Software\\Selvan-Works\\RA4Conduit");

// Folders, each ending in the path delimiter.
extern QString ProgPath;
extern QString DataPath;
extern QString PicPath;
extern QString BackupPath;
extern QString PRCPath;
extern QString HelpPath;

extern QString Drucker;             // the current printer, as a valid file name
extern TDateTime STPLVon, STPLBis;  // the timetable's validity range; 0 while none was stored
extern bool DBReady;
extern QString DBFileName;
extern QString OutlkFileName;
extern int AktPrID;

// Section "Param".
extern int cDayCount, FirstHr, LastHr, FirstHrStpl, LastHrStpl, StdDauer, StdMinTick, DeltaUWKW, WCnt;
extern bool DoUW, ShowKatNr, ShowSGAnm, UPLAlle, FitToHeight;
extern int cHorz, cVert, cLeft, cRight, cTop, cBottom;
extern int AktHalbjahr;
extern QString AktSchuljahr;
extern int LastDOW, AktJID, AktKID, AktFID, AktJahrBID, LastPrID;
extern double cTendenz, WarnLimit;
extern int Maxnote, AktSchnittart, AktSort, ToCut;
extern bool SkalaInvers, VirtualSNr, InvertRotation;
extern int OutlkSyncMode, SyncBackTime;
extern bool AllSync;
extern TDateTime LastSyncTime;
extern QString ICalFileName;  // the calendar exchange's file; empty: "Kalender.ics" in DataPath
// Per printer.
extern int OutputBin;
extern bool WaitA5;
extern int Copies;
// Section "Ansicht".
extern int PageIndex;

// The program's own values of every setting, as before the first load.
void SetDefaultSettings();
void LoadSettings();
void SaveSettings();
// Writes LastSyncTime at once, so a run is not replayed after a crash.
void SaveLastSyncTime();
void LoadPrinterSettings(const QString& name);
void SavePrinterSettings(const QString& name);
void LoadFormPos(TForm* form);
void SaveFormPos(TForm* form);

// The settings unit's start routine: defaults, program folder and its
// folders, the current printer, the stored settings, the data-folder
// fallback and the version. progPath stands in for the program's folder
// (tests); empty means the folder of the running program file.
void InitSettingsUnit(const QString& progPath = QString());
// Without a stored printer: the system's default printer and its stored
// settings, or a message that there is none.
void InitSystemPrinter();
// The settings unit's end routine: writes every setting back.
void FinalizeSettingsUnit();
