#include "grades/uLeistungsGraph.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "grades/uDmNoten.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

constexpr int kVorDemJahr = -100;
constexpr int kNachDemJahr = 3000;
// Month marks keep this many days away from the year's first and last day,
// so their names do not run into the date labels.
constexpr int kMonatsAbstand = 28;
// The best number of points of a reformed class; the worst is 0.
constexpr int kMaxPunkte = 15;

using TMarker = void (*)(TCanvas&, int, int);
constexpr TMarker kMarker[] = {DrawMarkCircle, DrawMarkSquare, DrawMarkDiamond, DrawMarkCross};

TMarker markerOf(int typID) { return kMarker[((typID % 4) + 4) % 4]; }

// The colour a list row keeps in its flag word; its high bits are no colour.
TColor paramColor(std::map<int, TColor>& cache, int PID)
{
    auto it = cache.find(PID);
    if (it == cache.end())
        it = cache.emplace(PID, dmMain->GetParamFlags(PID) & 0xFFFFFF).first;
    return it->second;
}

void setColor(TCanvas& canvas, TColor color)
{
    canvas.Pen.SetColor(color);
    canvas.Font.SetColor(color);
}

}  // namespace

// Deliberately: a reformed class is drawn on its points scale, 15 at the
// top and 0 at the bottom; on the grade scale its points fell off the plot.
TLeistungsGraph::TLeistungsGraph(TCanvas& canvas, const TRect& r, const TJahresteile& teile, int maxnote,
                                 bool reformiert)
    : canvas_(canvas), r_(r), teile_(teile), maxnote_(std::max(1, maxnote)), reformiert_(reformiert),
      stufen_(reformiert ? kMaxPunkte + 1 : maxnote_)
{
    const int w = r.Width();
    const int h = r.Height();
    fontSize_ = h < 300 ? 6 : 8;
    canvas_.Font.SetSize(10);
    const int titleHeight = canvas_.TextHeight(QStringLiteral("Leistungsübersicht: "));
    canvas_.Font.SetSize(fontSize_);
    cw_ = canvas_.TextWidth(QStringLiteral("0"));
    ch_ = canvas_.TextHeight(QStringLiteral("0")) / 2;
    hh_ = h / 10;
    ww_ = w / 10;
    y0_ = r.Top + ch_ + titleHeight + px(10);
    x0_ = r.Left + static_cast<int>(Round(1.5 * ww_));
    if (!teile_.Leer()) {
        first_ = teile_.ErsterTag();
        last_ = teile_.LetzterTag();
        // Deliberately: a year whose parts span less than a day (a new year's
        // parts run from today to today) is drawn as one day long.
        pixelsPerDay_ = 8.0 * ww_ / std::max(1, last_ - first_);
    }
    gh_ = static_cast<int>(Round((r.Bottom - y0_ - hh_) / (stufen_ - 0.5)));
}

int TLeistungsGraph::DateToX(TDateTime date) const
{
    if (teile_.Leer() || !IsValidDateTime(date))
        return kVorDemJahr;
    const double day = std::trunc(date);
    if (day < first_)
        return kVorDemJahr;
    if (day > last_ + 1)
        return kNachDemJahr;
    return static_cast<int>(Round((day - first_) * pixelsPerDay_ + x0_));
}

int TLeistungsGraph::NoteToY(double wert) const
{
    const double stufe = reformiert_ ? kMaxPunkte + 1 - wert : wert;
    return static_cast<int>(Round(gh_ * stufe)) + y0_ - 3 * (gh_ / 4);
}

// Deliberately: on the points scale a "+" raises the points, as "12+" reads
// to a teacher, whichever way the grade scale of the settings runs.
double TLeistungsGraph::wertOf(const TNote& note) const
{
    if (!reformiert_)
        return note.GetWertMitTendenz();
    TNotenOptionen punkte = AktNotenOptionen();
    punkte.SkalaInvers = true;
    return ApplyTendenz(note.Flags, note.Wert(), punkte);
}

// Deliberately: measures meant in screen pixels keep their size on paper.
int TLeistungsGraph::px(int pixels) const { return ScreenPixels(canvas_, pixels); }

// The right end of the plot; with year parts the x of the last day.
int TLeistungsGraph::plotRight() const { return x0_ + 8 * ww_; }

void TLeistungsGraph::Draw(const QString& title, const std::vector<std::shared_ptr<TNote>>& noten, bool alleFaecher,
                           TMonatsnamen monatsnamen)
{
    for (const auto& note : noten) {
        note->SetGraphX(kNichtGezeichnet);
        note->SetGraphY(kNichtGezeichnet);
    }
    drawFrame(title);
    drawGradeLines();
    // Deliberately: without year parts the year has no first and last day,
    // so the chart shows its frame, title and grade lines only.
    if (teile_.Leer())
        return;
    drawTimeAxis(monatsnamen);
    drawGrades(noten, alleFaecher);
}

void TLeistungsGraph::drawFrame(const QString& title)
{
    canvas_.Brush.SetColor(clYellow);
    canvas_.Pen.SetColor(clYellow);
    canvas_.Pen.SetStyle(psSolid);
    canvas_.Pen.SetWidth(px(1));
    canvas_.Rectangle(r_);
    canvas_.Brush.SetStyle(bsClear);
    canvas_.Font.SetSize(10);
    canvas_.Font.SetColor(clBlack);
    canvas_.TextOut(r_.Left + cw_, r_.Top + ch_, title);
    canvas_.Font.SetSize(fontSize_);
}

void TLeistungsGraph::drawGradeLines()
{
    setColor(canvas_, clBlack);
    canvas_.Pen.SetStyle(psSolid);
    const int lowest = reformiert_ ? 0 : 1;
    for (int g = lowest; g < lowest + stufen_; ++g) {
        const int y = NoteToY(g);
        canvas_.MoveTo(x0_ - px(3), y);
        canvas_.LineTo(plotRight() + px(3), y);
        // Lines closer than a text line are labelled every other one.
        if (gh_ >= 2 * ch_ || g % 2 == 0)
            canvas_.TextOut(x0_ - 2 * cw_, y - ch_, IntToStr(g));
    }
}

void TLeistungsGraph::drawDateMark(int day)
{
    const int x = DateToX(day);
    const int labelTop = r_.Bottom - hh_ + px(5);
    canvas_.MoveTo(x, r_.Bottom - hh_ + px(3));
    canvas_.LineTo(x, y0_ - px(3));
    const QString date = FormatDateTime(QStringLiteral("dd.mm."), day);
    const QString year = FormatDateTime(QStringLiteral("yyyy"), day);
    canvas_.TextOut(x - canvas_.TextWidth(date) / 2, labelTop, date);
    canvas_.TextOut(x - canvas_.TextWidth(year) / 2, labelTop + canvas_.TextHeight(date), year);
}

// Deliberately: a month's name keeps to the room before the next month's
// mark; a long name that would run into the next one ("NovemberDezember" on a
// narrow printed chart) is written short, and one that fits not even short is
// left out, its dotted mark still standing.
QString TLeistungsGraph::monthLabel(const QString& name, const QString& shortName, int room)
{
    if (canvas_.TextWidth(name) <= room)
        return name;
    if (canvas_.TextWidth(shortName) <= room)
        return shortName;
    return QString();
}

void TLeistungsGraph::drawTimeAxis(TMonatsnamen monatsnamen)
{
    setColor(canvas_, clBlack);
    canvas_.Pen.SetStyle(psSolid);
    for (int day : teile_.Von)
        drawDateMark(day);
    drawDateMark(last_);

    canvas_.Pen.SetStyle(psDot);
    // Walked by month, not by day, so a year part stored with a wild date
    // costs no more than a real year.
    const QDate from = DateTimeToQDate(first_ + kMonatsAbstand);
    const int to = last_ - kMonatsAbstand;
    const QString format = monatsnamen == TMonatsnamen::Lang ? QStringLiteral("mmmm") : QStringLiteral("mmm");
    QDate month(from.year(), from.month(), 1);
    if (month < from)
        month = month.addMonths(1);
    for (; month.isValid() && QDateToDateTime(month) <= to; month = month.addMonths(1)) {
        const TDateTime day = QDateToDateTime(month);
        const int x = DateToX(day);
        canvas_.MoveTo(x, r_.Bottom - hh_ + px(3));
        canvas_.LineTo(x, y0_ - px(3));
        const QDate next = month.addMonths(1);
        const int room = (QDateToDateTime(next) <= to ? DateToX(QDateToDateTime(next)) : plotRight()) - x - px(5);
        const QString name = monthLabel(FormatDateTime(format, day), FormatDateTime(QStringLiteral("mmm"), day), room);
        if (!name.isEmpty())
            canvas_.TextOut(x + px(3), y0_, name);
    }
    canvas_.Pen.SetStyle(psSolid);
}

void TLeistungsGraph::drawGrades(const std::vector<std::shared_ptr<TNote>>& noten, bool alleFaecher)
{
    std::map<int, TColor> colors;
    std::set<int> typesSeen;
    int fach = 0, typ = 0;
    bool first = true;
    TMarker marker = kMarker[0];
    TColor seriesColor = clBlack;
    int series = 0;
    int subjectTop = r_.Top + 5 * ch_;
    int legendTop = r_.Bottom - 3 * ch_;
    int prevSeries = -1, prevX = 0, prevY = 0;
    const int xFirst = DateToX(first_);
    const int xLast = DateToX(last_);

    for (const auto& note : noten) {
        const TNotengruppe& g = note->GetNotengruppe();
        if (first || g.FID != fach) {
            fach = g.FID;
            if (alleFaecher) {
                seriesColor = paramColor(colors, fach);
                setColor(canvas_, seriesColor);
                ++series;
            } else {
                canvas_.Font.SetColor(clBlack);
            }
            canvas_.TextOut(r_.Left + cw_, subjectTop, dmNoten->GetFachNameByID(fach));
            subjectTop += 2 * ch_;
        }
        if (first || g.TypID != typ) {
            typ = g.TypID;
            marker = markerOf(typ);
            if (alleFaecher) {
                setColor(canvas_, clBlack);
            } else {
                seriesColor = paramColor(colors, typ);
                setColor(canvas_, seriesColor);
                ++series;
            }
            if (typesSeen.insert(typ).second) {
                marker(canvas_, r_.Left + cw_, legendTop + ch_);
                canvas_.TextOut(r_.Left + cw_ + px(10), legendTop, dmNoten->GetLTypNameByID(typ));
                legendTop -= 2 * ch_;
            }
        }
        first = false;
        if (note->Wert() <= 0.00001)
            continue;
        const int x = std::clamp(DateToX(g.Datum), xFirst, std::max(xFirst, xLast));
        const int y = NoteToY(wertOf(*note));
        note->SetGraphX(x);
        note->SetGraphY(y);
        canvas_.Pen.SetColor(seriesColor);
        marker(canvas_, x, y);
        if (prevSeries == series && prevX >= 0) {
            canvas_.MoveTo(prevX, prevY);
            canvas_.LineTo(x, y);
        }
        prevSeries = series;
        prevX = x;
        prevY = y;
    }
}

TNote* NoteNear(const std::vector<std::shared_ptr<TNote>>& noten, int x, int y)
{
    TNote* nearest = nullptr;
    qint64 best = 100;
    for (const auto& note : noten) {
        const qint64 dx = note->GraphX() - x;
        const qint64 dy = note->GraphY() - y;
        const qint64 d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = note.get();
        }
    }
    return nearest;
}
