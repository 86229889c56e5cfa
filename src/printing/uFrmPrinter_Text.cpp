// What the page renderers share: word wrapping, the area inside the A4
// margins, the user's name in the footer.

#include "printing/uFrmPrinter.h"

#include "core/uDmMain.h"
#include "printing/uDruckSeite.h"

#include <cmath>

QString TFrmPrinter::CutNextWord(QString& S)
{
    const qsizetype blank = S.indexOf(u' ');
    const qsizetype feed = S.indexOf(u'\n');
    qsizetype p = blank;
    if (p < 0 || (feed >= 0 && feed < p))
        p = feed;
    if (p < 0) {
        const QString word = S.trimmed();
        S.clear();
        return word;
    }
    const QString word = S.left(p).trimmed();
    S = S.mid(p + 1);
    return word;
}

int TFrmPrinter::TextInRect(const QString& Text, bool WordWrap, int LineHeight, TRect Rect, TCanvas& Canvas)
{
    Canvas.Brush.SetStyle(bsClear);
    if (Text.isEmpty())
        return 0;
    QString s = Text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!WordWrap) {
        s.replace(u'\n', u' ');
        Rect.Bottom = Rect.Top + LineHeight;
        Canvas.TextRect(Rect, Rect.Left, Rect.Top, s);
        return LineHeight;
    }
    int x = Rect.Left;
    int y = Rect.Top;
    const int blank = Canvas.TextWidth(QStringLiteral(" "));
    do {
        const QString word = CutNextWord(s);
        const int w = Canvas.TextWidth(word);
        if (x + w > Rect.Right - 2) {
            x = Rect.Left;
            y += LineHeight;
        }
        // A line is drawn only when it fits completely.
        if (y + LineHeight < Rect.Bottom)
            Canvas.TextRect(Rect, x, y, word);
        x += w + blank;
    } while (!s.isEmpty());
    return y - Rect.Top + LineHeight;
}

int TFrmPrinter::TextLinesInRect(const QString& Text, TCanvas& Canvas, int LineHeight, TRect Rect)
{
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int top = Rect.Top;
    int used = 0;
    for (const QString& line : text.split(u'\n')) {
        Rect.Top = top + used;
        used += TextInRect(line, true, LineHeight, Rect, Canvas);
    }
    return used;
}

TRect TFrmPrinter::A4Bereich(const TRect& Rect, double mmX, double mmY) const
{
    auto px = [](double tenths, double perMm) { return static_cast<int>(std::lround(tenths / 10.0 * perMm)); };
    const int horz = px(edHorz->Value(), mmX), vert = px(edVert->Value(), mmY);
    // Deliberately: the bottom margin is the one in the edit, as the other
    // three are, not the stored one, which is updated only on closing.
    return TRect{Rect.Left + px(edLeft->Value(), mmX) + horz, Rect.Top + px(edTop->Value(), mmY) + vert,
                 Rect.Right - px(edRight->Value(), mmX) + horz, Rect.Bottom - px(edBottom->Value(), mmY) + vert};
}

TRect TFrmPrinter::A4Rahmen(TDruckSeite& s, const TRect& Rect, const QString& document, const QString& title) const
{
    TCanvas& C = s.C;
    const int band = s.my(10);
    TRect area = A4Bereich(Rect, s.mmX, s.mmY);
    s.whiteArea(area);

    s.font(8);
    C.TextOut(area.Left + s.mx(1), area.Top + s.my(1), "Quilmar");
    s.textRight(area.Right - s.mx(1), area.Top + s.my(1), document);
    const int footer = area.Bottom - band + s.my(1);
    C.TextOut(area.Left + s.mx(1), footer, UserName());
    s.textRight(area.Right - s.mx(1), footer, FormatDateTime("dd/mm/yy hh:nn", Now()));

    s.font(12);
    C.TextOut((area.Left + area.Right - C.TextWidth(title)) / 2, area.Top + s.my(1), title);

    area.Top += band;
    area.Bottom -= band;
    C.Pen.SetColor(clBlack);
    C.Rectangle(area);
    return TRect{area.Left + s.mx(1), area.Top + s.my(1), area.Right - s.mx(1), area.Bottom - s.my(1)};
}

QString TFrmPrinter::UserName()
{
    TADOTable& persons = dmMain->ADOPersonen;
    return persons.Active() && !persons.IsEmpty() ? persons.FieldByName("Gesname")->AsString().trimmed() : QString();
}
