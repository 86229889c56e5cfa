/*
 * Draws one calendar day on any canvas and wraps that drawing in a Qt widget that selects, edits,
 * drags and drops appointment boxes. PaintTag places each drawn box by writing its BoundsRect, and
 * TerminAt, the tooltip and the drag code hit-test against those rectangles, so hit tests reflect
 * the last paint. Boxes are named by their Serial in posted WM_TAG messages and in drag data, and
 * each handler looks the serial up again, so a box that has left the day is simply not found. A
 * drop changes Beginn and Ende at once and posts tcMoved; only when that message is handled is the
 * box stored and are both days reloaded.
 */
#include "calendar/uTermine.h"

#include "calendar/uDmQuilmar.h"
#include "core/uUtils.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Drag payload is "window handle:serial" in decimal, read back by dragged().
const QString kTerminMime = QStringLiteral("application/x-quilmar-termin");
// TDateTime counts days, so one hour is 1/24.
constexpr double kHour = 1.0 / 24;

}  // namespace

int MinTickOfIndex(int index)
{
    // Indexes 0 to 8 map to the grid minutes in order; any other index falls back to 15 minutes,
    // e.g. index 5 and index 9 both give mt15Min.
    static const int minutes[] = {mtNone, mt05Min, mt06Min, mt10Min, mt12Min, mt15Min, mt20Min, mt30Min, mt60Min};
    return index >= 0 && index < 9 ? minutes[index] : mt15Min;
}

// ------------------------------------------------------------------ geometry

int TTagAnsicht::Gutter(TCanvas& canvas) const
{
    // The width of two digits plus 4 pixels holds the hour labels; the canvas keeps the view's
    // font afterwards.
    canvas.Font = Font;
    return canvas.TextWidth(QStringLiteral("00")) + 4;
}

int TTagAnsicht::HeaderHeight(TCanvas& canvas) const
{
    canvas.Font = Font;
    // "Gg" measures ascender and descender together; as in Gutter, the canvas font is left set.
    return canvas.TextHeight(QStringLiteral("Gg")) + 3;
}

// Deliberately: an end not after the start shows one hour, instead of a
// scale of no or negative length.
TDateTime TTagAnsicht::VisibleEnd() const { return EndTime > StartTime ? EndTime : StartTime + kHour; }

double TTagAnsicht::PixelsPerDay(int height, int header) const
{
    // One hour is added to the span so the last hour gets room under its line. Example: 8:00 to
    // 18:00 is 10 + 1 = 11 hours; height 400, border 3, header 17 gives 376 / (11/24) ≈ 820 px per
    // day, about 34 px per hour. A control smaller than border plus header gives zero or less,
    // which TimeAtY guards against.
    return (height - 1 - 2 * BorderWidth - header) / (VisibleEnd() - StartTime + kHour);
}

TDateTime TTagAnsicht::TimeAtY(int y, int height, int header) const
{
    const double P = PixelsPerDay(height, header);
    // With no usable scale the start time is returned instead of dividing by zero or a negative
    // factor.
    const double t = P > 0 ? (y - header - BorderWidth) / P + StartTime : StartTime;
    // Deliberately: without a minute grid the time is taken to the minute.
    const int perHour = MinTick > 0 ? 60 / MinTick : 60;
    // Rounds down to the grid: with a 15-minute grid, perHour is 4 and 8:15:03 gives floor(33.03)
    // / 96 = 8:15.
    return std::floor(t * 24 * perHour) / (24 * perHour);
}

TColor FeiertagColor(int mark)
{
    switch (mark) {
    case ftFeiertag: return clRed;
    case ftFerien: return 0x008000;
    default: return clBlack;
    }
}

// A status text, such as the drag time, replaces the date; in timetable mode only the weekday is
// shown.
QString TagHeaderText(const TTagAnsicht& a, const TTagDaten& daten)
{
    if (!a.StatusText.isEmpty())
        return a.StatusText;
    return FormatDateTime(a.Stundenplan ? QStringLiteral("ddd") : QStringLiteral("ddd, d.m.yy"), daten.Day);
}

// Uses its own colours rather than FeiertagColor, so header and date label differ for ftFerien.
TColor TagHeaderFontColor(const TTagAnsicht& a, const TTagDaten& daten)
{
    switch (daten.Feiertag) {
    case ftFeiertag: return clRed;
    case ftFerien: return 0x00FF00;
    default: return a.Active ? clCaptionText : clInactiveCaptionText;
    }
}

// ------------------------------------------------------------------ drawing

namespace {

void paintScale(TCanvas& canvas, const TTagAnsicht& a, int height, int header, int gutter, int R, double P)
{
    const int BW = a.BorderWidth;
    // Maps a day fraction to a y inside the scale, below header and border.
    auto yOf = [&](double t) { return static_cast<int>(Round((t - a.StartTime) * P)) + BW + header; };
    auto hourLine = [&](double t, int y) {
        canvas.MoveTo(0, y);
        canvas.LineTo(R, y);
        // Hour labels are left out near the bottom edge, where their text would not fit.
        if (header + y < height) {
            canvas.Brush.SetStyle(bsClear);
            canvas.TextOut(2, y + 1, IntToStr(Round(t * 24)));
        }
    };
    // The scale runs to the extra hour that PixelsPerDay leaves room for.
    const double end = a.VisibleEnd() + kHour;
    // The 1e-9 tolerances keep floating error from skipping or adding an hour at the edges.
    if (a.MinTick <= 0) {
        // No minute grid: the whole hours only.
        for (double h = std::ceil(a.StartTime * 24 - 1e-9); h / 24 < end - 1e-9; ++h)
            hourLine(h / 24, yOf(h / 24));
        return;
    }
    const double step = a.MinTick / 1440.0;
    // Starts at the grid time of y = BW, which lies header pixels above the scale, so the first
    // ticks can land in the header band; the header, when shown, is painted over them later.
    for (double t = a.TimeAtY(BW, height, header); t < end - 1e-9; t += step) {
        const int y = yOf(t);
        // A tick within 2 minutes (1/30 hour) of a whole hour counts as an hour line, absorbing
        // the error summed by t += step; with a 20-minute grid 8:20 is a third of an hour off and
        // gets only a short mark.
        if (std::fabs(Round(t * 24) - t * 24) < 1.0 / 30) {
            hourLine(t, y);
        } else {
            canvas.MoveTo(gutter, y);
            canvas.LineTo(gutter + BW, y);
        }
    }
}

int placeTimed(TTermin& t, const TRect& r, double day, double S, double P)
{
    // from and to are compared with the start time, so they are in the same day fractions.
    const auto [from, to] = spanOn(t, day);
    int result = 0;
    int offset = 0;
    // A box beginning above the visible start is pinned to the top and reported.
    if (from < S)
        result = plStartsEarly;
    else
        offset = static_cast<int>(Round((from - S) * P));
    // At least 10 px high so short items stay visible. Example at 820 px per day from 8:00: 9:00
    // to 9:30 gives offset 34, end 51, height 51 − 34 + 1 = 18.
    int height = std::max(10, static_cast<int>(Round((to - S) * P)) - offset + 1);
    const int top = r.Top + offset;
    // A box reaching below the area is shortened to what is left, possibly to zero height, and
    // reported.
    if (top + height > r.Bottom) {
        result |= plCutOff;
        height = std::max(0, r.Bottom - r.Top - offset);
    }
    t.BoundsRect = Bounds(r.Left, top, r.Width(), height);
    return result;
}

int placeTask(TTermin& t, const TRect& r, int lineHeight, int& y, bool oneLine)
{
    int result = 0;
    // An empty description still takes one line; lineHeight is the header height.
    int height = (oneLine ? 1 : std::max(1, static_cast<int>(t.Lines.size()))) * lineHeight;
    if (y + height > r.Bottom) {
        height = std::max(0, r.Bottom - y);
        result = plCutOff;
    }
    t.BoundsRect = Bounds(r.Left, y, r.Width(), height);
    // The next task starts one pixel lower; once y passes the bottom, later tasks get zero height.
    y += height + 1;
    return result;
}

void paintBox(TCanvas& canvas, const TTermin& t, const TFont& font)
{
    const TRect& b = t.BoundsRect;
    // Boxes placed with no height (cut off) are not drawn.
    if (b.IsEmpty())
        return;
    canvas.Brush.SetColor(t.Color());
    // A box with documents is marked by a rounded red border.
    if (t.HasDocuments) {
        canvas.Pen.SetColor(clRed);
        canvas.RoundRect(b.Left, b.Top, b.Right, b.Bottom, 10, 10);
    } else {
        canvas.Pen.SetColor(clGray);
        canvas.Rectangle(b);
    }
    canvas.Font = font;
    canvas.Font.SetColor(t.FontColor());
    canvas.Brush.SetStyle(bsClear);
    const TRect clip = Rect(b.Left + 2, b.Top + 2, b.Right - 4, b.Bottom - 4);
    // The line step is the font size plus 5; TextRect clips lines that run past the box.
    for (int i = 0; i < t.Lines.size(); ++i)
        canvas.TextRect(clip, b.Left + 2, b.Top + (font.Size() + 5) * i + 1, t.Lines[i]);
}

}  // namespace

int PaintTag(TCanvas& canvas, int W, int H, const TTagAnsicht& a, TTagDaten& daten)
{
    const int BW = a.BorderWidth;
    const int gutter = a.Gutter(canvas);
    const int header = a.HeaderHeight(canvas);
    // An inactive day uses cl3DLight instead of its own colour.
    const TColor c = a.Active ? a.Color : cl3DLight;
    // With the task band, the timed area ends halfway between gutter and right edge, e.g. W 300
    // and gutter 18 give R = 159.
    const int R = a.ShowVorhaben ? (W + gutter) / 2 : W - BW;

    canvas.Font = a.Font;
    canvas.Font.SetColor(clBlack);
    canvas.Font.SetStyle(0);
    canvas.Pen.SetColor(clBlack);
    canvas.Brush.SetColor(clBtnFace);
    canvas.Rectangle(0, 0, W, H);
    canvas.Pen.SetColor(clBtnShadow);
    canvas.Brush.SetColor(c);
    canvas.Rectangle(BW + gutter, BW + header, R, H - BW);

    const double P = a.PixelsPerDay(H, header);
    canvas.Pen.SetColor(clBlack);
    // A border of 0 or 1 pixels draws no scale at all.
    if (BW > 1)
        paintScale(canvas, a, H, header, gutter, R, P);

    TRect tasks;
    if (a.ShowVorhaben) {
        canvas.Brush.SetColor(clBtnFace);
        canvas.FillRect(Rect(R, BW + header + 1, W - BW, BW + 2 * header + 3));
        canvas.Brush.SetStyle(bsClear);
        canvas.TextOut(R + 3, BW + header + 3, QStringLiteral("Aufgaben:"));
        canvas.MoveTo(R, BW + header);
        canvas.LineTo(R, H - BW);
        canvas.Brush.SetStyle(bsClear);
        canvas.Rectangle(R, BW + 2 * header + 3, W - BW, H - BW);
        // Tasks are placed inside the band's frame, one pixel in.
        tasks = Rect(R + 1, BW + 2 * header + 4, W - BW - 1, H - BW - 1);
    }

    const TRect timed = Rect(gutter + 1 + BW, BW + header, R, H - BW);
    // spanOn gets the date only, without its time of day.
    const double day = std::trunc(daten.Day);
    int result = 0;
    int taskY = tasks.Top;
    for (const auto& t : daten.Termine) {
        // Without a band, tasks wait for the second pass below.
        if (t->NoTime && !a.ShowVorhaben)
            continue;
        result |= t->NoTime ? placeTask(*t, tasks, header, taskY, false) : placeTimed(*t, timed, day, a.StartTime, P);
        paintBox(canvas, *t, a.Font);
    }
    if (!a.ShowVorhaben) {
        // Deliberately: without a task band a task is a line at the top of
        // its day, over the appointments there, instead of not being drawn.
        taskY = timed.Top;
        for (const auto& t : daten.Termine)
            if (t->NoTime) {
                result |= placeTask(*t, timed, header, taskY, true);
                paintBox(canvas, *t, a.Font);
            }
    }

    canvas.Pen.SetColor(clRed);
    // A red line under the header tells that a box starts earlier; one at the bottom tells that a
    // box is cut off.
    if (result & plStartsEarly) {
        canvas.MoveTo(1, header + 1);
        canvas.LineTo(R, header + 1);
    }
    if (result & plCutOff) {
        const int y = H - BW / 2 - 1;
        canvas.MoveTo(gutter, y);
        canvas.LineTo(R, y);
    }

    // Drawn last, so it covers the ticks that ran above the scale.
    if (a.ShowHeader) {
        canvas.Font = a.Font;
        canvas.Font.SetColor(TagHeaderFontColor(a, daten));
        canvas.Font.SetStyle(a.Active ? fsBold : 0);
        canvas.Brush.SetColor(a.Active ? clActiveCaption : clInactiveCaption);
        canvas.Pen.SetColor(clBlack);
        canvas.Rectangle(0, 0, W, header);
        canvas.Brush.SetStyle(bsClear);
        canvas.TextOut(BW + 2, 1, TagHeaderText(a, daten));
    }
    return result;
}

// ------------------------------------------------------------------ the control

TTag::TTag(QWidget* parent) : QWidget(parent)
{
    setObjectName("Tag");
    resize(100, 100);
    setFocusPolicy(Qt::StrongFocus);
    // Drops are accepted so boxes can be dragged in from other days.
    setAcceptDrops(true);
    setMouseTracking(false);
    setToolTip("Termine");
    // Starts on today; the default tooltip is shown where no box lies.
    daten_.Day = Date();
}

// Measured on a temporary canvas, since no paint is in progress.
int TTag::header() const
{
    TCanvas measure;
    return ansicht_.HeaderHeight(measure);
}

TDateTime TTag::TimeAtY(int y) const { return ansicht_.TimeAtY(y, height(), header()); }

// Returns the new box's index, or −1 for a null box.
int TTag::AddTermin(std::unique_ptr<TTermin> termin)
{
    if (!termin)
        return -1;
    daten_.Add(std::move(termin));
    changed_ = true;
    update();
    return daten_.Count() - 1;
}

void TTag::DeleteTermin(TTermin* termin)
{
    // Both pointers are cleared before the box leaves the day, so neither points at it afterwards.
    if (current_ == termin)
        current_ = nullptr;
    if (popupBox_ == termin)
        popupBox_ = nullptr;
    if (daten_.Remove(termin)) {
        changed_ = true;
        update();
    }
}

bool TTag::IsChanged() const
{
    return changed_ ||
           std::any_of(daten_.Termine.begin(), daten_.Termine.end(), [](const auto& t) { return t->Changed; });
}

// Tasks are searched before appointments and the newest first, matching the order the second pass
// draws them on top.
TTermin* TTag::TerminAt(int x, int y) const
{
    // The last placed box lies on top; tasks are placed after appointments.
    for (const bool task : {true, false})
        for (auto it = daten_.Termine.rbegin(); it != daten_.Termine.rend(); ++it)
            if ((*it)->NoTime == task && PtInRect((*it)->BoundsRect, Point(x, y)))
                return it->get();
    return nullptr;
}

void TTag::SetDay(TDateTime day)
{
    // The same date with another time changes nothing and causes no reload.
    if (Trunc(day) == Trunc(daten_.Day))
        return;
    daten_.Day = Trunc(day);
    // Day is set first, so the handler loads the new date.
    if (OnGetData)
        OnGetData(this);
    update();
}

void TTag::SetStartTime(TDateTime t)
{
    ansicht_.StartTime = t;
    update();
}
void TTag::SetEndTime(TDateTime t)
{
    ansicht_.EndTime = t;
    update();
}
void TTag::SetBorderWidth(int w)
{
    ansicht_.BorderWidth = w;
    update();
}
void TTag::SetColor(TColor c)
{
    ansicht_.Color = c;
    update();
}
void TTag::SetMinTick(int minutes)
{
    ansicht_.MinTick = minutes;
    update();
}
void TTag::SetShowVorhaben(bool on)
{
    ansicht_.ShowVorhaben = on;
    update();
}
void TTag::SetStundenplan(bool on)
{
    ansicht_.Stundenplan = on;
    update();
}
void TTag::SetActive(bool on)
{
    ansicht_.Active = on;
    update();
}
void TTag::SetStatusText(const QString& s)
{
    ansicht_.StatusText = s;
    update();
}
void TTag::SetFeiertag(int mark)
{
    daten_.Feiertag = mark;
    update();
}

void TTag::SetTagFont(const TFont& font)
{
    ansicht_.Font = font;
    // The style is cleared; PaintTag makes the active header bold itself.
    ansicht_.Font.SetStyle(0);
    update();
}

// true raises the counter, false lowers it but never below zero.
void TTag::BeginUpdate(bool on) { updateCount_ = on ? updateCount_ + 1 : std::max(0, updateCount_ - 1); }

void TTag::Reloaded()
{
    // Boxes of the last load are gone: nothing may point at them.
    current_ = nullptr;
    // The edited state is reset together with the pointers.
    popupBox_ = nullptr;
    changed_ = false;
    update();
}

void TTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TCanvas canvas(&painter);
    // Each paint re-places every box, so clicks after it hit the new positions.
    PaintTag(canvas, width(), height(), ansicht_, daten_);
}

// ------------------------------------------------------------------ messages

void TTag::post(TTagCode code, LPARAM lParam) { PostMessage(Handle(), WM_TAG, code, lParam); }

// Resolves a serial to a box of this day, nullptr when it is gone.
TTermin* TTag::boxOf(LPARAM lParam) const { return daten_.Find(quint64(lParam)); }

void TTag::WndProc(TMessage& msg)
{
    if (msg.Msg != WM_TAG)
        return;
    switch (msg.WParam) {
    case tcChanged: changed_ = msg.LParam != 0; break;
    case tcRepaint: update(); break;
    case tcDelete:
        if (TTermin* box = boxOf(msg.LParam))
            DeleteTermin(box);
        break;
    // current_ becomes nullptr when the clicked box is no longer in the day.
    case tcClick: current_ = boxOf(msg.LParam); break;
    // A drop by message treats the current box as one of this day's own boxes.
    case tcDrop:
        if (current_)
            DropTermin(this, current_, static_cast<int>(msg.LParam));
        break;
    case tcDragOver: showDragStatus(static_cast<int>(msg.LParam)); break;
    case tcGetData:
        if (OnGetData)
            OnGetData(this);
        break;
    case tcClearStatus: SetStatusText(QString()); break;
    case tcMoved: {
        // Finds the first waiting move with the posted serial; without one nothing is stored.
        auto it =
            std::find_if(moves_.begin(), moves_.end(), [&](const auto& m) { return LPARAM(m.first) == msg.LParam; });
        if (it == moves_.end())
            break;
        auto* source = dynamic_cast<TTag*>(FindTarget(it->second));
        const quint64 serial = it->first;
        // The entry is removed before the store, whose reload can post further messages.
        moves_.erase(it);
        // If the source day is gone or no longer holds the box, the move is dropped unsaved.
        if (TTermin* box = source ? source->daten_.Find(serial) : nullptr)
            storeMoved(box, source);
        break;
    }
    default: break;
    }
}

// ------------------------------------------------------------------ moving boxes

void TTag::DropTermin(TTag* source, TTermin* termin, int y)
{
    // Ends the drag status, then refuses a box its source day no longer holds.
    SetStatusText(QString());
    if (!source || !source->daten_.Contains(termin))
        return;
    // The duration is kept, and only the time of day comes from y.
    const TDateTime duration = termin->Ende - termin->Beginn;
    const TDateTime time = Frac(TimeAtY(y));
    // Deliberately: a series keeps its first day, so no earlier occurrence
    // is lost; only its time of day changes.
    termin->Beginn = (termin->RepeatType != rtNone ? Trunc(termin->Beginn) : Trunc(Day())) + time;
    termin->Ende = termin->Beginn + duration;
    // Example: a single appointment 10:00–11:30 dropped at 14:15 on another day becomes
    // 14:15–15:45 there; a series starting 1 March 10:00 keeps 1 March and becomes 14:15.
    moves_.emplace_back(termin->Serial, source->Handle());
    post(tcMoved, LPARAM(termin->Serial));
    current_ = nullptr;
    source->current_ = nullptr;
    update();
}

// Deliberately: the day stores a moved box itself, tells a failed store,
// and reloads the days it left and reached, so what is shown is what is stored.
void TTag::storeMoved(TTermin* termin, TTag* source)
{
    // Any result other than srOK is shown with its number and text.
    const int result = dmQuilmar->SaveTermin(*termin);
    if (result != srOK)
        MessageDlg("Der Termin konnte nicht verschoben werden (Fehler " + IntToStr(result) + ").\r\n" +
                       dmQuilmar->SaveErrorText(result),
                   mtError, {mbOK});
    // Both days are reloaded whether or not the store succeeded; the box pointer is not used after
    // this.
    reload();
    if (source != this)
        source->reload();
    if (OnTerminMoved)
        OnTerminMoved(this, source, result);
}

void TTag::reload()
{
    // A host handler is preferred; without one the data module loads the day.
    if (OnGetData)
        OnGetData(this);
    else
        dmQuilmar->LoadTermine(this);
}

// Shows the first five characters of the time under the mouse.
void TTag::showDragStatus(int y) { SetStatusText(">> " + TimeToStr(TimeAtY(y)).left(5)); }

QMimeData* TTag::MimeDataOf(TTermin* termin) const
{
    auto* mime = new QMimeData;
    // The handle lets a day in another window find the source day.
    mime->setData(kTerminMime, QByteArray::number(quint64(Handle())) + ':' + QByteArray::number(termin->Serial));
    return mime;
}

void TTag::startDrag(TTermin* termin)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(MimeDataOf(termin));
    // exec blocks until the drag ends.
    drag->exec(Qt::MoveAction);
}

bool TTag::dragged(const QMimeData* mime, TTag** source, TTermin** termin) const
{
    if (!mime || !mime->hasFormat(kTerminMime))
        return false;
    const QList<QByteArray> parts = mime->data(kTerminMime).split(':');
    // Anything other than exactly two parts is refused.
    if (parts.size() != 2)
        return false;
    // The source window must still be a day holding the box.
    auto* tag = dynamic_cast<TTag*>(FindTarget(HWND(parts[0].toULongLong())));
    TTermin* box = tag ? tag->daten_.Find(parts[1].toULongLong()) : nullptr;
    if (!box)
        return false;
    *source = tag;
    *termin = box;
    return true;
}

void TTag::dragEnterEvent(QDragEnterEvent* event)
{
    TTag* source;
    TTermin* box;
    if (dragged(event->mimeData(), &source, &box))
        event->acceptProposedAction();
}

void TTag::dragMoveEvent(QDragMoveEvent* event)
{
    TTag* source;
    TTermin* box;
    // Foreign drags leave the status untouched.
    if (!dragged(event->mimeData(), &source, &box))
        return;
    event->acceptProposedAction();
    showDragStatus(event->position().toPoint().y());
}

void TTag::dragLeaveEvent(QDragLeaveEvent*) { SetStatusText(QString()); }

void TTag::dropEvent(QDropEvent* event)
{
    if (DropMimeData(event->mimeData(), event->position().toPoint().y()))
        event->acceptProposedAction();
}

bool TTag::DropMimeData(const QMimeData* mime, int y)
{
    TTag* source;
    TTermin* box;
    if (!dragged(mime, &source, &box))
        return false;
    DropTermin(source, box, y);
    return true;
}

// ------------------------------------------------------------------ mouse

void TTag::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    mouseX_ = p.x();
    mouseY_ = p.y();
    TCanvas measure;
    // Same split as R in PaintTag, so ClickAufgaben tells whether the click hit the task band.
    if (ansicht_.ShowVorhaben)
        ClickAufgaben = p.x() > (width() + ansicht_.Gutter(measure)) / 2;
    if (!hasFocus()) {
        setFocus();
        update();
    }
    TTermin* box = TerminAt(p.x(), p.y());
    // Arms a drag that mouseMoveEvent may start.
    pressedOnBox_ = box && event->button() == Qt::LeftButton;
    // Over the day itself popupBox_ becomes nullptr.
    if (event->button() == Qt::RightButton) {
        // Over the day itself the menu offers what adds to the day.
        popupBox_ = box;
        if (popupTermin_)
            popupTermin_->PopupFor(this, event->globalPosition().toPoint());
    } else if (box && event->button() == Qt::LeftButton) {
        // current_ is set only when the posted message is handled.
        post(tcClick, LPARAM(box->Serial));
    }
}

void TTag::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressedOnBox_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    // Moves shorter than the system's drag distance count as part of the click.
    if ((p - QPoint(mouseX_, mouseY_)).manhattanLength() < QApplication::startDragDistance())
        return;
    pressedOnBox_ = false;
    // The box is looked up at the press position, not the current one.
    if (TTermin* box = TerminAt(mouseX_, mouseY_))
        startDrag(box);
}

void TTag::mouseReleaseEvent(QMouseEvent*) { pressedOnBox_ = false; }

void TTag::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (TTermin* box = TerminAt(p.x(), p.y()))
        editTermin(box);
    else if (OnDblClickDay)
        OnDblClickDay(this);
}

void TTag::editTermin(TTermin* termin)
{
    if (OnEditTermin)
        OnEditTermin(termin);
    // Only a box still in the day and stored by the editor triggers repaint and the changed flag.
    if (daten_.Contains(termin) && termin->Changed) {
        post(tcRepaint, LPARAM(termin->Serial));
        post(tcChanged, 1);
    }
}

void TTag::focusInEvent(QFocusEvent*) { update(); }
void TTag::focusOutEvent(QFocusEvent*) { update(); }

bool TTag::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TTermin* box = TerminAt(help->pos().x(), help->pos().y());
        QString hint = toolTip();
        if (box) {
            hint = box->Hint();
            // The box's notes follow its hint when they hold more than blanks.
            if (!box->Notes.trimmed().isEmpty())
                hint += "\n" + box->Notes.trimmed();
        }
        QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(event);
}
