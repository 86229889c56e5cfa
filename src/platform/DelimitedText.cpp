// Qt has no reader of delimited text, and the packaged C readers neither
// decide the encoding per file nor keep a stray qualifier inside a field
// the way older files need; the reader is small enough to keep here.

#include "platform/DelimitedText.h"

#include "platform/RichEdit.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// The length of the line break at i: CR LF counts as one.
qsizetype lineBreakLength(const QString& text, qsizetype i)
{
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

class Reader {
public:
    Reader(const QString& text, QChar separator, QChar qualifier)
        : text_(text), separator_(separator), qualifier_(qualifier)
    {
    }

    std::vector<TDelimitedRecord> Records()
    {
        std::vector<TDelimitedRecord> records;
        while (pos_ < text_.size()) {
            if (isLineBreak(text_[pos_])) {
                pos_ += lineBreakLength(text_, pos_);
                ++line_;
                continue;
            }
            TDelimitedRecord record;
            record.Line = line_;
            record.Fields = fields();
            records.push_back(std::move(record));
        }
        return records;
    }

    // The fields up to the end of the record; pos_ stands after its line break.
    QStringList fields()
    {
        QStringList result;
        for (;;) {
            result << field();
            if (pos_ >= text_.size())
                return result;
            if (text_[pos_] == separator_) {
                ++pos_;
                if (pos_ >= text_.size()) {
                    result << QString();
                    return result;
                }
                continue;
            }
            pos_ += lineBreakLength(text_, pos_);
            ++line_;
            return result;
        }
    }

private:
    QString field()
    {
        QString value;
        if (!qualifier_.isNull() && pos_ < text_.size() && text_[pos_] == qualifier_ && qualified(value))
            return value;
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != separator_ && !isLineBreak(text_[pos_]))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    // Reads the qualified field at pos_ into value; false, with pos_ kept,
    // when it never closes.
    bool qualified(QString& value)
    {
        qsizetype i = pos_ + 1;
        int lines = 0;
        while (i < text_.size()) {
            const QChar c = text_[i];
            if (c == qualifier_) {
                const bool last = i + 1 >= text_.size();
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
                i += lineBreakLength(text_, i);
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

    const QString& text_;
    const QChar separator_;
    const QChar qualifier_;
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
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, file.errorString()));
    return DecodeText(file.readAll());
}

QString FirstLineOf(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && !isLineBreak(text[end]))
        ++end;
    return text.left(end);
}

std::vector<TDelimitedRecord> SplitDelimited(const QString& text, QChar separator, QChar qualifier)
{
    return Reader(text, separator, qualifier).Records();
}

QStringList SplitDelimitedLine(const QString& line, QChar separator, QChar qualifier)
{
    return Reader(line, separator, qualifier).fields();
}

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
