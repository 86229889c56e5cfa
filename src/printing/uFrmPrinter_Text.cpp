// What the page renderers share: word wrapping, the area inside the A4
// margins, the user's name in the footer.

#include "printing/uFrmPrinter.h"

#include "core/uDmMain.h"
#include "printing/uDruckSeite.h"

#include <cmath>
#include <iterator>

// Cuts the next word off the front of S, up to the first blank or line feed, whichever comes
// first, and drops that separator. For example, "ab cd\nef" gives "ab" and leaves "cd\nef". With
// no separator left, the rest is returned trimmed and S is emptied. Two blanks in a row give an
// empty word.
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

// Lays the words out greedily: each word gets its x offset on the current line, and a new line
// begins when the word would pass Width - 2. Line feeds only separate words here. Empty text gives
// no lines at all.
std::vector<TFrmPrinter::TTextZeile> TFrmPrinter::WrapWords(const QString& Text, int Width, TCanvas& Canvas)
{
    std::vector<TTextZeile> lines;
    if (Text.isEmpty())
        return lines;
    QString s = Text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.emplace_back();
    int x = 0;
    const int blank = Canvas.TextWidth(QStringLiteral(" "));
    do {
        const QString word = CutNextWord(s);
        const int w = Canvas.TextWidth(word);
        // x already counts one blank width after each earlier word, so the check keeps that gap
        // between words.
        if (x + w > Width - 2) {
            x = 0;
            lines.emplace_back();
        }
        lines.back().push_back({x, word});
        x += w + blank;
    } while (!s.isEmpty());
    return lines;
}

// Keeps the text's own line breaks by wrapping each paragraph separately. An empty paragraph adds
// no line, so blank lines take no space.
std::vector<TFrmPrinter::TTextZeile> TFrmPrinter::WrapLines(const QString& Text, int Width, TCanvas& Canvas)
{
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<TTextZeile> lines;
    for (const QString& line : text.split(u'\n')) {
        std::vector<TTextZeile> wrapped = WrapWords(line, Width, Canvas);
        lines.insert(lines.end(), std::make_move_iterator(wrapped.begin()), std::make_move_iterator(wrapped.end()));
    }
    return lines;
}

// Starts at index First and answers how many lines it drew. drawUPLTeil adds that count to resume
// on the next page exactly where this one stopped.
int TFrmPrinter::DrawLines(const std::vector<TTextZeile>& Lines, size_t First, int LineHeight, const TRect& Rect,
                           TCanvas& Canvas)
{
    Canvas.Brush.SetStyle(bsClear);
    int drawn = 0;
    // A line is drawn only when it fits completely.
    for (size_t i = First; i < Lines.size(); ++i, ++drawn) {
        const int y = Rect.Top + drawn * LineHeight;
        // A line that would end exactly on Rect.Bottom is also left out.
        if (y + LineHeight >= Rect.Bottom)
            break;
        for (const auto& [x, word] : Lines[i])
            Canvas.TextRect(Rect, Rect.Left + x, y, word);
    }
    return drawn;
}

// The answer is the height of every wrapped line, including those cut off at the bottom.
// DrawTagSpalte moves its task column down by this full height.
int TFrmPrinter::TextInRect(const QString& Text, bool WordWrap, int LineHeight, TRect Rect, TCanvas& Canvas)
{
    Canvas.Brush.SetStyle(bsClear);
    if (Text.isEmpty())
        return 0;
    // Without wrapping, line breaks become blanks and a single line is drawn, clipped to the
    // rectangle and one LineHeight tall.
    if (!WordWrap) {
        QString s = Text;
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(u'\n', u' ');
        Rect.Bottom = Rect.Top + LineHeight;
        Canvas.TextRect(Rect, Rect.Left, Rect.Top, s);
        return LineHeight;
    }
    const std::vector<TTextZeile> lines = WrapWords(Text, Rect.Width(), Canvas);
    DrawLines(lines, 0, LineHeight, Rect, Canvas);
    return static_cast<int>(lines.size()) * LineHeight;
}

int TFrmPrinter::TextLinesInRect(const QString& Text, TCanvas& Canvas, int LineHeight, TRect Rect)
{
    const std::vector<TTextZeile> lines = WrapLines(Text, Rect.Width(), Canvas);
    DrawLines(lines, 0, LineHeight, Rect, Canvas);
    return static_cast<int>(lines.size()) * LineHeight;
}

TRect TFrmPrinter::A4Bereich(const TRect& Rect, double mmX, double mmY) const
{
    // The edits hold tenths of a millimetre. For example, 150 with 11.8 pixels per mm gives
    // lround(15 × 11.8) = 177 pixels.
    auto px = [](double tenths, double perMm) { return static_cast<int>(std::lround(tenths / 10.0 * perMm)); };
    // The horizontal and vertical shifts move the whole area; the four margins shrink it.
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

    // The header and footer bands are each 10 mm. Only the part between them is framed, and it is
    // returned with a further 1 mm inset on each side.
    area.Top += band;
    area.Bottom -= band;
    C.Pen.SetColor(clBlack);
    C.Rectangle(area);
    return TRect{area.Left + s.mx(1), area.Top + s.my(1), area.Right - s.mx(1), area.Bottom - s.my(1)};
}

QString TFrmPrinter::UserName()
{
    TADOTable& persons = dmMain->ADOPersonen;
    // Answers an empty name when the persons table is closed or has no rows.
    return persons.Active() && !persons.IsEmpty() ? persons.FieldByName("Gesname")->AsString().trimmed() : QString();
}
