/*
 * Holds small helpers shared across the program: path and file-name handling, flag words, date and
 * week arithmetic, text shortening, colour lookups, form colouring, chart markers sized by device
 * resolution, printer orientation and the opening of help pages. ReadVersionInfo fills the version
 * globals from build constants, and OpenHelpPage builds its paths from HelpPath in the settings
 * unit.
 */
#include "core/uUtils.h"

#include "Version.h"
#include "core/uSettings.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/Printers.h"

#include <QDir>
#include <algorithm>
#include <cmath>

QString ProductName, ProductVersion, FileVersion;
uint32_t FileVersionMS = 0, FileVersionLS = 0;

QString& AddBackslash(QString& path)
{
    // An empty path stays empty rather than becoming a bare delimiter.
    if (!path.isEmpty() && !path.endsWith(PathDelim))
        path += PathDelim;
    return path;
}

// True only when every bit of mask is set, so a mask of 0 always gives true.
bool HasFlag(uint32_t value, uint32_t mask) { return (value & mask) == mask; }
void ClearFlag(uint32_t& value, uint32_t mask) { value &= ~mask; }
void SetFlag(uint32_t& value, uint32_t mask) { value |= mask; }
void ChangeFlag(uint32_t& value, uint32_t mask, bool on) { on ? SetFlag(value, mask) : ClearFlag(value, mask); }
int IMax(int a, int b) { return a > b ? a : b; }

// The slashes are quoted, so they appear as written whatever the locale's date separator is. The
// result is month first, enclosed in # signs.
QString DateToSQL(TDateTime date) { return FormatDateTime(QStringLiteral("#mm\"/\"dd\"/\"yyyy#"), date); }

int WeekNumber(TDateTime date)
{
    const TDateTime d = Trunc(date);
    int year, month, day;
    DecodeDate(d, year, month, day);
    const TDateTime jan1 = EncodeDate(year, 1, 1);
    // w is the offset of 1 January within its week, and n counts whole weeks from the start of
    // that week. When w is under 4, the first partial week counts as week 1: with w 0, 1 January
    // is week 1 and the day 7 days later is week 2. When w is 4 or more, those first days give 0:
    // with w 4, 1 January gives 4/7 = 0 and the day 3 days later gives (3+4)/7 = 1.
    const int w = (DayOfWeek(jan1) + 5) % 7;
    int n = static_cast<int>(Round((d - jan1) + w)) / 7;
    if (w < 4)
        ++n;
    return n;
}

QString FirstLine(const QString& text)
{
    const int cr = text.indexOf(u'\r');
    return cr < 0 ? text : text.left(cr);
}

QString FirstLineMax(const QString& text, int n)
{
    // The limit n applies only when the text has no CR. A first line longer than n is returned
    // whole.
    const int cr = text.indexOf(u'\r');
    return cr < 0 ? text.left(n) : text.left(cr);
}

// With size 10, a 12-character text gives its first 7 characters plus "...", 10 characters in all.
QString ShortText(const QString& text, int size) { return text.length() > size ? text.left(size - 3) + "..." : text; }

QString MakeFileName(const QString& text)
{
    QString out = text;
    // Every character other than ASCII letters, digits, '-', '.' and '_' becomes '_', and the
    // length is kept: "HP LaserJet 4/5" becomes "HP_LaserJet_4_5".
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool allowed = u == u'-' || u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') ||
                             (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!allowed)
            c = u'_';
    }
    return out;
}

QString FindFileIgnoringCase(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    QString dir = folder;
    AddBackslash(dir);
    // The exact name is tried first. Only then are the folder's files, hidden ones included,
    // compared without regard to case, and the first match in listing order is returned.
    if (FileExists(dir + name))
        return dir + name;
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files)
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return dir + file;
    return QString();
}

TColor GetMarkColor(int code)
{
    switch (code) {
    case 1: return 0x0066FFFF;
    case 2: return 0x00FFFF66;
    case 3: return 0x00FF66FF;
    default: return clBtnFace;
    }
}

TColor GetTypColor(int code)
{
    static const TColor colors[] = {0x00FF8888, 0x0088FF88, 0x008888FF, 0x00FFFF88, 0x0088FFFF, 0x00FF88FF};
    // Codes 1 to 6 index the table; any other code gives grey.
    return code >= 1 && code <= 6 ? colors[code - 1] : 0x888888;
}

TColor GetTypColorLight(int code)
{
    static const TColor colors[] = {0x00FFEEEE, 0x00EEFFEE, 0x00EEEEFF, 0x00FFFFEE, 0x00EEFFFF, 0x00FFEEFF};
    return code >= 1 && code <= 6 ? colors[code - 1] : 0xEEEEEE;
}

void ColorForm(TForm* form)
{
    const TColor color = clBtnFace;
    const QWidget* client = form->Client();
    // Only panels placed directly on the form or on its client area are recoloured; nested panels
    // keep their colour.
    for (TPanel* panel : form->findChildren<TPanel*>())
        if (panel->parentWidget() == form || panel->parentWidget() == client)
            panel->SetColor(color);
    for (TStringGrid* grid : form->findChildren<TStringGrid*>())
        grid->SetFixedColor(color);
    form->SetColor(ColorToRGB(color));
}

int ScreenPixels(const TCanvas& canvas, int pixels)
{
    // The factor is never below 1, so low-resolution devices never shrink a measure. At 600 dpi
    // the factor is 6.25, and 3 screen pixels become 18.75, rounded to 19.
    const double factor = std::max(1.0, canvas.PixelsPerInchY() / double(kScreenPixelsPerInch));
    return static_cast<int>(std::lround(pixels * factor));
}

// Deliberately: the markers are 3 screen pixels wide on every device; 3
// device pixels on a printer would be a quarter millimetre, too small to see.
void DrawMarkCircle(TCanvas& canvas, int x, int y)
{
    const int r = ScreenPixels(canvas, 3);
    canvas.Brush.SetStyle(bsClear);
    canvas.Ellipse(x - r, y - r, x + r, y + r);
}

void DrawMarkSquare(TCanvas& canvas, int x, int y)
{
    const int r = ScreenPixels(canvas, 3);
    canvas.Brush.SetStyle(bsClear);
    canvas.Rectangle(x - r, y - r, x + r + 1, y + r + 1);
}

void DrawMarkDiamond(TCanvas& canvas, int x, int y)
{
    const int r = ScreenPixels(canvas, 3);
    canvas.Brush.SetStyle(bsClear);
    canvas.MoveTo(x, y - r);
    canvas.LineTo(x + r, y);
    canvas.LineTo(x, y + r);
    canvas.LineTo(x - r, y);
    canvas.LineTo(x, y - r);
}

void DrawMarkCross(TCanvas& canvas, int x, int y)
{
    const int r = ScreenPixels(canvas, 3);
    canvas.Brush.SetStyle(bsClear);
    canvas.MoveTo(x - r, y - r);
    canvas.LineTo(x + r, y + r);
    canvas.MoveTo(x + r, y - r);
    canvas.LineTo(x - r, y + r);
}

int GetLandscapeRotation(int printerIndex, bool asRotation)
{
    const int previous = Printer()->PrinterIndex();
    Printer()->SetPrinterIndex(printerIndex);
    // The printer index is switched only for this query and restored at once, so the current
    // printer is the same afterwards.
    const int capability = Printer()->DeviceCapability(printerIndex, DC_ORIENTATION);
    Printer()->SetPrinterIndex(previous);
    if (!asRotation)
        return capability;
    // DC_ORIENTATION reports the landscape angle as 90 or 270, or 0 when the printer has no
    // landscape. A value of 90 or 0 gives 270, and 270 gives 90.
    return capability < 181 ? 270 : 90;
}

void ReadVersionInfo()
{
    FileVersionMS = (uint32_t(QM_FILE_VERSION_MAJOR) << 16) | uint32_t(QM_FILE_VERSION_MINOR);
    FileVersionLS = (uint32_t(QM_FILE_VERSION_PATCH) << 16) | uint32_t(QM_FILE_VERSION_BUILD);
    FileVersion = QStringLiteral("%1.%2.%3.%4")
                      .arg(QM_FILE_VERSION_MAJOR)
                      .arg(QM_FILE_VERSION_MINOR)
                      .arg(QM_FILE_VERSION_PATCH)
                      .arg(QM_FILE_VERSION_BUILD);
    ProductName = QStringLiteral(QM_PRODUCT_NAME);
    ProductVersion = QStringLiteral(QM_PRODUCT_VERSION);
}

// Deliberately: a help page that is missing or cannot be opened is said; the
// shell's answer was ignored, so "Hilfe" did nothing without a word.
void OpenHelpPage(const QString& page, int showCmd)
{
    const QString file = HelpPath + page;
    if (!FileExists(file)) {
        MessageDlg("Die Hilfeseite " + page + " ist nicht installiert.", mtInformation, {mbOK});
        return;
    }
    // ShellExecute returns 32 or less when it fails.
    if (ShellExecute("OPEN", file, QString(), QString(), showCmd) <= 32)
        MessageDlg("Die Hilfeseite " + page + " konnte nicht geöffnet werden.", mtError, {mbOK});
}
