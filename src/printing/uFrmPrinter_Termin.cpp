// The appointment pages: a day, two days, the week in three pages or
// compressed onto one, each day as a column of its boxes on a minute grid;
// and the two layouts that fill the pre-printed pages of a Dediv planner.

#include "printing/uFrmPrinter.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uTagDaten.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/uDmNoten.h"
#include "platform/ExtCtrls.h"
#include "printing/uDruckSeite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <algorithm>
#include <array>
#include <cmath>

// Device measures of one appointment page.
struct TFrmPrinter::TTerminSeite : TDruckSeite {
    int B;  // the height of the header and footer bands

    explicit TTerminSeite(TCanvas& canvas) : TDruckSeite(canvas), B(my(10)) {}
};

namespace {

// Sub-rows of an hour for each minute grid of the setting StdMinTick.
int subRowsOf(int minTick)
{
    static const int rows[] = {1, 12, 10, 6, 5, 4, 3, 2, 1};
    return minTick >= 0 && minTick < static_cast<int>(std::size(rows)) ? rows[minTick] : 1;
}

// Monday 1 .. Sunday 7.
int isoWeekday(TDateTime date) { return (DayOfWeek(date) + 5) % 7 + 1; }

int px(double value) { return static_cast<int>(Round(value)); }

// The mark at the foot of a day column whose appointments go on after the
// last printed hour.
constexpr const char* kWeiter = "▼";

// Deliberately: texts keep half a millimetre from the frames at their side
// where the designed few pixels would be less; at the resolution of a
// printer they touched the lines.
int inset(double mmX, int pixels) { return std::max(pixels, static_cast<int>(std::lround(0.5 * mmX))); }

// The boxes of a day as the calendar window shows them.
TTagDaten loadTag(TDateTime date)
{
    TTagDaten tag;
    tag.Day = Trunc(date);
    dmQuilmar->LoadTermine(tag);
    return tag;
}

// The texts of the lesson-planning documents of a lesson; empty when none.
QString planText(const TTermin& t) { return t.HasDocuments ? t.Notes : QString(); }

QString boxText(const TTermin& t) { return t.GetTimeRangeText() + ": " + t.Text(); }

}  // namespace

TDateTime TFrmPrinter::GetPrintDate() const { return QDateToDateTime(dtDate->date()); }

TPrinterOrientation TFrmPrinter::terminOrientation() const
{
    return rgOrientation->ItemIndex() == 1 ? poLandscape : poPortrait;
}

void TFrmPrinter::btnTPrintClick()
{
    RunPrint(terminOrientation(), "Quilmar Termine",
             [this](TCanvas& canvas, TRect& rect, bool& more, int page) { DrawTerminPage(canvas, rect, more, page); });
}

void TFrmPrinter::btnTPrevClick()
{
    const int result = RunPreview(
        terminOrientation() == poLandscape ? kPreviewLandscape : 0,
        [this](TCanvas& canvas, TRect& rect, bool& more, int page) { DrawTerminPage(canvas, rect, more, page); });
    if (result == mrOk)
        btnTPrintClick();
}

void TFrmPrinter::DrawTerminPage(TCanvas& Canvas, TRect& Rect, bool& More, int Page)
{
    TTerminSeite s(Canvas);
    const int variant = rgTermindruck->ItemIndex();
    if (variant == tvTimerTag) {
        drawTimerTag(s, Rect);
        return;
    }
    if (variant == tvTimerWoche) {
        drawTimerWoche(s, Rect);
        return;
    }
    TRect body = drawTerminRahmen(s, Rect);
    const TDateTime date = Trunc(GetPrintDate());
    const TDateTime monday = date - isoWeekday(date) + 1;
    switch (variant) {
    case tvZweiTage:
    case tvWoche: {
        // Two days side by side: Monday/Tuesday, Wednesday/Thursday,
        // Friday/Saturday, and for a Sunday Saturday/Sunday.
        TDateTime first = DayOfWeek(date) % 2 == 0 ? date : date - 1;
        if (variant == tvWoche) {
            first = monday + 2 * (Page - 1);
            More = Page < 3;
        }
        const int w = (body.Width() - s.B / 2) / 2;
        TRect left{body.Left, body.Top, body.Left + w, body.Bottom};
        TRect right{body.Right - w, body.Top, body.Right, body.Bottom};
        DrawTagSpalte(Canvas, left, first, s.mmX, s.mmY, true, true, true);
        DrawTagSpalte(Canvas, right, first + 1, s.mmX, s.mmY, true, true, true);
        break;
    }
    case tvWocheKomprimiert: {
        const int n = std::clamp(cbWCnt->currentIndex(), 0, 2) + 5;
        const int gap = s.mx(1);
        const int w = (body.Width() - (n - 1) * gap) / n;
        for (int i = 0; i < n; ++i) {
            TRect column{body.Left + i * (w + gap), body.Top, body.Left + i * (w + gap) + w, body.Bottom};
            DrawTagSpalte(Canvas, column, monday + i, s.mmX, s.mmY, false, true, true);
        }
        break;
    }
    default: DrawTagSpalte(Canvas, body, date, s.mmX, s.mmY, true, true, true); break;
    }
}

// The A4 frame with the week as its title; answers the body.
TRect TFrmPrinter::drawTerminRahmen(TTerminSeite& s, const TRect& Rect)
{
    const QString title = cbUW->isChecked() ? IntToStr(seUW->Value()) + ". Unterrichtswoche"
                                            : IntToStr(WeekNumber(GetPrintDate())) + ". Kalenderwoche";
    return A4Rahmen(s, Rect, "Termine", title);
}

void TFrmPrinter::DrawTagSpalte(TCanvas& Canvas, TRect& Rect, TDateTime Date, double mmX, double mmY, bool ShowTasks,
                                bool Frames, bool ShowHours)
{
    auto mx = [mmX](double mm) { return static_cast<int>(std::lround(mm * mmX)); };
    const int in = inset(mmX, 2);
    const TColor framePen = Frames ? clBlack : clWhite;
    Canvas.Pen.SetColor(framePen);
    Canvas.Brush.SetColor(clWhite);
    Canvas.Brush.SetStyle(bsSolid);
    Canvas.Rectangle(Rect);
    Canvas.Brush.SetStyle(bsClear);
    Canvas.Pen.SetColor(clBlack);
    Canvas.Font.SetSize(10);
    Canvas.Font.SetStyle(0);
    Canvas.Font.SetColor(clBlack);

    Canvas.TextOut(Rect.Left + in, Rect.Top + 2, FormatDateTime("dddd, dd/mm/yy", Date));
    const int y0 = Rect.Top + Canvas.TextHeight("A") + 4;
    Canvas.MoveTo(Rect.Left, y0);
    Canvas.LineTo(Rect.Right, y0);

    const int W = Rect.Width();
    const int termW = ShowTasks ? W / 3 * 2 : W;
    if (ShowTasks) {
        Canvas.TextOut(Rect.Left + termW + in, Rect.Top + 2, "Aufgaben");
        Canvas.MoveTo(Rect.Left + termW - 1, Rect.Top);
        Canvas.LineTo(Rect.Left + termW - 1, Rect.Bottom);
    }

    const int first = seFirst->Value();
    const int S = subRowsOf(StdMinTick);
    const int H = std::max(1, seLast->Value() - first + 1);
    const int r = std::max(0, (Rect.Height() - Canvas.TextHeight("Gg") - 4) / (H * S));
    const int hourH = S * r;

    int c = 0;
    Canvas.Font.SetSize(8);
    if (ShowHours) {
        c = Canvas.TextWidth("00:00") + mx(2);
        for (int h = 0; h < H; ++h) {
            const int top = y0 + h * hourH;
            Canvas.Pen.SetColor(framePen);
            Canvas.Rectangle(Rect.Left, top, Rect.Left + c + 1, top + hourH + 1);
            Canvas.Pen.SetColor(clBlack);
            Canvas.TextOut(Rect.Left + mx(1.5), top + 2, FormatDateTime("hh:nn", (first + h) / 24.0));
            for (int k = 0; k < S; ++k) {
                Canvas.MoveTo(Rect.Left, top + k * r);
                Canvas.LineTo(Rect.Left + mx(1), top + k * r);
            }
        }
    }

    const int L = Canvas.TextHeight("Gg");
    // Deliberately: boxes end at the body's bottom, inside the column's
    // frame; one that goes on beyond the last printed hour is cut there and
    // a mark at the column's foot says so. Drawn to its exact end, a late
    // box covered the footer, its white fill erasing the user's name.
    const int bodyBottom = Rect.Bottom - 1;
    bool goesOn = false;
    std::vector<int> counts(static_cast<size_t>(H * S), 0);
    int taskY = y0 + 1;
    const TTagDaten tag = loadTag(Date);
    for (const auto& box : tag.Termine) {
        const TTermin& t = *box;
        if (t.NoTime) {
            if (ShowTasks)
                taskY += TextInRect(t.Text(), true, L,
                                    TRect{Rect.Left + termW + in, taskY, Rect.Right - in, Rect.Bottom}, Canvas);
            continue;
        }
        const auto [from, to] = spanOn(t, Date);
        const double sRow = (from * 24 - first) * S, eRow = (to * 24 - first) * S;
        const int s = std::max(0, px(sRow)), e = std::max(0, px(eRow));
        if (e <= s)
            continue;
        // Deliberately: the sub-row an appointment ends on is not counted, so
        // one that starts as the other ends is not shifted beside it, and a
        // day of lessons back to back does not climb to the right.
        // Counts are kept only for the sub-rows of the printed hours.
        const int inFrom = std::min(s, H * S), inTo = std::min(e, H * S);
        int level = 0;
        for (int i = inFrom; i < inTo; ++i)
            level = std::max(level, counts[size_t(i)]);
        for (int i = inFrom; i < inTo; ++i)
            ++counts[size_t(i)];
        // Before the first printed hour a box starts at the top of the grid.
        const int top = std::max(y0, y0 + px(sRow * r));
        const bool cut = y0 + px(eRow * r) > bodyBottom;
        const int bottom = std::min(bodyBottom, y0 + px(eRow * r));
        goesOn = goesOn || cut;
        if (bottom <= top || W <= 8)
            continue;
        Canvas.Brush.SetColor(clWhite);
        Canvas.Brush.SetStyle(bsSolid);
        if (level > 0)
            Canvas.FillRect(TRect{Rect.Left + c + mx(level * 2 + 0.5), std::max(y0, y0 + s * r),
                                  Rect.Left + c + mx(level * 3 + 0.5), std::min(bodyBottom, y0 + e * r)});
        const TRect frame{Rect.Left + c + mx(level * 3) + 2, top, Rect.Left + termW - 2, bottom};
        Canvas.Pen.SetColor(framePen);
        Canvas.Rectangle(frame);
        Canvas.Pen.SetColor(clBlack);
        // A box that is cut leaves its last line to the mark.
        const TRect inner{frame.Left + in, frame.Top + 2, frame.Right - in, frame.Bottom - 2 - (cut ? L : 0)};
        const int used = TextInRect(boxText(t), true, L, inner, Canvas);
        if (const QString plan = planText(t); !plan.isEmpty())
            TextLinesInRect(plan, Canvas, L, TRect{inner.Left, inner.Top + used, inner.Right, inner.Bottom});
    }
    Canvas.Brush.SetStyle(bsClear);
    if (goesOn && W > 8) {
        const QString mark = QString::fromUtf8(kWeiter);
        Canvas.TextOut(Rect.Left + termW - 2 - in - Canvas.TextWidth(mark), bodyBottom - 2 - L, mark);
    }
}

// The day page of the Dediv planner: the lessons by their number, up to ten
// appointments with their times and eleven rows of tasks, each in the
// places the pre-printed page has for them.
void TFrmPrinter::drawTimerTag(TTerminSeite& s, const TRect& Rect)
{
    TCanvas& C = s.C;
    const int ox = Rect.Left + s.mx(edHorz->Value() / 10.0), oy = Rect.Top + s.my(edVert->Value() / 10.0);
    auto X = [&](double mm) { return ox + s.mx(mm); };
    auto Y = [&](double mm) { return oy + s.my(mm); };
    s.whiteArea(TRect{X(0), Y(0), X(147), Y(209)});

    s.font(10);
    const QString uw = IntToStr(seUW->Value());
    C.TextOut((X(18.5) + X(27.5) - C.TextWidth(uw)) / 2, Y(25) - C.TextHeight(uw), uw);

    int size = 8;
    s.font(size);
    while (C.TextHeight("Gg") > s.my(3.0) && size > 4)
        s.font(--size);
    const int L = C.TextHeight("Gg");

    struct TStunde {
        QString Klasse, Fach, Plan;
        bool Belegt = false;
    };
    // Lesson numbers are bytes; the page has places for ten of them.
    constexpr int kStunden = 11;
    std::array<TStunde, kStunden + 1> stunden;
    struct TZeile {
        QString Zeit, Text;
    };
    std::vector<TZeile> termine, aufgaben;
    const TTagDaten tag = loadTag(GetPrintDate());
    for (const auto& box : tag.Termine) {
        const TTermin& t = *box;
        if (t.StdNr >= 1) {
            if (t.StdNr <= kStunden)
                stunden[size_t(t.StdNr)] = {t.Klasse, t.Fach.left(3).toUpper(), planText(t), true};
        } else if (t.NoTime) {
            aufgaben.push_back({"  ", t.Text()});
        } else {
            termine.push_back({FormatDateTime("hh:nn", spanOn(t, tag.Day).first), t.Text()});
        }
    }

    auto line = [&](double x1, double x2, double y, const QString& text) {
        TextInRect(text, false, L, TRect{X(x1), Y(y), X(x2), Y(y + 5.5)}, C);
    };
    for (int n = 1; n <= 10; ++n) {
        const TStunde& st = stunden[size_t(n)];
        if (!st.Belegt)
            continue;
        const double y = n <= 9 ? 43 + 18 * (n - 1) : 187;
        const double x = n <= 9 ? 28.5 : 92;
        line(x, x + 8.5, y, st.Klasse);
        line(x, x + 8.5, y + 8.5, st.Fach);
        TextLinesInRect(st.Plan, C, L, TRect{X(x + 9.5), Y(y), X(x + 50.5), Y(y + 17)});
    }

    // Deliberately: the appointments beyond the tenth follow the tasks in
    // their own order instead of the reverse.
    constexpr size_t kTermine = 10, kAufgaben = 11;
    for (size_t i = kTermine; i < termine.size(); ++i)
        aufgaben.push_back(termine[i]);
    termine.resize(std::min(termine.size(), kTermine));
    if (aufgaben.size() > kAufgaben) {
        aufgaben.resize(kAufgaben);
        aufgaben.back() = {"!!", "Weitere Termine/Aufgaben!!"};
    }
    auto rows = [&](const std::vector<TZeile>& zeilen, double top) {
        for (size_t i = 0; i < zeilen.size(); ++i) {
            line(83, 91, top + 6.0 * double(i), zeilen[i].Zeit);
            line(92, 134, top + 6.0 * double(i), zeilen[i].Text);
        }
    };
    rows(termine, 37);
    rows(aufgaben, 103);
}

// The week page of the Dediv planner, printed across: the week, year part
// and school year at the top and the appointments of Monday to Saturday in
// their columns, 22 mm to the hour.
void TFrmPrinter::drawTimerWoche(TTerminSeite& s, const TRect& Rect)
{
    TCanvas& C = s.C;
    // The form lies turned in the printer: its shift across is edVert.
    const int ox = Rect.Left + s.mx(edVert->Value() / 10.0), oy = Rect.Top + s.my(edHorz->Value() / 10.0);
    auto X = [&](double mm) { return ox + s.mx(mm); };
    auto Y = [&](double mm) { return oy + s.my(mm); };
    s.whiteArea(Rect);
    s.font(10);
    const int L = C.TextHeight("Gg");
    const int top = Y(18) - L - 2;
    auto field = [&](double x, const QString& sample, const QString& text) {
        C.TextRect(TRect{X(x), top, X(x) + C.TextWidth(sample), top + L + 2}, X(x), top, text);
    };
    const TDateTime date = Trunc(GetPrintDate());
    const TDateTime monday = date - isoWeekday(date) + 1;
    field(15, "XXXX", IntToStr(seUW->Value()) + ".");
    field(50, "XXXX", IntToStr(dmNoten->GetHJRecord(date)) + ".");
    field(80, "XXXXXXX", dmMain->GetAktJahrName());
    field(247, "XX.XX", FormatDateTime("dd/mm", monday));
    field(263, "XX.XX", FormatDateTime("dd/mm", monday + 5));
    constexpr double kSpalte = 41.92;
    for (int i = 0; i < 6; ++i) {
        C.TextOut(X(53 + kSpalte * i), Y(26) - L, FormatDateTime("dd/mm", monday + i));
        DrawTimerWeekCell(s, X(26 + kSpalte * i), Y(30), X(26 + kSpalte * (i + 1)), monday + i);
    }
}

void TFrmPrinter::DrawTimerWeekCell(TTerminSeite& s, int Left, int Top, int Right, TDateTime Date)
{
    TCanvas& C = s.C;
    const double hour = 22 * s.mmY;
    const int first = seFirst->Value();
    const int L = C.TextHeight("Gg");
    const int pageBottom = C.ClipRect().Bottom;
    const TTagDaten tag = loadTag(Date);
    for (const auto& box : tag.Termine) {
        const TTermin& t = *box;
        if (t.NoTime)
            continue;
        const auto [from, to] = spanOn(t, Date);
        const int a = std::max(0, px((from * 24 - first) * hour)), b = std::max(0, px((to * 24 - first) * hour));
        if (a == b || Top + a >= pageBottom)
            continue;
        const TRect frame{Left, Top + a, Right, std::min(pageBottom, Top + b)};
        C.Pen.SetColor(clBlack);
        C.Brush.SetColor(clWhite);
        C.Brush.SetStyle(bsSolid);
        C.Rectangle(frame);
        const int in = inset(s.mmX, 3);
        TextInRect(boxText(t), true, L, TRect{frame.Left + in, frame.Top + 3, frame.Right - in, frame.Bottom - 3}, C);
    }
    C.Brush.SetStyle(bsClear);
}
