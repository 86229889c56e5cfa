/*
 * Tests the grading key in two layers. The first is TKeyParam with its fixed-layout blob, Equals
 * and Clone. The second is the editor's rows in TSkalaDaten, which get default bounds, are kept in
 * order by SkalaNeuBerechnen, are linked by SkalaKopieren and are written into a key by
 * SkalaSpeichern. Row tests start from rowsOf, which runs load, default bounds and recalculation
 * in that order. Bad input surfaces as EConvertError; fehlerVon turns it into its message so texts
 * can be compared and a refused key can be checked as untouched.
 */
#include "core/uSettings.h"
#include "grades/USkala.h"
#include "grades/uObjects.h"

#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every field gets a distinct value, reserved ones included, so a field written at a wrong offset
// or dropped shows in the byte checks; three rows make 40 + 3 × 24 = 112 bytes.
TKeyParam sampleKey()
{
    TKeyParam key;
    key.KeyID = 7;
    key.SetName(QString::fromUtf8("Schularbeit €ä"));
    key.MaxPunkte = 48;
    key.SetArt(kaProzent);
    key.Reserved1 = 11;
    key.Steps = 2;
    key.Punktemin = 20;
    key.Reserved2 = -3;
    key.Entries = {{50, 5, 0}, {62.5, 4, 2}, {100, 1, 1}};
    return key;
}

// Reads eight little-endian bytes as a double via memcpy, whatever the host byte order; offset + 8
// must lie within the array.
double doubleAt(const QByteArray& b, int offset)
{
    const auto bits = qFromLittleEndian<uint64_t>(b.constData() + offset);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The four-byte signed counterpart; offset + 4 must lie within the array.
int intAt(const QByteArray& b, int offset) { return qFromLittleEndian<int32_t>(b.constData() + offset); }

}  // namespace

TEST(SchluesselTest, TheBlobIsLaidOutByteForByteAndReadsBackIdentically)
{
    const TKeyParam key = sampleKey();
    const QByteArray blob = key.ToKeyInfo();
    // The blob is a 40-byte header (16 bytes for the name, then six ints) and 24 bytes per row: a
    // double bound, a double grade, one tendency byte and seven zero bytes.
    ASSERT_EQ(blob.size(), 40 + 3 * 24);
    // The name: a length byte and cp1252 characters, the rest zero.
    EXPECT_EQ(blob.left(15), QByteArray("\x0eSchularbeit \x80\xe4", 15));
    // The 14-character name takes bytes 1 to 14, leaving byte 15 as the name field's only padding.
    EXPECT_EQ(blob.mid(15, 1), QByteArray(1, '\0'));
    EXPECT_EQ(intAt(blob, 16), 48);
    EXPECT_EQ(intAt(blob, 20), kfPunkte | kfProzent);
    EXPECT_EQ(intAt(blob, 24), 11);
    EXPECT_EQ(intAt(blob, 28), 2);
    EXPECT_EQ(intAt(blob, 32), 20);
    EXPECT_EQ(intAt(blob, 36), -3);
    // The middle row at 40 + 24 = 64 is checked, so a wrong row stride cannot pass.
    EXPECT_DOUBLE_EQ(doubleAt(blob, 40 + 24), 62.5);
    EXPECT_DOUBLE_EQ(doubleAt(blob, 40 + 24 + 8), 4);
    EXPECT_EQ(blob.at(40 + 24 + 16), 2);
    EXPECT_EQ(blob.mid(40 + 24 + 17, 7), QByteArray(7, '\0'));

    // The blob carries no ID, so KeyID comes from the argument; Equals ignores KeyID, so the round
    // trip still compares equal and re-encodes to the same bytes.
    auto back = TKeyParam::CreateFromKeyInfo(blob, 9);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->KeyID, 9);
    EXPECT_EQ(back->Name(), QString::fromUtf8("Schularbeit €ä"));
    EXPECT_EQ(back->Art(), kaProzent);
    EXPECT_TRUE(back->Equals(&key));
    EXPECT_EQ(back->ToKeyInfo(), blob);
    EXPECT_EQ(KeyInfoName(blob), QString::fromUtf8("Schularbeit €ä"));
}

TEST(SchluesselTest, ABlobTooShortIsNoKeyAndAPartRowIsNoRow)
{
    const QByteArray full = sampleKey().ToKeyInfo();
    struct Case {
        int length;
        bool isKey;
        int rows;
    };
    // A key needs the whole header; rows are floor((length − 40) / 24), so 63 bytes give none, 74
    // give one with 10 bytes unread, and 112 give three.
    for (const Case& c : {Case{0, false, 0}, Case{24, false, 0}, Case{39, false, 0}, Case{40, true, 0},
                          Case{63, true, 0}, Case{64, true, 1}, Case{64 + 10, true, 1}, Case{112, true, 3}}) {
        auto key = TKeyParam::CreateFromKeyInfo(full.left(c.length), 1);
        EXPECT_EQ(bool(key), c.isKey) << c.length;
        if (key) {
            EXPECT_EQ(key->Count(), c.rows) << c.length;
        }
    }
    // A name longer than its bytes never reads past them.
    QByteArray odd(3, 'x');
    // The length byte claims 200 characters but only two bytes follow.
    odd[0] = char(200);
    EXPECT_EQ(KeyInfoName(odd), "xx");
    EXPECT_EQ(KeyInfoName(QByteArray()), "");
}

TEST(SchluesselTest, EqualsComparesWhatMakesTheKeyAndCloneIsDeep)
{
    const TKeyParam key = sampleKey();
    EXPECT_FALSE(key.Equals(nullptr));
    struct Case {
        const char* what;
        std::function<void(TKeyParam&)> change;
        bool equal;
    };
    // Equals skips KeyID and Reserved1 but not Reserved2; bounds compare with a tolerance that
    // 1e-6 stays under and 1e-4 exceeds.
    const Case cases[] = {
        {"KeyID", [](TKeyParam& k) { k.KeyID = 99; }, true},
        {"Reserve 1", [](TKeyParam& k) { k.Reserved1 = 0; }, true},
        {"Grenze knapp", [](TKeyParam& k) { k.Entries[1].Grenze += 0.000001; }, true},
        {"Name", [](TKeyParam& k) { k.SetName("Anders"); }, false},
        {"MaxPunkte", [](TKeyParam& k) { k.MaxPunkte = 50; }, false},
        {"Art", [](TKeyParam& k) { k.SetArt(kaPunkte); }, false},
        {"Steps", [](TKeyParam& k) { k.Steps = 0; }, false},
        {"Punktemin", [](TKeyParam& k) { k.Punktemin = 21; }, false},
        {"Reserve 2", [](TKeyParam& k) { k.Reserved2 = 0; }, false},
        {"Zeilen", [](TKeyParam& k) { k.SetCount(2); }, false},
        {"Grenze", [](TKeyParam& k) { k.Entries[1].Grenze += 0.0001; }, false},
        {"Note", [](TKeyParam& k) { k.Entries[0].Note = 4.5; }, false},
        {"Tendenz", [](TKeyParam& k) { k.Entries[2].Tendenz = 0; }, false},
    };
    for (const Case& c : cases) {
        TKeyParam other = key;
        c.change(other);
        EXPECT_EQ(key.Equals(&other), c.equal) << c.what;
    }

    // The clone keeps KeyID and owns its rows: changing or growing it leaves the original's three
    // rows alone, and rows added by SetCount start at bound 0.
    auto clone = key.Clone();
    EXPECT_EQ(clone->KeyID, 7);
    EXPECT_TRUE(clone->Equals(&key));
    clone->Entries[0].Grenze = 1;
    clone->SetCount(5);
    EXPECT_EQ(key.Count(), 3);
    EXPECT_DOUBLE_EQ(key.Entries[0].Grenze, 50);
    EXPECT_EQ(clone->Entries[4].Grenze, 0);

    EXPECT_EQ(key.ToText(), QString::fromUtf8("Schularbeit €ä: Punktemax(48) Punktemin(20)"));
    TKeyParam named;
    named.SetName("Ein sehr langer Name");
    EXPECT_EQ(named.Name(), "Ein sehr langer");
}

// ---------------------------------------------------------------- the editor's rows

namespace {

// Kind and maximum are set after loading and before the default bounds and the recalculation,
// since both of those read them.
TSkalaDaten rowsOf(TKeyArt art, int grades, const QString& max = "100")
{
    TSkalaDaten d;
    SkalaLaden(d, *StandardSchluessel(grades));
    d.Art = art;
    d.PunkteMax = max;
    SkalaStandardGrenzen(d);
    SkalaNeuBerechnen(d);
    return d;
}

QStringList column(const TSkalaDaten& d, int col)
{
    QStringList out;
    for (const auto& row : d.Zeilen)
        out << row[col];
    return out;
}

}  // namespace

TEST(SchluesselTest, DefaultBoundsSpreadFromHalfTheMaximum)
{
    struct Case {
        TKeyArt art;
        int grades;
        QString max;
        QStringList bis, von;
    };
    // The first bound is half the maximum and the rest step evenly, rounded: for 48 over five
    // grades, 24, then steps of (48 − 24) / 4 = 6. Percent keys, and point keys with maximum 0,
    // spread over 100, where (100 − 50) / 4 = 12.5 is taken as 13, giving 50, 63, 76, 89, 100.
    // Each row starts where the previous one ends, the first at 0.
    const Case cases[] = {
        {kaPunkte, 6, "100", {"50", "60", "70", "80", "90", "100"}, {"0", "50", "60", "70", "80", "90"}},
        {kaPunkte, 5, "48", {"24", "30", "36", "42", "48"}, {"0", "24", "30", "36", "42"}},
        {kaPunkte, 5, "0", {"50", "63", "76", "89", "100"}, {"0", "50", "63", "76", "89"}},
        {kaProzent, 5, "48", {"50", "63", "76", "89", "100"}, {"0", "50", "63", "76", "89"}},
        {kaPunkte, 2, "30", {"15", "30"}, {"0", "15"}},
        // One row has nothing to spread: only its last bound.
        {kaPunkte, 1, "40", {"40"}, {"0"}},
        {kaProzent, 1, "40", {"100"}, {"0"}},
    };
    for (const Case& c : cases) {
        const TSkalaDaten d = rowsOf(c.art, c.grades, c.max);
        EXPECT_EQ(column(d, scBis), c.bis) << c.grades << " " << c.max.toStdString();
        EXPECT_EQ(column(d, scVon), c.von) << c.grades << " " << c.max.toStdString();
    }
    EXPECT_EQ(column(rowsOf(kaPunkte, 6), scNote), (QStringList{"6", "5", "4", "3", "2", "1"}));
}

TEST(SchluesselTest, TheRecalculationKeepsTheRowsInOrder)
{
    TSkalaDaten d = rowsOf(kaPunkte, 5);  // 50, 63, 76, 89, 100
    // A bound above the maximum becomes the maximum; the next row starts
    // there, and the rows after it can end no earlier.
    d.Zeilen[1][scBis] = "120";
    SkalaNeuBerechnen(d);
    EXPECT_EQ(column(d, scBis), (QStringList{"50", "100", "100", "100", "100"}));
    EXPECT_EQ(column(d, scVon), (QStringList{"0", "50", "100", "100", "100"}));
    // A row that would end before it starts ends where it starts.
    d = rowsOf(kaPunkte, 5);
    d.Zeilen[2][scVon] = "80";
    // Copying sets row 1's end to 80; recalculation then lifts row 2's end from 76 to its start of
    // 80, and row 3 starts there.
    SkalaKopieren(d, scVon, 2);
    SkalaNeuBerechnen(d);
    EXPECT_EQ(d.Zeilen[1][scBis], "80");
    EXPECT_EQ(d.Zeilen[2][scBis], "80");
    EXPECT_EQ(d.Zeilen[3][scVon], "80");
    // A smaller maximum pulls the bounds in, the last one included.
    d = rowsOf(kaPunkte, 5);
    d.PunkteMax = "60";
    SkalaNeuBerechnen(d);
    EXPECT_EQ(column(d, scBis), (QStringList{"50", "60", "60", "60", "60"}));
    // The minimum for the worst grade stays below the maximum.
    d.PunkteMin = "80";
    SkalaNeuBerechnen(d);
    EXPECT_EQ(d.PunkteMin, "30");
    // A bound that is no number is said, not guessed.
    d.Zeilen[0][scBis] = "fünfzig";
    EXPECT_THROW(SkalaNeuBerechnen(d), EConvertError);
    d.Zeilen[0][scBis] = "50";
    d.PunkteMax = "viel";
    EXPECT_THROW(SkalaNeuBerechnen(d), EConvertError);

    // Weights: numbered rows and each row's share.
    TSkalaDaten w;
    w.Art = kaGewichtung;
    // For weights the third column holds the weight; recalculation numbers the grades and writes
    // each share with a decimal comma: 1 / 4 = 25,00% and 2 / 4 = 50,00%.
    w.Zeilen = {{"", "", "1"}, {"", "", "1"}, {"", "", "2"}};
    SkalaNeuBerechnen(w);
    EXPECT_EQ(column(w, scNote), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(w, scVon), (QStringList{"25,00%", "25,00%", "50,00%"}));
}

TEST(SchluesselTest, ABoundTypedIsWhereTheNeighbourStartsOrEnds)
{
    TSkalaDaten d = rowsOf(kaPunkte, 3);  // 50, 75, 100
    d.Zeilen[0][scBis] = "55";
    // The edited column and row are passed in: a row's end becomes the next row's start, and a
    // row's start becomes the previous row's end.
    SkalaKopieren(d, scBis, 0);
    EXPECT_EQ(d.Zeilen[1][scVon], "55");
    d.Zeilen[2][scVon] = "70";
    SkalaKopieren(d, scVon, 2);
    EXPECT_EQ(d.Zeilen[1][scBis], "70");
    // The ends have no neighbour; a weighting key has no bounds.
    SkalaKopieren(d, scBis, 2);
    SkalaKopieren(d, scVon, 0);
    d.Art = kaGewichtung;
    d.Zeilen[0][scBis] = "3";
    SkalaKopieren(d, scBis, 0);
    EXPECT_EQ(d.Zeilen[1][scVon], "55");
}

TEST(SchluesselTest, TheRowsGoBackIntoTheKey)
{
    TSkalaDaten d;
    d.Art = kaPunkte;
    d.PunkteMax = "40";
    d.PunkteMin = "10";
    // A tendency sign may come before or after the digit; bounds take a decimal comma, so '35,5'
    // becomes 35.5.
    d.Zeilen = {{"5", "0", "20"}, {"3-", "20", "30"}, {"+2", "30", "35,5"}, {"1", "35,5", "40"}};
    TKeyParam key;
    key.KeyID = 4;
    key.Flags = 0x8000;  // bits of other meaning stay
    // The second argument becomes Steps; KeyID is left as it is, and only the kind bits of Flags
    // are set.
    SkalaSpeichern(d, 1, "Ein sehr langer Name", key);
    EXPECT_EQ(key.KeyID, 4);
    EXPECT_EQ(key.Name(), "Ein sehr langer");
    EXPECT_EQ(key.Flags, 0x8000 | kfPunkte);
    EXPECT_EQ(key.MaxPunkte, 40);
    EXPECT_EQ(key.Punktemin, 10);
    EXPECT_EQ(key.Steps, 1);
    ASSERT_EQ(key.Count(), 4);
    // '3-' is grade 3 with tendency 2, and '+2' is grade 2 with tendency 1.
    EXPECT_EQ(key.Entries[1].Note, 3);
    EXPECT_EQ(key.Entries[1].Tendenz, 2);
    EXPECT_EQ(key.Entries[2].Note, 2);
    EXPECT_EQ(key.Entries[2].Tendenz, 1);
    EXPECT_DOUBLE_EQ(key.Entries[2].Grenze, 35.5);

    // A grade that is no number leaves the key as it was.
    d.Zeilen[0][scNote] = "gut";
    // The failure leaves the name and Steps from the previous save.
    EXPECT_THROW(SkalaSpeichern(d, 0, "Anders", key), EConvertError);
    EXPECT_EQ(key.Name(), "Ein sehr langer");
    EXPECT_EQ(key.Steps, 1);
}

namespace {

// The message of the conversion error a step raises; empty when it raises none.
QString fehlerVon(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EConvertError& e) {
        return e.Message;
    }
    return QString();
}

}  // namespace

TEST(SchluesselTest, PointsAndGradesOfAKeyStayWithinWhatATestCanHave)
{
    // Maxnote is process-wide, so it is saved here and restored for the tests after this one.
    const int maxnote = Maxnote;
    Maxnote = 5;
    struct Case {
        TKeyArt art;
        QString max, min, note;
        QString fehler;
    };
    const QString zuVielePunkte = "Die maximalen Punkte \"2147483647\" liegen nicht zwischen 0 und 9999.";
    // Points must lie in 0 to 9999: linear keys check maximum and minimum, point and percent keys
    // only the maximum, and weighting keys neither. Grades must lie between 0 and the larger of
    // Maxnote and 15; spaces and a trailing tendency are stripped first, so ' 1e300+' is reported
    // as '1e300'.
    const Case cases[] = {
        {kaLinear, "2147483647", "50", "", zuVielePunkte},
        {kaLinear, "100", "-2147483648", "", "Die minimalen Punkte \"-2147483648\" liegen nicht zwischen 0 und 9999."},
        {kaLinear, "10000", "0", "", "Die maximalen Punkte \"10000\" liegen nicht zwischen 0 und 9999."},
        {kaLinear, "9999", "10000", "", "Die minimalen Punkte \"10000\" liegen nicht zwischen 0 und 9999."},
        {kaLinear, "9999", "0", "", ""},
        {kaPunkte, "2147483647", "50", "1", zuVielePunkte},
        {kaProzent, "-1", "50", "1", "Die maximalen Punkte \"-1\" liegen nicht zwischen 0 und 9999."},
        {kaPunkte, "9999", "50", "1", ""},
        // Fields the kind does not use (and the editor does not let change) stay as stored.
        {kaPunkte, "100", "-2147483648", "1", ""},
        {kaGewichtung, "2147483647", "-2147483648", "1", ""},
        // A grade lies between 0 and the highest grade, at least 15 for the upper school.
        {kaPunkte, "100", "50", "16", "Die 1. Note \"16\" liegt nicht zwischen 0 und 15."},
        {kaProzent, "100", "50", " 1e300+", "Die 1. Note \"1e300\" liegt nicht zwischen 0 und 15."},
        {kaPunkte, "100", "50", "15+", ""},
        {kaPunkte, "100", "50", "0", ""},
        {kaPunkte, "100", "50", "-1", ""},  // a "-" is the tendency
    };
    for (const Case& c : cases) {
        TSkalaDaten d;
        d.Art = c.art;
        d.PunkteMax = c.max;
        d.PunkteMin = c.min;
        d.Zeilen = {{c.note, "0", "100"}};
        TKeyParam key;
        key.SetName("Alt");
        // A throw from either step ends the lambda, and its message is what gets compared.
        const QString fehler = fehlerVon([&] {
            SkalaNeuBerechnen(d);
            SkalaSpeichern(d, 0, "Neu", key);
        });
        EXPECT_EQ(fehler, c.fehler) << c.max.toStdString() << " " << c.min.toStdString() << " " << c.note.toStdString();
        // A key refused stays as it was.
        EXPECT_EQ(key.Name(), c.fehler.isEmpty() ? "Neu" : "Alt") << c.max.toStdString();
    }
    // A higher highest grade lets higher grades in.
    Maxnote = 20;
    TSkalaDaten d;
    d.Art = kaPunkte;
    d.Zeilen = {{"20", "0", "100"}};
    TKeyParam key;
    EXPECT_EQ(fehlerVon([&] { SkalaSpeichern(d, 0, "", key); }), "");
    d.Zeilen[0][scNote] = "21";
    EXPECT_EQ(fehlerVon([&] { SkalaSpeichern(d, 0, "", key); }), "Die 1. Note \"21\" liegt nicht zwischen 0 und 20.");
    Maxnote = maxnote;
}
