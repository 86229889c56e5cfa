/*
 * Holds the timetable's lessons and the dialog for one lesson. TEntry keeps one weekly lesson as a
 * start and end TDateTime: their date parts bound its validity and their time parts give the
 * hours. TSTPLList loads those entries for a date range through dmQuilmar, paints them as a week
 * grid and stores or deletes them. Paint caches the grid geometry in the list and HitTest reads
 * that cache, so a point maps to a weekday and time only as laid out by the last paint. TFrmSTPL
 * reads and writes class and subject through dmMain's current selection, so LoadEntry must come
 * before ShowModal and StoreEntry after it.
 */
#include "calendar/uSTPL.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uKlGrFach.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

const QString cDocCaption = QStringLiteral("Quilmar Dokumentverwaltung: ");
const QString cKeineDatei = QStringLiteral("* Keine Datei *");
const QString cVorschau = QStringLiteral("Vorschau ");
const QString cErrCloseTables = QStringLiteral("Fehler beim Schließen offener Tabellen.\r\nVorgang fortsetzen?");
const QString cErrNoFile = QStringLiteral("Eine Datei mit dem angegebenen Namen/Pfad existiert nicht!");
const QString cErrNoText = QStringLiteral("Keine Textdatei.");
const QString cAskDelDoc = QStringLiteral(
    "Mit dem Löschen eines Dokuments aus der Dokumentliste werden alle\r\nVerknüpfungen zur Unterrichtsplanung "
    "gelöscht. Fortfahren?.");
const QString cErrSaveDoc = QStringLiteral("Geändertes Dokument konnte nicht gespeichert werden.");
const QString cErrSplit = QStringLiteral("Termin konnte nicht fehlerfrei gesplittet werden: ");
const QString cAskDelUPL = QStringLiteral("Aktuelle Zuordnung aus der Unterrichtsplanung löschen?");
const QString cAskPaste =
    QStringLiteral("Aktuellen Inhalt des Dokuments mit dem Inhalt der Zwischenablage überschreiben?");
const QString cAskDelEntry = QStringLiteral("Diesen Termin/Stundenplaneintrag löschen?");
const QString cAskDelDerived = QStringLiteral("Alle von diesem Eintrag abgeleiteten Termine löschen?");
const QString cAskIgnoreSave = QStringLiteral("Fehler beim Speichern. Ignorieren?");
const QString cAskAssignAgain = QStringLiteral("Einheit ist bereits diesem Termin zugeordnet. Noch einmal zuordnen?");
const QString cAskDelThema = QStringLiteral("Thema mit allen Verknüpfungen löschen?");
const QString cAskDelEinheit = QStringLiteral("Einheit mit allen Verknüpfungen löschen?");

QString UPLPath;
TFormOnDemand<TFrmSTPL> FrmSTPL;

void InitSTPLUnit()
{
    // ForceDirectories also creates any missing parent folders, so the folder exists before any
    // document is written into it.
    UPLPath = IncludeTrailingPathDelimiter(ProgPath) + "UPlanung" + PathDelim;
    ForceDirectories(UPLPath);
}

bool IsURL(const QString& text)
{
    for (const char* prefix : {"http://", "https://", "ftp://"})
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// ------------------------------------------------------------------ TEntry

namespace {

// Only the time-of-day part matters here; the date part of t is ignored.
int hourOf(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return h;
}

int minuteOf(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return m;
}

}  // namespace

// DayOfWeek counts Sunday as 1 through Saturday as 7, and this shifts it to Monday first. Sunday 1
// gives (1+5)%7+1 = 7, and Monday 2 gives (2+5)%7+1 = 1.
int TEntry::Weekday() const { return (DayOfWeek(Beginn) + 5) % 7 + 1; }
int TEntry::StartHour() const { return hourOf(Beginn); }
int TEntry::StartMinute() const { return minuteOf(Beginn); }
int TEntry::EndHour() const { return hourOf(Ende); }
int TEntry::EndMinute() const { return minuteOf(Ende); }

QString TEntry::TimeText() const { return FormatDateTime("hh:nn", Beginn) + "-" + FormatDateTime("hh:nn", Ende); }

// The double modulo keeps the step between 0 and 6 even when d is below the current weekday. For
// example, from Friday 5 to Tuesday 2: (2-5)%7 = -3, then (-3+7)%7 = 4, so Beginn moves four days
// forward.
void TEntry::SetWeekday(int d) { Beginn += ((d - Weekday()) % 7 + 7) % 7; }

// ------------------------------------------------------------------ TSTPLList

TSTPLList::TSTPLList() : LastDOW(::LastDOW) {}

void TSTPLList::Load(TDateTime D1, TDateTime D2)
{
    // The list is cleared first, so without dmQuilmar it stays empty rather than keeping the
    // lessons of an earlier range.
    Items.clear();
    if (dmQuilmar)
        dmQuilmar->LoadStplEntries(Items, D1, D2, dmMain->GetAktJahrID());
}

void TSTPLList::Save(TEntry& entry)
{
    if (!entry.Deleted) {
        dmQuilmar->SaveStplEntry(entry);
        return;
    }
    // An entry never stored has no row to delete, so it is dropped without asking.
    if (entry.New || entry.TID <= 0)
        return;
    if (MessageDlg(cAskDelEntry, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    dmQuilmar->DeleteStplEntry(entry);
    // The second question comes only after the lesson's own row was deleted, so answering No keeps
    // its split appointments.
    if (MessageDlg(cAskDelDerived, mtConfirmation, {mbYes, mbNo}) == mrYes)
        dmQuilmar->DeleteStplDetails(entry);
}

void TSTPLList::Paint(TCanvas& canvas, const TRect& r)
{
    // Anything other than a raster display counts as a printer, which gets thicker lines and a
    // white background instead of yellow.
    const bool printer = canvas.DeviceCaps(TECHNOLOGY) != DT_RASDISPLAY;
    // Pixels per millimetre, because HORZSIZE is the width in millimetres. A screen gives about 3
    // to 4, a 600 dpi printer about 23. Both max calls keep this at 1 or more, even when a device
    // reports 0.
    const int p = std::max(1, canvas.DeviceCaps(HORZRES) / std::max(1, canvas.DeviceCaps(HORZSIZE)));
    canvas.Pen.SetColor(clBlack);
    canvas.Pen.SetWidth(printer ? 2 : 1);
    canvas.Brush.SetColor(printer ? clWhite : clYellow);
    canvas.FillRect(r);

    // These values are cached for HitTest. A print repaints them with printer geometry, so the
    // screen must be painted again before the next click.
    rect_ = r;
    gutter_ = canvas.TextWidth("  00:00  ");
    header_ = canvas.TextHeight("  00:00  ") + 6;
    // There is one column per shown day: LastDOW 4 gives 5 columns (Monday to Friday). With
    // FirstHr 7 and LastHr 18 there are 12 rows.
    colWidth_ = std::max(1, (r.Right - r.Left - gutter_) / (LastDOW + 1));
    rowHeight_ = std::max(1, (r.Bottom - r.Top - header_) / std::max(1, LastHr - FirstHr + 1));

    const TFont font = canvas.Font;
    canvas.Font.SetStyle(fsBold);
    canvas.Brush.SetStyle(bsClear);
    // Day 0 is 30 December 1899, so day 2 is the Monday the weekday labels count from.
    const TDateTime monday = 2;  // 1 January 1900 was a Monday
    for (int i = 0; i <= LastDOW; ++i)
        canvas.TextOut(r.Left + gutter_ + i * colWidth_ + (colWidth_ - canvas.TextWidth("Mon")) / 2, r.Top + 3,
                       FormatDateTime("ddd", monday + i));
    // The bold style is for the day header only, so the saved font is restored before the hour
    // labels are drawn.
    canvas.Font = font;
    for (int h = FirstHr; h <= LastHr; ++h)
        canvas.TextOut(r.Left + 5, r.Top + header_ + (h - FirstHr) * rowHeight_ + (rowHeight_ - header_) / 2,
                       FormatDateTime("hh:nn", EncodeTime(h, 0, 0, 0)));
    if (GridLines) {
        for (int i = 0; i <= 6; ++i) {
            canvas.MoveTo(r.Left + gutter_ + i * colWidth_, r.Top);
            canvas.LineTo(r.Left + gutter_ + i * colWidth_, r.Bottom);
        }
        for (int j = 0; j <= LastHr - FirstHr; ++j) {
            canvas.MoveTo(r.Left, r.Top + header_ + j * rowHeight_);
            canvas.LineTo(r.Right, r.Top + header_ + j * rowHeight_);
        }
    }

    // The pen width scales with device resolution: a screen at 4 px/mm gives 1, a printer at 23
    // px/mm gives 7.
    canvas.Pen.SetWidth(std::max(1, p / 3));
    for (const auto& e : Items) {
        const int d = e->Weekday();
        const int left = r.Left + gutter_ + (d - 1) * colWidth_ + p / 2 + 1;
        const int right = r.Left + gutter_ + d * colWidth_ - p / 2 + 1;
        const int rowTop = r.Top + header_ + (e->StartHour() - FirstHr) * rowHeight_;
        int top = rowTop + int(Round(e->StartMinute() / 60.0 * rowHeight_)) + 1;
        // A start on a full hour lands one pixel below the row line, so it is pulled back onto the
        // line. With rowHeight 40 and FirstHr 7, a lesson at 8:00 has top offset 41, 41 % 40 = 1,
        // so it becomes 40.
        if ((top - r.Top - header_) % rowHeight_ == 1)
            --top;
        int bottom =
            r.Top + header_ + (e->EndHour() - FirstHr) * rowHeight_ + int(Round(e->EndMinute() / 60.0 * rowHeight_));
        // An end on a full hour is pushed one pixel past the row line. Ending at 9:00 gives offset
        // 80, 80 % 40 = 0, so it becomes 81.
        if ((bottom - r.Top - header_) % rowHeight_ == 0)
            ++bottom;
        canvas.Brush.SetColor(clWhite);
        canvas.Rectangle(left, top, right, bottom);
        const TRect inner = Rect(left + p, top + p, right - p, bottom - p);
        const QString time = e->TimeText();
        const int timeWidth = canvas.TextWidth(time);
        canvas.Brush.SetStyle(bsClear);
        // The time is right-aligned at the top of the box. Class and subject are clipped to the
        // space left of it, leaving a 2-pixel gap.
        canvas.TextRect(inner, inner.Right - timeWidth, inner.Top, time);
        canvas.TextRect(Rect(inner.Left, inner.Top, inner.Right - timeWidth - 2, inner.Bottom), inner.Left, inner.Top,
                        e->KlGr + ", " + e->Fach);
    }
}

void TSTPLList::HitTest(int x, int y, int& weekday, int& hour, int& minute) const
{
    // Columns and rows are counted from the cached layout of the last Paint. Integer division
    // truncates toward zero, so a point just left of the grid also gives weekday 1, and a point in
    // the gutter or header can give out-of-range values.
    weekday = (x - rect_.Left - gutter_) / colWidth_ + 1;
    hour = (y - rect_.Top - header_) / rowHeight_ + FirstHr;
    // The offset within the row is scaled to twelve steps and rounded, then turned into minutes.
    // With rowHeight 40, offset 17 gives 5.1, so 5 steps and 25 minutes. Offset 39 gives 12 steps,
    // so minute can be 60, which equals the next full hour.
    minute = int(Round(double((y - rect_.Top - header_) % rowHeight_) / rowHeight_ * 12)) * 5;
}

TEntry* TSTPLList::FindEntry(int hour, int minute, int weekday)
{
    // Start and end are compared as decimal hours, inclusive at both ends. So a lesson ending at
    // 9:00 and another starting at 9:00 both match 9:00, and the one earlier in Items wins.
    const double at = hour + minute / 60.0;
    for (const auto& e : Items) {
        if (e->Weekday() == weekday && e->StartHour() + e->StartMinute() / 60.0 <= at &&
            e->EndHour() + e->EndMinute() / 60.0 >= at) {
            // A lesson found in the loaded list counts as already stored, so a later delete in
            // Save reaches the database.
            e->New = false;
            return e.get();
        }
    }
    return nullptr;
}

// ------------------------------------------------------------------ TFrmSTPL

TFrmSTPL::TFrmSTPL()
{
    // The on-demand holder is set to this dialog, so code reaching FrmSTPL uses this instance.
    FrmSTPL = this;
    setObjectName("FrmSTPL");
    SetCaption("Quilmar Termine - Stundenplan");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    KlGrF = new TfraKlGrFach(Client(), "KlGrF");
    layout->addWidget(KlGrF, 1);
    auto* form = new QFormLayout;
    auto pair = [this, form](const QString& label, QWidget* from, const QString& between, QWidget* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(between, Client()));
        row->addWidget(to);
        form->addRow(label, row);
    };
    dtBeginn = new TDateTimePicker(Client(), "dtBeginn");
    dtEnde = new TDateTimePicker(Client(), "dtEnde");
    pair("Gültigkeit von", dtBeginn, "bis:", dtEnde);
    cbDOW = new QComboBox(Client());
    cbDOW->setObjectName("cbDOW");
    cbDOW->addItems({"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"});
    form->addRow("Wochentag:", cbDOW);
    auto timeEdit = [this](const char* name) {
        auto* e = new QTimeEdit(Client());
        e->setObjectName(name);
        e->setDisplayFormat("HH:mm");
        return e;
    };
    dtVon = timeEdit("dtVon");
    dtBis = timeEdit("dtBis");
    pair("Zeit:", dtVon, "-", dtBis);
    seStdNr = new TSpinEdit(Client(), "seStdNr");
    seStdNr->SetMinValue(0);
    seStdNr->SetMaxValue(20);
    form->addRow("Std.Nr.", seStdNr);
    lbCnt = new QLabel(Client());
    lbCnt->setObjectName("lbCnt");
    form->addRow("Gesplittete Einträge:", lbCnt);
    layout->addLayout(form);

    btnOK = MakeOkButton(Client());
    btnDelete = new TButton(Client(), "btnDelete", "Löschen");
    btnDelete->setToolTip("Termin löschen");
    // Delete also closes with mrOk and only sets DeleteEntry. The caller tells a delete from a
    // save by that flag, and FormCloseQuery skips its checks for it.
    btnDelete->ModalResult = mrOk;
    btnDelete->OnClick = [this] { DeleteEntry = true; };
    btnSplit = new TButton(Client(), "btnSplit", "Splitten");
    btnSplit->setToolTip("Termin in Einzeltermine aufpslitten");
    btnSplit->ModalResult = mrOk;
    btnSplit->OnClick = [this] { SplitEntry = true; };
    Button1 = MakeCancelButton(Client(), "Abbrechen", "Button1");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnSplit);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    // Both flags are reset on each show, so a choice from an earlier opening does not carry over.
    OnShow = [this] {
        DeleteEntry = false;
        SplitEntry = false;
    };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(520, 460);
}

void TFrmSTPL::LoadEntry(const TEntry& entry)
{
    dtBeginn->setDate(DateTimeToQDate(entry.Beginn));
    dtEnde->setDate(DateTimeToQDate(entry.Ende));
    // Only the fractional part of each value is used, which is the time of day.
    dtVon->setTime(DateTimeToQDateTime(Frac(entry.Beginn)).time());
    dtBis->setTime(DateTimeToQDateTime(Frac(entry.Ende)).time());
    // Weekday 1 (Monday) maps to index 0, matching the order of the combo items.
    cbDOW->setCurrentIndex(entry.Weekday() - 1);
    // Class and subject are shown through the data module's current selection. Ids of 0 or below
    // leave the previous selection in place.
    if (entry.KID > 0)
        dmMain->SetAktKlGr(entry.KID);
    if (entry.FID > 0)
        dmMain->SetAktFach(entry.FID);
    seStdNr->SetValue(entry.StdNr);
    lbCnt->setText(IntToStr(entry.Anzahl));
}

void TFrmSTPL::StoreEntry(TEntry& entry) const
{
    // The time becomes a fraction of a day: 08:30 is 30,600,000 ms, and divided by 86,400,000 that
    // gives about 0.3542.
    auto timeOf = [](const QTimeEdit* e) { return e->time().msecsSinceStartOfDay() / 86400000.0; };
    entry.Beginn = QDateToDateTime(dtBeginn->date()) + timeOf(dtVon);
    entry.Ende = QDateToDateTime(dtEnde->date()) + timeOf(dtBis);
    entry.KID = dmMain->GetAktKlGrID();
    entry.FID = dmMain->GetAktFachID();
    entry.StdNr = seStdNr->Value();
    // The weekday is applied after Beginn is set, so the start moves forward from the chosen first
    // day to the chosen weekday.
    entry.SetWeekday(cbDOW->currentIndex() + 1);
    // The short names are copied for painting, so the grid can label the lesson without looking up
    // its ids.
    entry.KlGr = dmMain->GetAktKlGrKurz();
    entry.Fach = dmMain->GetAktFachName();
}

// Deliberately: a lesson that would not show in the timetable, or whose
// validity or time ends before it begins, is not stored; the dialog says why.
void TFrmSTPL::FormCloseQuery(bool& canClose)
{
    // Only an OK close is checked; Cancel and Delete close without checks.
    if (ModalResult() != mrOk || DeleteEntry)
        return;
    QString problem;
    if (dmMain->GetAktKlGrID() <= 0 || dmMain->GetAktFachID() <= 0)
        problem = "Bitte eine Klasse oder Gruppe und ein Fach wählen.";
    else if (dtEnde->date() < dtBeginn->date())
        problem = "Die Gültigkeit endet vor ihrem Beginn.";
    else if (dtBis->time() <= dtVon->time())
        problem = "Die Stunde endet nicht nach ihrem Beginn.";
    if (problem.isEmpty())
        return;
    MessageDlg(problem, mtError, {mbOK});
    // The dialog stays open, so the split request is cleared; a later OK does not split unless
    // Splitten is pressed again.
    SplitEntry = false;
    canClose = false;
}
