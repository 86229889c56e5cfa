#pragma once
// Delimited text files as spreadsheets and other programs write them: a
// record per line, its fields split by a separator character, a field that
// holds the separator enclosed in a qualifier character (usually the double
// quote).
//
// Reading is lenient with what other programs write: text in UTF-8 (with or
// without a byte order mark) or else Windows-1252, lines ending in CR LF, LF
// or CR, lines of any length. A qualified field ends at the qualifier that is
// followed by the separator or the end of its line; inside it a doubled
// qualifier stands for one and any other qualifier is kept as it is. A
// qualified field still open at the end of its line goes on in the next one
// (a remark with a line break), its line break kept as CR LF; one still open
// at the end of the text was no qualified field: it is read as a plain field,
// its qualifiers kept. A field that does not start with the qualifier is
// taken as it is. An empty line is no record.
//
// Writing gives what such a reader and a German spreadsheet read back
// unchanged: UTF-8 with a byte order mark, lines ending in CR LF, a field
// that holds the separator, the qualifier or a line break enclosed in the
// qualifier with each qualifier inside doubled.

#include <QString>
#include <QStringList>
#include <vector>

struct TDelimitedRecord {
    int Line = 0;  // the 1-based number of the record's first line
    QStringList Fields;
};

// The text of a file decoded as described above; throws Exception with the
// reason when it cannot be read.
QString ReadTextFile(const QString& fileName);
// The first line of text, without its line break.
QString FirstLineOf(const QString& text);

std::vector<TDelimitedRecord> SplitDelimited(const QString& text, QChar separator, QChar qualifier);
// The fields of one line, as SplitDelimited reads them.
QStringList SplitDelimitedLine(const QString& line, QChar separator, QChar qualifier);

// The line of a record, without its line break.
QString JoinDelimited(const QStringList& fields, QChar separator, QChar qualifier);
// Writes the lines (each ended by CR LF) as UTF-8 with a byte order mark,
// all or nothing: a file that existed stays as it was when writing fails.
// Throws Exception with the reason.
void WriteDelimitedFile(const QString& fileName, const QStringList& lines);
