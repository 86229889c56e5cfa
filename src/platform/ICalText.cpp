/*
 * Converts iCalendar text between its folded physical form and logical content lines: it folds at
 * 75 bytes without splitting UTF-8 characters, unfolds continuation lines while keeping their
 * original bytes, splits a line into an upper-cased name and its value, and turns UTF-16 or
 * BOM-prefixed input into plain UTF-8.
 */
#include "platform/ICalText.h"

#include <QByteArrayList>
#include <QString>

namespace ical {

QByteArray fold(const QByteArray& text)
{
    QByteArray out;
    qsizetype start = 0, width = 75;
    while (text.size() - start > width) {
        qsizetype cut = start + width;
        // Steps back over UTF-8 continuation bytes so a character stays whole, but never to start
        // itself, so each pass advances.
        while (cut > start + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        out += text.mid(start, cut - start) + "\r\n ";
        start = cut;
        // Later pieces start with a space, so 74 bytes keep each line at 75.
        width = 74;
    }
    return out + text.mid(start);
}

Line lineOf(const QByteArray& text) { return {text, fold(text)}; }

std::vector<Line> splitLines(const QByteArray& data)
{
    // Only where no LF occurs is CR taken as the line separator.
    const char separator = data.contains('\n') ? '\n' : '\r';
    std::vector<Line> lines;
    for (QByteArray raw : data.split(separator)) {
        if (separator == '\n' && raw.endsWith('\r'))
            raw.chop(1);
        if (!lines.empty() && (raw.startsWith(' ') || raw.startsWith('\t'))) {
            lines.back().text += raw.mid(1);
            // Keeps the folded bytes as read, so an unchanged line can be written back exactly.
            lines.back().physical += "\r\n" + raw;
            continue;
        }
        if (raw.isEmpty())
            continue;
        lines.push_back({raw, raw});
    }
    return lines;
}

ContentLine partsOf(const QByteArray& text)
{
    ContentLine c;
    qsizetype i = 0;
    while (i < text.size() && text[i] != ';' && text[i] != ':')
        ++i;
    c.name = text.left(i).trimmed().toUpper();
    bool quoted = false;
    // A colon inside a double-quoted parameter value does not start the value.
    for (; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ':' && !quoted)
            break;
    }
    c.value = i < text.size() ? text.mid(i + 1) : QByteArray();
    return c;
}

QByteArray utf8Of(const QByteArray& data)
{
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        const bool little = data.startsWith("\xFF\xFE");
        QString text;
        text.reserve(data.size() / 2);
        // A final odd byte is dropped.
        for (qsizetype i = 2; i + 1 < data.size(); i += 2) {
            const auto a = static_cast<unsigned char>(data[i]), b = static_cast<unsigned char>(data[i + 1]);
            text += QChar(little ? a | (b << 8) : (a << 8) | b);
        }
        return text.toUtf8();
    }
    return data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
}

}  // namespace ical
