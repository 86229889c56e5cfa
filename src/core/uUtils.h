#pragma once
// Small routines used throughout the program: paths, flag words, the SQL
// date literal, week numbers, text helpers, mark and grade-type colours,
// form colouring, graph markers, landscape rotation, the version text and the
// help pages.

#include "platform/Graphics.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"

#include <QString>
#include <cstdint>

class TForm;

QString& AddBackslash(QString& path);
bool HasFlag(uint32_t value, uint32_t mask);
void ClearFlag(uint32_t& value, uint32_t mask);
void SetFlag(uint32_t& value, uint32_t mask);
void ChangeFlag(uint32_t& value, uint32_t mask, bool on);
// The program keeps flag words in signed integer fields as well.
inline bool HasFlag(int value, int mask) { return HasFlag(uint32_t(value), uint32_t(mask)); }
inline void ClearFlag(int& value, int mask) { value &= ~mask; }
inline void SetFlag(int& value, int mask) { value |= mask; }
inline void ChangeFlag(int& value, int mask, bool on) { on ? SetFlag(value, mask) : ClearFlag(value, mask); }
int IMax(int a, int b);
QString DateToSQL(TDateTime date);
int WeekNumber(TDateTime date);
QString FirstLine(const QString& text);
QString FirstLineMax(const QString& text, int n);
// The text as a calculated field of size characters shows it: a longer one
// is cut and ends in "...".
QString ShortText(const QString& text, int size);
QString MakeFileName(const QString& text);
// The file name in folder as the program's original file system finds it:
// the exact name, else one that differs only in letter case. Empty when
// there is neither (or no folder).
QString FindFileIgnoringCase(const QString& folder, const QString& name);

TColor GetMarkColor(int code);
TColor GetTypColor(int code);
TColor GetTypColorLight(int code);
void ColorForm(TForm* form);

// The resolution the program's measures in pixels are meant for.
inline constexpr int kScreenPixelsPerInch = 96;
// A measure given in screen pixels, in pixels of the canvas's device: the
// same on screen, larger on a printer or PDF so it keeps its size on paper.
int ScreenPixels(const TCanvas& canvas, int pixels);

// The markers of a chart's series, about (x, y), 3 screen pixels wide.
void DrawMarkCircle(TCanvas& canvas, int x, int y);
void DrawMarkSquare(TCanvas& canvas, int x, int y);
void DrawMarkDiamond(TCanvas& canvas, int x, int y);
void DrawMarkCross(TCanvas& canvas, int x, int y);

int GetLandscapeRotation(int printerIndex, bool asRotation);

// The program's version, as ReadVersionInfo found it.
extern QString ProductName;
extern QString ProductVersion;
extern QString FileVersion;     // four numbers joined by "."
extern uint32_t FileVersionMS;  // major << 16 | minor
extern uint32_t FileVersionLS;  // patch << 16 | build
void ReadVersionInfo();

// Opens the page of the help folder with the desktop's program for it. A
// page that is not installed, or that the desktop cannot open, is said.
void OpenHelpPage(const QString& page, int showCmd = SW_SHOWNORMAL);
