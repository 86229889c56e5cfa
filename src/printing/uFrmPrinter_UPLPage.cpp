// The lesson-plan page: each lesson of the class or group and subject with
// the units assigned to it, one line per unit or, with "Detailplanung
// drucken", the units' texts in full, continued over as many pages as needed.

#include "printing/uFrmPrinter.h"

#include "core/uDmMain.h"
#include "platform/SysUtils.h"
#include "printing/uDruckSeite.h"

#include <QCheckBox>
#include <QDateEdit>
#include <algorithm>
#include <cmath>
#include <iterator>

// Device measures of one page, its body and the place the next line goes.
struct TFrmPrinter::TUPLSeite : TDruckSeite {
    int L8 = 0, L10 = 0, L12 = 0;
    int wD = 0, wN = 0, wT = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    int y = 0;

    explicit TUPLSeite(TCanvas& canvas) : TDruckSeite(canvas)
    {
        font(8);
        L8 = C.TextHeight("Gg");
        font(10, fsBold);
        L10 = C.TextHeight("Gg");
        wD = C.TextWidth("99.99.9999");
        wN = C.TextWidth("(99.)");
        wT = C.TextWidth("99:99 - 99:99");
        font(12);
        L12 = C.TextHeight("Gg");
    }
    void textCentred(int atY, const QString& text) { C.TextOut((left + right - C.TextWidth(text)) / 2, atY, text); }
    void textClipped(int x, const QString& text)
    {
        C.TextRect(TRect{x, y, right, std::min(bottom, y + L10 + my(1))}, x, y, text);
    }
};

void TFrmPrinter::BeginUPL()
{
    uplStunden_.clear();
    uplLage_ = {};
    uplSeite_ = 0;
    if (!ADQTermine.Active())
        ADQTermine.Open();
    if (!ADQUPL.Active())
        ADQUPL.Open();
    for (ADQTermine.First(); !ADQTermine.Eof(); ADQTermine.Next()) {
        TUPLStunde stunde{ADQTermine.FieldByName("Beginn")->AsDateTime(),
                          ADQTermine.FieldByName("StdNr")->AsInteger(),
                          ADQTermine.FieldByName("VonBis")->AsString(),
                          {}};
        auto text = [this](const char* name) { return ADQUPL.FieldByName(name)->AsString(); };
        for (ADQUPL.First(); !ADQUPL.Eof(); ADQUPL.Next())
            stunde.Einheiten.push_back({text("Titel"), text("strInhalt"), text("Inhalt"), text("Quellen"),
                                        text("Medien"), text("Verlauf"), text("Punkte")});
        uplStunden_.push_back(std::move(stunde));
    }
    ADQTermine.First();
}

TPageRenderer TFrmPrinter::uplRenderer()
{
    BeginUPL();
    return [this](TCanvas& canvas, TRect& rect, bool& more, int) { DrawUPLPage(canvas, rect, more); };
}

void TFrmPrinter::DrawUPLPage(TCanvas& Canvas, TRect& Rect, bool& More)
{
    TUPLSeite s(Canvas);
    ++uplSeite_;
    const TUPLLage atStart = uplLage_;
    drawUPLRahmen(s, Rect);
    while (uplLage_.Stunde < uplStunden_.size() && s.y < s.bottom - s.L10 - s.my(4)) {
        const TUPLStunde& stunde = uplStunden_[uplLage_.Stunde];
        const int x = drawUPLStunde(s, stunde);
        if (stunde.Einheiten.empty()) {
            Canvas.TextOut(x, s.y, "---");
            s.y += s.L10 + s.my(1);
        } else if (cbDetails->isChecked()) {
            drawUPLDetails(s, stunde, x);
        } else {
            drawUPLZeilen(s, stunde, x);
        }
        if (uplLage_.Einheit < stunde.Einheiten.size()) {
            uplLage_.Fortsetzung = true;
            break;
        }
        uplLage_ = {uplLage_.Stunde + 1};
    }
    // A page too small for a single line ends the document rather than
    // adding empty pages without end.
    More = uplLage_.Stunde < uplStunden_.size() && !(uplLage_ == atStart);
}

// The A4 frame with its margins and the shift of the print position, the
// header with title and dates, and the footer; the body is left in s.
void TFrmPrinter::drawUPLRahmen(TUPLSeite& s, const TRect& Rect)
{
    TCanvas& Canvas = s.C;
    const TRect area = A4Bereich(Rect, s.mmX, s.mmY);
    s.left = area.Left;
    s.right = area.Right;
    s.top = area.Top;
    s.bottom = area.Bottom;
    Canvas.Pen.SetColor(clWhite);
    Canvas.Brush.SetColor(clWhite);
    Canvas.Brush.SetStyle(bsSolid);
    Canvas.FillRect(TRect{s.left, s.top, s.right, s.bottom});
    Canvas.Brush.SetStyle(bsClear);

    s.font(8);
    Canvas.TextOut(s.left + s.mx(1), s.top + s.my(1), "Quilmar");
    s.textRight(s.right - s.mx(1), s.top + s.my(1), "Unterrichtsplanung");
    const int footerText = s.bottom - s.L8 - s.my(1);
    if (const QString user = UserName(); !user.isEmpty())
        Canvas.TextOut(s.left + s.mx(1), footerText, user);
    s.textRight(s.right - s.mx(1), footerText, FormatDateTime("dd/mm/yy hh:nn", Now()) + " S." + IntToStr(uplSeite_));

    s.y = s.top + s.my(1);
    s.font(12, fsBold);
    s.textCentred(s.y, dmMain->GetAktKlGrKurz() + " " + dmMain->GetAktFachName());
    s.y += s.L12;
    if (!cbAlle->isChecked()) {
        s.font(8);
        s.textCentred(s.y, "(" + FormatDateTime("dd/mm/yy", QDateToDateTime(dtVon->date())) + " - " +
                               FormatDateTime("dd/mm/yy", QDateToDateTime(dtBis->date())) + ")");
        s.y += s.L8;
    }
    s.y += s.my(1);
    s.left += s.mx(1);
    s.right -= s.mx(1);
    s.bottom -= s.my(2) + s.L8;
}

// The rule above a lesson and its date, number and times; answers where its
// units begin.
int TFrmPrinter::drawUPLStunde(TUPLSeite& s, const TUPLStunde& stunde)
{
    s.C.Pen.SetColor(clBlack);
    s.C.MoveTo(s.left, s.y + s.my(1));
    s.C.LineTo(s.right, s.y + s.my(1));
    s.y += s.my(2);
    s.font(10, fsBold);
    s.C.TextOut(s.left, s.y, FormatDateTime("dd/mm/yyyy", stunde.Beginn));
    if (stunde.StdNr >= 1)
        s.textRight(s.left + s.wD + s.mx(1) + s.wN, s.y, "(" + IntToStr(stunde.StdNr) + ".)");
    s.C.TextOut(s.left + s.wD + s.wN + s.mx(2), s.y, stunde.VonBis);
    return s.left + s.wD + s.wN + s.wT + s.mx(4);
}

// One line per unit while they fit. A topic's title is printed once for its
// consecutive units; the unit's text follows the title last printed.
void TFrmPrinter::drawUPLZeilen(TUPLSeite& s, const TUPLStunde& stunde, int x)
{
    QString lastTitle;
    int textX = x;
    while (uplLage_.Einheit < stunde.Einheiten.size() && s.y <= s.bottom - s.L10 - s.my(2)) {
        const TUPLEinheit& unit = stunde.Einheiten[uplLage_.Einheit];
        if (unit.Titel != lastTitle) {
            s.font(10, fsBold);
            s.textClipped(x, unit.Titel + ":");
            textX = x + s.C.TextWidth(unit.Titel + ":") + s.mx(1);
            lastTitle = unit.Titel;
        }
        s.font(10);
        s.textClipped(textX, unit.strInhalt);
        s.y += s.L10 + s.my(1);
        ++uplLage_.Einheit;
    }
}

// The units' texts in full: the content across the width, sources beside
// media, the course beside the points, each part 1 mm below the one before.
// Deliberately: a part that does not fit goes on at the top of the next page
// with the first line of each of its columns not yet printed. Printed again
// from its start, a part longer than the rest of the page printed its first
// lines twice and a part longer than a page lost its end; every line now
// prints once. The parts before it are not repeated.
void TFrmPrinter::drawUPLDetails(TUPLSeite& s, const TUPLStunde& stunde, int x)
{
    s.textClipped(x, uplLage_.Fortsetzung ? "... Fortsetzung" : stunde.Einheiten[uplLage_.Einheit].Titel);
    s.y += s.L10;
    const int middle = (s.left + s.right) / 2;
    const int beside = middle + s.mx(2);
    while (uplLage_.Einheit < stunde.Einheiten.size()) {
        const TUPLEinheit& unit = stunde.Einheiten[uplLage_.Einheit];
        const TUPLTeil teile[] = {
            {{{&unit.Inhalt, s.left, s.right, fsBold}, {}}},
            {{{&unit.Quellen, s.left, middle, 0}, {&unit.Medien, beside, s.right, 0}}},
            {{{&unit.Verlauf, s.left, middle, fsItalic}, {&unit.Punkte, beside, s.right, 0}}},
        };
        for (; uplLage_.Teil < int(std::size(teile)); ++uplLage_.Teil) {
            if (!drawUPLTeil(s, teile[uplLage_.Teil]))
                return;
            uplLage_.Zeilen = {};
        }
        uplLage_.Teil = 0;
        ++uplLage_.Einheit;
    }
}

bool TFrmPrinter::drawUPLTeil(TUPLSeite& s, const TUPLTeil& teil)
{
    const int top = s.y + s.my(1);
    int lines = 0;
    bool complete = true;
    for (size_t c = 0; c < teil.size(); ++c) {
        const TUPLSpalte& spalte = teil[c];
        if (!spalte.Text)
            continue;
        s.font(8, spalte.Style);
        const std::vector<TTextZeile> wrapped = WrapLines(*spalte.Text, spalte.Right - spalte.Left, s.C);
        size_t& done = uplLage_.Zeilen[c];
        const int drawn = DrawLines(wrapped, done, s.L8, TRect{spalte.Left, top, spalte.Right, s.bottom}, s.C);
        done += size_t(drawn);
        lines = std::max(lines, drawn);
        complete = complete && done >= wrapped.size();
    }
    s.y = top + lines * s.L8;
    return complete;
}
