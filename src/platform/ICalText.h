#pragma once
// The text of an iCalendar file (RFC 5545) as lines: each content line
// unfolded and as the file spells it, so a line the program does not change
// is written back as it was.

#include <QByteArray>
#include <vector>

namespace ical {

// One content line: unfolded, and as the file spells it (folds included,
// without its line end).
struct Line {
    QByteArray text;
    QByteArray physical;
};

// Folds a line at 75 octets, never inside a UTF-8 sequence.
QByteArray fold(const QByteArray& text);
// A line the program writes: folded as the format wants it.
Line lineOf(const QByteArray& text);
// The lines of the file: split at LF (a CR before it belongs to the line
// end, any other CR to the line), unfolded. A file without any LF is split
// at CR.
std::vector<Line> splitLines(const QByteArray& data);

// The parts of a content line: its name (upper case) and its value (after
// the first colon outside quotes).
struct ContentLine {
    QByteArray name;
    QByteArray value;
};
ContentLine partsOf(const QByteArray& text);

// UTF-16 with a byte order mark becomes UTF-8; a UTF-8 mark is dropped.
QByteArray utf8Of(const QByteArray& data);

}  // namespace ical
