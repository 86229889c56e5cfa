#pragma once
// The typing rules every date field of the program shares. A date is typed
// as day, month and year separated by dots ("15.10.2026"); what is typed is
// what the field takes, so the rules never let a key change another part of
// the date than the one it is typed into:
// - a typed character replaces the selection, so the whole text selected and
//   "15.10.2026" typed gives that text;
// - a click into the text selects the part (day, month or year) it hit, and
//   what is typed next replaces it;
// - a dot, or a digit typed at the end of a full day or month, goes on to the
//   next part and selects it; a dot at the end adds one;
// - a key that would make the text anything but the start of a date (a
//   letter, a third digit in a day) changes nothing.
// The text is read as a date (TryStrToDate) only when the field takes it; a
// text that is no date is refused there with a message.

#include <QString>

class QKeyEvent;
class QLineEdit;

// The text of a date field and its selection; the cursor stands at SelEnd.
struct TDateText {
    QString Text;
    int SelStart = 0;
    int SelEnd = 0;
    bool operator==(const TDateText&) const = default;
};

enum class TDateKey {
    Other,    // not a typing key (navigation, shortcuts, Enter ...)
    Refused,  // a typing key the rules refuse: the text stays
    Typed,    // the text or the cursor changed
};

// Applies a typed character, Backspace or Delete to text.
TDateKey TypeDateKey(const QKeyEvent* event, TDateText& text);
// The same for one character, as a paste brings them.
TDateKey TypeDateChar(QChar ch, TDateText& text);

// The text with the part around pos (day, month or year) selected.
TDateText SelectDatePart(const QString& text, int pos);

// A line edit's text and selection, and the selection put back.
TDateText DateTextOf(const QLineEdit* edit);
void SelectDateText(QLineEdit* edit, const TDateText& text);
// For a line edit that holds a date: applies a typing key by the rules as a
// change by the user (textEdited is sent); false for any other key.
bool TypeDateKeyInto(QLineEdit* edit, const QKeyEvent* event);
// Selects the part of a line edit's date around pos.
void SelectDatePartIn(QLineEdit* edit, int pos);
