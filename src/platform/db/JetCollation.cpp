#include "platform/db/JetFunctions.h"

#include <QString>
#include <algorithm>
#include <sqlite3.h>

namespace jet {
namespace {

// The sort key a German user expects: no case, umlauts and other accented
// letters beside their base letter, ß as ss.
QString primaryKey(QStringView s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (const QChar ch : s) {
        const QChar c = ch.toLower();
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        if (c.isMark())
            continue;
        switch (c.unicode()) {
        case 0x00DF:  // ß
            out += QStringLiteral("ss");
            continue;
        case 0x00E6:  // æ
            out += QStringLiteral("ae");
            continue;
        case 0x0153:  // œ
            out += QStringLiteral("oe");
            continue;
        case 0x00F8:  // ø
            out += u'o';
            continue;
        default: break;
        }
        if (c.decompositionTag() == QChar::Canonical)
            out += c.decomposition().at(0).toLower();
        else
            out += c;
    }
    return out;
}

int sign(int v) { return (v > 0) - (v < 0); }

// Texts equal in the sort key differ by their accents (case still ignored),
// so "Apfel" and "Äpfel" stay two values, always in the same order.
int compareKeys(QStringView a, QStringView b)
{
    const int primary = primaryKey(a).compare(primaryKey(b));
    if (primary != 0)
        return sign(primary);
    return sign(a.toString().toLower().compare(b.toString().toLower()));
}

int asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Most texts are plain ASCII: they are compared byte by byte until the
// first non-ASCII character, from where the keys decide.
int compareJetText(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    int i = 0;
    for (; i < n && a[i] < 0x80 && b[i] < 0x80; ++i) {
        const int ca = asciiLower(a[i]), cb = asciiLower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == n1 && i == n2)
        return 0;
    if (i == n1 && b[i] < 0x80)
        return -1;
    if (i == n2 && a[i] < 0x80)
        return 1;
    const QString ra = QString::fromUtf8(reinterpret_cast<const char*>(a + i), n1 - i);
    const QString rb = QString::fromUtf8(reinterpret_cast<const char*>(b + i), n2 - i);
    return compareKeys(ra, rb);
}

}  // namespace

void RegisterJetCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF8, nullptr, compareJetText, nullptr);
}

}  // namespace jet
