/*
 * Converts text to and from the code page of the stored blobs, one byte per character. Code points
 * below 0x80 and from 0xA0 to 0xFF map to the byte of the same value. The 32 bytes 0x80 to 0x9F go
 * through kHigh in both directions, and a character with no byte or a byte with no character
 * becomes '?'.
 */
#include "grades/uAnsi.h"

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char toByte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    // Linear search of kHigh; entries of 0 are skipped, so they never match.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == u)
            return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

QByteArray ToAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(toByte(c));
    return bytes;
}

QString FromAnsi(const char* bytes, int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A byte from 0x80 to 0x9F whose kHigh entry is 0 reads back as '?', which ToAnsi then
        // writes as the byte '?'.
        const char16_t high = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : 0;
        text.append(QChar(b >= 0x80 && b < 0xA0 ? (high ? high : u'?') : char16_t(b)));
    }
    return text;
}
