#pragma once
// Text as other programs save it, for tests of what reads files.

#include <QByteArray>
#include <QString>

// The text as UTF-16 with its byte order mark, as a spreadsheet saves
// "Unicode text".
inline QByteArray Utf16WithMark(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}
