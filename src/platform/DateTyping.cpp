/*
 * Edits a day.month.year text key by key while keeping it a valid start of a date. Each change is
 * made on a copy (a TDateText holding the text and its selection) and kept only if the result
 * still matches the pattern of up to three dot-separated parts of at most 2, 2 and 4 digits.
 * Digits fill the part at the caret, run on into the next part once one is full, or overwrite the
 * digit after the caret; a dot or comma moves to the next part or adds one; Backspace and Delete
 * remove a character or step over a dot. TypeDateKeyInto applies Typed results to a QLineEdit,
 * lets it handle keys judged Other, and swallows refused keys.
 */
#include "platform/DateTyping.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr QChar kDot = u'.';

// Day and month take two digits, the year four.
int partLength(int part) { return part < 2 ? 2 : 4; }

// The start of a date: up to three parts, each no longer than it may be.
bool isDateStart(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{0,2}(\\.\\d{0,2}(\\.\\d{0,4})?)?$"));
    return re.match(text).hasMatch();
}

struct Part {
    int index = 0;  // 0 day, 1 month, 2 year
    int start = 0;
    int end = 0;  // behind the last character
};

// A caret at a dot belongs to the part before it: in "12.5", position 2 gives the day (0, 2) and
// position 4 gives the month (3, 4).
Part partAt(const QString& text, int pos)
{
    Part p;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != kDot)
            continue;
        if (pos <= i) {
            p.end = i;
            return p;
        }
        ++p.index;
        p.start = i + 1;
    }
    p.end = static_cast<int>(text.size());
    return p;
}

TDateText replaced(const TDateText& t, const QString& with)
{
    TDateText r;
    // Whatever is selected is replaced, and the caret ends up behind the inserted text.
    r.Text = t.Text.left(t.SelStart) + with + t.Text.mid(t.SelEnd);
    r.SelStart = r.SelEnd = t.SelStart + static_cast<int>(with.size());
    return r;
}

TDateKey take(const TDateText& candidate, TDateText& text)
{
    // On refusal the text and its selection are left as they were.
    if (!isDateStart(candidate.Text))
        return TDateKey::Refused;
    text = candidate;
    return TDateKey::Typed;
}

TDateKey typeDigit(QChar digit, TDateText& text)
{
    if (text.SelStart != text.SelEnd)
        return take(replaced(text, digit), text);
    const int pos = text.SelEnd;
    const Part part = partAt(text.Text, pos);
    const bool full = part.end - part.start >= partLength(part.index);
    // With "12" and the caret at its end, typing 3 gives "12.3". With "12.5" and the caret at 2,
    // the month is selected first and replaced, also giving "12.3".
    if (pos == part.end && full) {
        if (part.index == 2)
            return TDateKey::Refused;
        // A full day or month: the digit begins the next part.
        if (part.end == text.Text.size())
            return take(replaced(text, QString(kDot) + digit), text);
        TDateText next = SelectDatePart(text.Text, part.end + 1);
        return take(replaced(next, digit), text);
    }
    // Plain insertion is tried first; it fails inside a full part, e.g. "1|2" plus 5 would make
    // "152".
    if (take(replaced(text, digit), text) == TDateKey::Typed)
        return TDateKey::Typed;
    // Inside a full part the digit takes the place of the one after it.
    if (pos < part.end) {
        TDateText over = text;
        // That case overwrites the digit after the caret instead, so "1|2" plus 5 becomes "15|".
        over.SelEnd = pos + 1;
        return take(replaced(over, digit), text);
    }
    return TDateKey::Refused;
}

TDateKey typeDot(TDateText& text)
{
    if (text.SelStart != text.SelEnd)
        return take(replaced(text, kDot), text);
    const Part part = partAt(text.Text, text.SelEnd);
    // With more text behind the caret's part, a dot selects the next part rather than adding
    // another dot.
    if (part.end < text.Text.size()) {
        text = SelectDatePart(text.Text, part.end + 1);
        return TDateKey::Typed;
    }
    return take(replaced(text, kDot), text);
}

// A dot that cannot go (its parts would not fit together) is stepped over.
TDateKey erase(TDateText& text, bool backwards)
{
    if (text.SelStart != text.SelEnd)
        return take(replaced(text, QString()), text);
    const int pos = text.SelEnd;
    const int at = backwards ? pos - 1 : pos;
    if (at < 0 || at >= text.Text.size())
        return TDateKey::Refused;
    TDateText gone = text;
    gone.SelStart = at;
    gone.SelEnd = at + 1;
    // Removing a dot whose joined parts would be too long, e.g. the dot in "12.34", is refused.
    // The caret then only moves past the dot.
    if (take(replaced(gone, QString()), text) == TDateKey::Typed)
        return TDateKey::Typed;
    if (text.Text[at] != kDot)
        return TDateKey::Refused;
    text.SelStart = text.SelEnd = backwards ? at : at + 1;
    return TDateKey::Typed;
}

// The selection from its left end to its right end, inside the text.
void normalise(TDateText& text)
{
    const int size = static_cast<int>(text.Text.size());
    // Reversed or out-of-range selections are ordered and clamped before any part of the text is
    // read.
    const auto [from, to] = std::minmax(text.SelStart, text.SelEnd);
    text.SelStart = std::clamp(from, 0, size);
    text.SelEnd = std::clamp(to, 0, size);
}

}  // namespace

TDateKey TypeDateChar(QChar ch, TDateText& text)
{
    normalise(text);
    // Only ASCII digits are taken, because isDigit also accepts digits of other scripts.
    if (ch.isDigit() && ch.unicode() < 128)
        return typeDigit(ch, text);
    // The comma is the dot of the number pad.
    if (ch == kDot || ch == u',')
        return typeDot(text);
    return TDateKey::Refused;
}

TDateKey TypeDateKey(const QKeyEvent* event, TDateText& text)
{
    // Key combinations with a modifier are left to the line edit as Other.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return TDateKey::Other;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        normalise(text);
        return erase(text, event->key() == Qt::Key_Backspace);
    }
    const QString typed = event->text();
    // Keys with no single printable character, such as arrows or Tab, are also Other.
    if (typed.size() != 1 || !typed[0].isPrint())
        return TDateKey::Other;
    return TypeDateChar(typed[0], text);
}

TDateText SelectDatePart(const QString& text, int pos)
{
    const Part part = partAt(text, std::clamp(pos, 0, static_cast<int>(text.size())));
    return {text, part.start, part.end};
}

TDateText DateTextOf(const QLineEdit* edit)
{
    TDateText text{edit->text(), edit->cursorPosition(), edit->cursorPosition()};
    if (edit->hasSelectedText()) {
        text.SelStart = edit->selectionStart();
        text.SelEnd = edit->selectionEnd();
    }
    return text;
}

void SelectDateText(QLineEdit* edit, const TDateText& text)
{
    if (text.SelStart == text.SelEnd)
        edit->setCursorPosition(text.SelEnd);
    else
        edit->setSelection(text.SelStart, text.SelEnd - text.SelStart);
}

bool TypeDateKeyInto(QLineEdit* edit, const QKeyEvent* event)
{
    if (edit->isReadOnly())
        return false;
    TDateText text = DateTextOf(edit);
    const QString before = text.Text;
    const TDateKey result = TypeDateKey(event, text);
    if (result == TDateKey::Other)
        return false;
    if (result == TDateKey::Typed) {
        // The text is replaced only when it changed; for a caret move over a dot, only the
        // selection is set.
        if (text.Text != before) {
            edit->selectAll();
            edit->insert(text.Text);
        }
        SelectDateText(edit, text);
    }
    return true;
}

void SelectDatePartIn(QLineEdit* edit, int pos) { SelectDateText(edit, SelectDatePart(edit->text(), pos)); }
