#pragma once
// Delimited text files as spreadsheets and other programs write them: a
// record per line, its fields split by a separator character, a field that
// holds the separator enclosed in a qualifier character (usually the double
// quote).
//
// Reading is lenient with what other programs write: lines ending in CR LF,
// LF or CR, lines of any length. A qualified field ends at the qualifier that
// is followed by the separator or the end of its line; inside it a doubled
// qualifier stands for one and any other qualifier is kept as it is. A
// qualified field still open at the end of its line goes on in the next one
// (a remark with a line break), its line break kept as CR LF; one still open
// at the end of the text, or after kMaxFieldLines lines, was no qualified
// field: it is read as a plain field, its qualifiers kept. A field that does
// not start with the qualifier is taken as it is. An empty line is no record.
//
// The bytes of a file are decoded by what they hold: a byte order mark names
// UTF-16 (little or big endian) or UTF-8; otherwise each valid UTF-8 sequence
// is read as UTF-8 and every other byte as Windows-1252, so a line that a
// spreadsheet wrote in the old code page leaves the others as they are, and
// the lines where that happened are named. Bytes that decode to NUL or to
// another control character than tab, line and page breaks are no text: the
// file is refused, whatever lies before them.
//
// Writing gives what such a reader and a German spreadsheet read back
// unchanged: UTF-8 with a byte order mark, lines ending in CR LF, a field
// that holds the separator, the qualifier or a line break enclosed in the
// qualifier with each qualifier inside doubled.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct TDelimitedRecord {
    int Line = 0;  // the 1-based number of the record's first line
    QStringList Fields;
};

// Lines a qualified field may span before it is taken as no qualified field.
inline constexpr int kMaxFieldLines = 100;

// Text decoded as described above, and the lines (from 1) in which bytes that
// are no UTF-8 were read as Windows-1252.
struct TDecodedText {
    QString Text;
    QList<int> FallbackLines;
};
// Throws Exception, naming fileName, when the bytes are no text.
TDecodedText DecodeTextBytes(const QByteArray& bytes, const QString& fileName = QString());

// The text of a file decoded as described above; throws Exception with the
// reason when it cannot be read or is no text.
QString ReadTextFile(const QString& fileName);
// The first line of text, without its line break.
QString FirstLineOf(const QString& text);
// The first line of a file, decoded as ReadTextFile does, read alone.
QString ReadFirstLine(const QString& fileName);

std::vector<TDelimitedRecord> SplitDelimited(const QString& text, QChar separator, QChar qualifier);
// The fields of one line, as SplitDelimited reads them.
QStringList SplitDelimitedLine(const QString& line, QChar separator, QChar qualifier);

// The records of a delimited file, read one at a time as SplitDelimited
// reads them, so the file is never held whole.
class TDelimitedFile {
public:
    // Throws Exception with the reason when the file cannot be opened.
    TDelimitedFile(const QString& fileName, QChar separator, QChar qualifier);
    ~TDelimitedFile();
    TDelimitedFile(const TDelimitedFile&) = delete;
    TDelimitedFile& operator=(const TDelimitedFile&) = delete;
    // The next record; false at the end. Throws Exception when the file turns
    // out to be no text or cannot be read.
    bool Next(TDelimitedRecord& record);
    // The lines read so far in which bytes were read as Windows-1252, from 1.
    const QList<int>& FallbackLines() const;
    // Whether a line read so far held characters beyond ASCII in UTF-8.
    bool HeldUtf8() const;
    // How far the file has been read, and its size, in bytes.
    qint64 Position() const;
    qint64 Size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The line of a record, without its line break.
QString JoinDelimited(const QStringList& fields, QChar separator, QChar qualifier);
// Writes the lines (each ended by CR LF) as UTF-8 with a byte order mark,
// all or nothing: a file that existed stays as it was when writing fails.
// Throws Exception with the reason.
void WriteDelimitedFile(const QString& fileName, const QStringList& lines);
