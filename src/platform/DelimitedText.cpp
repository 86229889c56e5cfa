// Qt has no reader of delimited text, and the packaged C readers neither
// decide the encoding per file nor keep a stray qualifier inside a field
// the way older files need; the reader is small enough to keep here.

#include "platform/DelimitedText.h"

#include "platform/RichEdit.h"
#include "platform/SysUtils.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

Exception unreadable(const QString& fileName, const QString& reason)
{
    return Exception(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, reason));
}

void openToRead(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file.fileName(), file.errorString());
}

// What text may hold besides printable characters: tab, line and page
// breaks, and the end-of-file mark older programs put at the end.
bool isTextControl(char16_t c) { return c == u'\t' || c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == 0x1A; }

// NUL and other control characters, or half a surrogate pair (UTF-16 that
// is none).
bool holdsNoText(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.unicode() < 0x20 && !isTextControl(c.unicode()))
            return true;
        if (c.isLowSurrogate() || (c.isHighSurrogate() && (i + 1 == line.size() || !line[++i].isLowSurrogate())))
            return true;
    }
    return false;
}

// The length of a valid UTF-8 sequence at i, 0 when the byte there starts none.
int utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b = at(i);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char c = at(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// Valid UTF-8 sequences as UTF-8, every other byte as Windows-1252.
QString decodeMixed(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const int length = b < 0x80 ? 1 : utf8SequenceAt(bytes, i);
        if (length == 0) {
            text += Cp1252Char(b);
            ++i;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(i, length));
        i += length;
    }
    return text;
}

// ---------------------------------------------------------------- decoding

// A text device read line by line, decoded as the header describes; it reads
// ahead no more than a line and a block of bytes. The device must stay open
// while the reader lives; fileName names it in messages.
struct TTextLineReader {
    enum Encoding { Bytes, Utf16LE, Utf16BE };
    static constexpr qint64 kBlock = 64 * 1024;

    TTextLineReader(QIODevice& device, const QString& fileName) : device(device), fileName(fileName) {}
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // Reads the next block; false at the end of the device.
    bool fill()
    {
        if (atEnd)
            return false;
        QByteArray block(kBlock, Qt::Uninitialized);
        const qint64 read = device.read(block.data(), kBlock);
        if (read < 0)
            throw unreadable(fileName, device.errorString());
        if (read == 0) {
            atEnd = true;
            return false;
        }
        block.truncate(read);
        position += read;
        if (!started)
            start(std::move(block));
        else if (encoding == Bytes)
            bytes.append(block);
        else
            chars += utf16.decode(block);
        return true;
    }

    void start(QByteArray block)
    {
        started = true;
        // A first block too short for a mark is read as 8-bit text.
        if (block.startsWith("\xFF\xFE") || block.startsWith("\xFE\xFF")) {
            encoding = block.startsWith("\xFF\xFE") ? Utf16LE : Utf16BE;
            utf16 = QStringDecoder(encoding == Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            chars += utf16.decode(QByteArrayView(block).sliced(2));
            return;
        }
        if (block.startsWith("\xEF\xBB\xBF"))
            block.remove(0, 3);
        bytes = std::move(block);
    }

    // The end of the line starting at from in buffer (after its line break),
    // or -1 when more must be read to know it.
    template <typename Buffer>
    qsizetype lineEnd(const Buffer& buffer, qsizetype from) const
    {
        for (qsizetype i = from; i < buffer.size(); ++i) {
            const auto c = buffer[i];
            if (c == u'\n')
                return i + 1;
            if (c == u'\r') {
                if (i + 1 < buffer.size())
                    return buffer[i + 1] == u'\n' ? i + 2 : i + 1;
                return atEnd ? i + 1 : -1;
            }
        }
        return atEnd && from < buffer.size() ? buffer.size() : -1;
    }

    template <typename Buffer>
    bool nextLine(Buffer& buffer, qsizetype& pos, qsizetype& begin, qsizetype& end)
    {
        qsizetype scanned = pos;
        for (;;) {
            end = lineEnd(buffer, scanned);
            if (end >= 0)
                break;
            if (atEnd)
                return false;
            // Keep what is unread only, so the buffer holds a line and a block.
            buffer.remove(0, pos);
            scanned = std::max<qsizetype>(0, buffer.size() - 1);
            pos = 0;
            fill();
        }
        begin = pos;
        pos = end;
        return true;
    }

    // Appends the next line with its line break as found (none at the end of
    // the text) to text; false at the end. Throws Exception when the line is
    // no text or cannot be read.
    bool readLine(QString& text)
    {
        if (!started)
            fill();
        qsizetype begin = 0, end = 0;
        fellBack = false;
        utf8 = false;
        const qsizetype from = text.size();
        if (encoding == Bytes) {
            if (!nextLine(bytes, pos, begin, end))
                return false;
            const QByteArrayView read = QByteArrayView(bytes).sliced(begin, end - begin);
            if (read.isValidUtf8()) {
                text += QString::fromUtf8(read);
                utf8 = text.size() - from < read.size();
            } else {
                text += decodeMixed(read);
                fellBack = true;
            }
        } else {
            if (!nextLine(chars, pos, begin, end))
                return false;
            text += QStringView(chars).sliced(begin, end - begin);
        }
        ++line;
        if (holdsNoText(QStringView(text).sliced(from)))
            throw Exception(QStringLiteral("Die Datei \"%1\" ist keine Textdatei: Zeile %2 enthält Nullbytes, "
                                           "Steuerzeichen oder ungültige Zeichen.")
                                .arg(fileName)
                                .arg(line));
        return true;
    }

    QIODevice& device;
    const QString fileName;
    Encoding encoding = Bytes;
    QStringDecoder utf16;
    bool started = false;
    bool atEnd = false;
    bool fellBack = false;  // bytes of the line last read were read as Windows-1252
    bool utf8 = false;      // the line last read held characters beyond ASCII in UTF-8
    QByteArray bytes;
    QString chars;
    qsizetype pos = 0;
    qint64 position = 0;  // how far the device has been read, in bytes
    int line = 0;         // the number of the line last read, from 1
};

}  // namespace

TDecodedText DecodeTextBytes(const QByteArray& bytes, const QString& fileName)
{
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TTextLineReader reader(buffer, fileName);
    TDecodedText result;
    while (reader.readLine(result.Text))
        if (reader.fellBack)
            result.FallbackLines << reader.line;
    return result;
}

// ---------------------------------------------------------------- splitting

namespace {

// The length of the line break at i: CR LF counts as one.
qsizetype lineBreakLength(const QString& text, qsizetype i)
{
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

// Splits text into records; text given whole, or line by line from more,
// which appends the next line and answers false at the end.
class Reader {
public:
    Reader(QString text, QChar separator, QChar qualifier, std::function<bool(QString&)> more = nullptr)
        : text_(std::move(text)), separator_(separator), qualifier_(qualifier), more_(std::move(more))
    {
    }

    // The next record; false at the end of the text.
    bool Next(TDelimitedRecord& record)
    {
        dropRead();
        while (has(pos_)) {
            if (isLineBreak(text_[pos_])) {
                pos_ += breakLength(pos_);
                ++line_;
                continue;
            }
            record.Line = line_;
            record.Fields = fields();
            return true;
        }
        return false;
    }

    // The fields up to the end of the record; pos_ stands after its line break.
    QStringList fields()
    {
        QStringList result;
        for (;;) {
            result << field();
            if (!has(pos_))
                return result;
            if (text_[pos_] == separator_) {
                ++pos_;
                if (!has(pos_)) {
                    result << QString();
                    return result;
                }
                continue;
            }
            pos_ += breakLength(pos_);
            ++line_;
            return result;
        }
    }

private:
    // Whether text_ reaches index i, reading further lines as needed.
    bool has(qsizetype i)
    {
        while (i >= text_.size())
            if (!more_ || !more_(text_))
                return false;
        return true;
    }

    qsizetype breakLength(qsizetype i)
    {
        has(i + 1);
        return lineBreakLength(text_, i);
    }

    // Forgets the text read, so a file read line by line is not held whole.
    void dropRead()
    {
        if (more_ && pos_ > 0) {
            text_.remove(0, pos_);
            pos_ = 0;
        }
    }

    QString field()
    {
        QString value;
        if (!qualifier_.isNull() && has(pos_) && text_[pos_] == qualifier_ && qualified(value))
            return value;
        const qsizetype start = pos_;
        while (has(pos_) && text_[pos_] != separator_ && !isLineBreak(text_[pos_]))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    // Reads the qualified field at pos_ into value; false, with pos_ kept,
    // when it never closes.
    // Deliberately: a field still open after kMaxFieldLines lines is taken
    // as no qualified field; a stray qualifier would otherwise read the rest
    // of a large file ahead, once for every line that holds one.
    bool qualified(QString& value)
    {
        qsizetype i = pos_ + 1;
        int lines = 0;
        while (has(i) && lines <= kMaxFieldLines) {
            const QChar c = text_[i];
            if (c == qualifier_) {
                const bool last = !has(i + 1);
                if (!last && text_[i + 1] == qualifier_) {
                    value += c;
                    i += 2;
                    continue;
                }
                if (last || text_[i + 1] == separator_ || isLineBreak(text_[i + 1])) {
                    pos_ = i + 1;
                    line_ += lines;
                    return true;
                }
            } else if (isLineBreak(c)) {
                i += breakLength(i);
                ++lines;
                value += QStringLiteral("\r\n");
                continue;
            }
            value += c;
            ++i;
        }
        value.clear();
        return false;
    }

    QString text_;
    const QChar separator_;
    const QChar qualifier_;
    std::function<bool(QString&)> more_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

bool needsQualifier(const QString& field, QChar separator, QChar qualifier)
{
    for (QChar c : field)
        if (c == separator || c == qualifier || isLineBreak(c))
            return true;
    return false;
}

}  // namespace

QString ReadTextFile(const QString& fileName)
{
    QFile file(fileName);
    openToRead(file);
    return DecodeTextBytes(file.readAll(), fileName).Text;
}

QString FirstLineOf(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && !isLineBreak(text[end]))
        ++end;
    return text.left(end);
}

QString ReadFirstLine(const QString& fileName)
{
    QFile file(fileName);
    openToRead(file);
    TTextLineReader reader(file, fileName);
    QString line;
    reader.readLine(line);
    return FirstLineOf(line);
}

std::vector<TDelimitedRecord> SplitDelimited(const QString& text, QChar separator, QChar qualifier)
{
    std::vector<TDelimitedRecord> records;
    Reader reader(text, separator, qualifier);
    for (TDelimitedRecord record; reader.Next(record);)
        records.push_back(std::move(record));
    return records;
}

QStringList SplitDelimitedLine(const QString& line, QChar separator, QChar qualifier)
{
    return Reader(line, separator, qualifier).fields();
}

struct TDelimitedFile::Impl {
    Impl(const QString& fileName, QChar separator, QChar qualifier)
        : file(fileName), lines(file, fileName),
          reader(QString(), separator, qualifier, [this](QString& text) { return readLine(text); })
    {
    }

    bool readLine(QString& text)
    {
        if (!lines.readLine(text))
            return false;
        if (lines.fellBack)
            fallback << lines.line;
        utf8 = utf8 || lines.utf8;
        return true;
    }

    QFile file;
    TTextLineReader lines;
    Reader reader;
    QList<int> fallback;
    bool utf8 = false;
};

TDelimitedFile::TDelimitedFile(const QString& fileName, QChar separator, QChar qualifier)
    : d(std::make_unique<Impl>(fileName, separator, qualifier))
{
    openToRead(d->file);
}

TDelimitedFile::~TDelimitedFile() = default;
bool TDelimitedFile::Next(TDelimitedRecord& record) { return d->reader.Next(record); }
const QList<int>& TDelimitedFile::FallbackLines() const { return d->fallback; }
bool TDelimitedFile::HeldUtf8() const { return d->utf8; }
qint64 TDelimitedFile::Position() const { return d->lines.position; }
qint64 TDelimitedFile::Size() const { return d->file.size(); }

QString JoinDelimited(const QStringList& fields, QChar separator, QChar qualifier)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        const QString& f = fields[i];
        if (needsQualifier(f, separator, qualifier)) {
            QString inner = f;
            inner.replace(qualifier, QString(2, qualifier));
            line += qualifier + inner + qualifier;
        } else {
            line += f;
        }
    }
    return line;
}

void WriteDelimitedFile(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(
            QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(fileName, file.errorString()));
}
