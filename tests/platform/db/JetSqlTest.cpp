// The Jet statements of the program, run against SQLite with the extensions:
// what they yield and store is checked, not the translated text.

#include "platform/SysUtils.h"
#include "platform/db/ADODB.h"
#include "platform/db/JetTestDb.h"

#include <gtest/gtest.h>

namespace {

// One Jet statement paired with the single value it should yield; an invalid QVariant as the
// expected value stands for SQL NULL.
struct Case {
    // UTF-8 text: expectCases decodes it with fromUtf8, so umlauts in patterns and literals reach
    // the translator intact.
    const char* jet;
    QVariant expected;  // invalid: SQL NULL
};

// Numbers compare by value (1 and 1.0 alike), NULL only with NULL.
::testing::AssertionResult sameValue(const QVariant& actual, const QVariant& expected)
{
    // Four outcomes. If NULL is expected, the result must be NULL too. A NULL result fails any
    // other expectation. If either side is text, both text and type must match, so text("7") never
    // equals the integer 7. Otherwise both sides are compared as doubles within 1e-9, so an
    // integer 3 matches 3.0 and -1 matches -1.0.
    const bool ok = !expected.isValid() ? !actual.isValid()
                    : !actual.isValid() ? false
                    : expected.typeId() == QMetaType::QString || actual.typeId() == QMetaType::QString
                        ? actual.toString() == expected.toString() && actual.typeId() == expected.typeId()
                        : qAbs(actual.toDouble() - expected.toDouble()) < 1e-9;
    if (ok)
        return ::testing::AssertionSuccess();
    // Reports only the actual value and its type name; the caller adds the statement and its
    // translation.
    return ::testing::AssertionFailure() << "got " << actual.toString().toStdString() << " (" << actual.typeName()
                                         << ")";
}

// Runs the cases in order on the same database. A case that fails both ways gives two failures:
// one for the error text, one for the mismatched value.
void expectCases(JetTestDb& db, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        const QVariant v = db.value(QString::fromUtf8(c.jet));
        EXPECT_TRUE(db.lastError().isEmpty()) << c.jet << ": " << db.lastError().toStdString();
        // The translated text is streamed only when the check fails, so the output shows the
        // SQLite text that produced the wrong value.
        EXPECT_TRUE(sameValue(v, c.expected))
            << c.jet << " -> " << TranslateJetSql(QString::fromUtf8(c.jet)).toStdString();
    }
}

// Makes the expected value a QString decoded from UTF-8. sameValue then compares it by text and by
// type, not as a number.
QVariant text(const char* s) { return QString::fromUtf8(s); }

// gtest builds a fresh fixture for each test, so every test starts from the same tables and rows.
// Nothing written by one test is seen by another.
class JetSqlTest : public ::testing::Test {
protected:
    // db.exec returns an empty QString on success and SQLite's or the translator's error text
    // otherwise. That is why every setup statement is asserted against QString().
    void SetUp() override
    {
        // The tests rely on these rows. SID 1 has a birth date and no Abgemeldet value. SID 2 has
        // a NULL Vorname and Abgemeldet TRUE. Both are in group KID 1, and Params starts empty, so
        // its first PID is 1.
        for (const char* sql : {
                 "CREATE TABLE Schueler (SID integer, KatNr SMALLINT, Famname TEXT(40), Vorname TEXT(40), "
                 "GebDat DATETIME, Abgemeldet BIT)",
                 "CREATE TABLE Gruppen (KID integer, SID integer)",
                 "CREATE TABLE Params (PID AUTOINCREMENT PRIMARY KEY, PTyp SMALLINT, Sort SMALLINT, "
                 "Bezeichnung TEXT(50), Flags integer, DT1 DATETIME, DT2 DATETIME, Anmerkung MEMO, Disabled BIT)",
                 "INSERT INTO Schueler (SID, KatNr, Famname, Vorname, GebDat) VALUES (1, 1, 'Muster', 'Max', "
                 "#03/15/2001#)",
                 "INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Abgemeldet) VALUES (2, 2, 'Berger', NULL, TRUE)",
                 "INSERT INTO Gruppen (KID, SID) VALUES (1, 1)",
                 "INSERT INTO Gruppen (KID, SID) VALUES (1, 2)",
             })
            ASSERT_EQ(db.exec(QString::fromUtf8(sql)), QString()) << sql;
    }

    JetTestDb db;
};

// A Jet #...# literal becomes a day count with day 0 at 12/30/1899 and the time as a fraction:
// 12:00 gives .5 and 6 PM gives .75. The two-digit year 09 reads as 2009, and the ISO form is
// accepted. Before day 0 the time is kept as a magnitude: 12/29/1899 06:00 is day -1 plus a
// quarter, -1.25 rather than -0.75. Likewise 40180 - #12/29/1899# is 40180 - (-1) = 40181.
TEST_F(JetSqlTest, DateLiteralsBecomeDateTimeNumbers)
{
    expectCases(db, {
                        {"SELECT #12/31/2009#", 40178.0},
                        {"SELECT #12/30/1899#", 0.0},
                        {"SELECT #12/31/2009 12:00:00#", 40178.5},
                        {"SELECT #12/31/2009 6:00 PM#", 40178.75},
                        {"SELECT #2009-12-31#", 40178.0},
                        {"SELECT #12/29/1899 06:00#", -1.25},
                        {"SELECT #12/31/09#", 40178.0},
                        {"SELECT #12/31/2009# + 1", 40179.0},
                        {"SELECT 40180 - #12/29/1899#", 40181.0},
                        {"SELECT COUNT(*) FROM Schueler WHERE GebDat>=#03/15/2001# AND GebDat<#03/16/2001#", 1},
                    });
    // Even a whole-day literal reaches SQLite as a real, not an integer.
    EXPECT_EQ(db.value("SELECT typeof(#12/31/2009#)"), text("real"));
}

TEST_F(JetSqlTest, TrueAndFalseAreMinusOneAndZero)
{
    // TRUE is -1, so 5-TRUE is 5-(-1) = 6, the same as 5--1. SID 1 never had Abgemeldet set and
    // reads as 0 (see the BIT column test), so NOT Abgemeldet finds only SID 1. Keywords inside a
    // quoted string stay text.
    expectCases(db, {
                        {"SELECT TRUE", -1},
                        {"SELECT false", 0},
                        {"SELECT 5-TRUE", 6},
                        {"SELECT 5--1", 6},
                        {"SELECT SID FROM Schueler WHERE Abgemeldet=TRUE", 2},
                        {"SELECT SID FROM Schueler WHERE (not Abgemeldet)", 1},
                        {"SELECT 'TRUE or FALSE'", text("TRUE or FALSE")},
                    });
}

TEST_F(JetSqlTest, PlusJoinsTextAndAddsNumbers)
{
    // One row: integer 2, double 0.5, and the text '5', so + can be tried on each pairing of
    // types.
    ASSERT_EQ(db.exec("CREATE TABLE Nums (a integer, b DOUBLE, t TEXT(10))"), QString());
    ASSERT_EQ(db.exec("INSERT INTO Nums (a, b, t) VALUES (2, 0.5, '5')"), QString());
    // + gives NULL when either side is NULL, so SID 2's NULL Vorname makes the whole join NULL.
    // Numeric text plus a number adds, '5' + 2 = 7, while text plus text joins, '5' + '5' = '55'.
    expectCases(db, {
                        {"SELECT Famname+' '+Vorname FROM Schueler WHERE SID=1", text("Muster Max")},
                        {"SELECT Famname+' '+Vorname FROM Schueler WHERE SID=2", QVariant()},
                        {"SELECT Famname+Vorname FROM Schueler WHERE SID=1", text("MusterMax")},
                        {"SELECT 'a' + 'b' + 'c'", text("abc")},
                        {"SELECT a + b FROM Nums", 2.5},
                        {"SELECT t + a FROM Nums", 7},
                        {"SELECT t + t FROM Nums", text("55")},
                        {"SELECT (a + 1) * 2 FROM Nums", 6},
                        {"SELECT MAX(SID)+1 FROM Schueler", 3},
                        {"SELECT 1 + 2 * 3", 7},
                    });
    // Text that is not a number plus a number is an error, not a join and not 0.
    EXPECT_FALSE(db.exec("SELECT 'a' + a FROM Nums").isEmpty()) << "a text that is no number cannot be added";
}

// Each statement is checked in translated form first, then one is run for its effect.
TEST_F(JetSqlTest, NumericPlusStaysSqlitePlus)
{
    // The hot statements must not pay for a function call per row.
    for (const char* sql : {" UPDATE Params Set Sort=Sort+1 WHERE PTyp=1 AND Sort>=3",
                            " SELECT MAX(SID)+1 FROM Schueler ", "SELECT KatNr + 1 FROM Schueler"})
        EXPECT_FALSE(TranslateJetSql(QString::fromUtf8(sql)).contains("jet_add")) << sql;
    // The inserts are not checked; the UPDATE below needs rows with Sort 1, 3 and 4 and PTyp 1.
    for (int sort : {1, 3, 4})
        db.exec(QStringLiteral("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, %1, 'x')").arg(sort));
    ASSERT_EQ(db.exec(" UPDATE Params Set Sort=Sort+1 WHERE PTyp=1 AND Sort>=3"), QString());
    // Only rows with Sort>=3 shift: 1 stays, 3 becomes 4, 4 becomes 5.
    EXPECT_EQ(db.column("SELECT Sort FROM Params ORDER BY Sort"), (QVariantList{1, 4, 5}));
}

TEST_F(JetSqlTest, AmpersandJoinsNullAsEmptyText)
{
    // & reads NULL as empty text, so SID 2 gives 'Berger, '. Only NULL & NULL stays NULL. Numbers
    // become text with a comma as decimal sign: 1.5 gives '1,5'. + binds tighter than &, so 1 + 2
    // & 'x' is '3x'. & binds tighter than =, so 'a' & 'b' = 'ab' is a truth, -1.
    expectCases(db, {
                        {"SELECT Famname & ', ' & Vorname FROM Schueler WHERE SID=2", text("Berger, ")},
                        {"SELECT NULL & NULL", QVariant()},
                        {"SELECT 1.5 & 'x'", text("1,5x")},
                        {"SELECT 1 + 2 & 'x'", text("3x")},
                        {"SELECT 'a' & 'b' = 'ab'", -1},
                    });
}

TEST_F(JetSqlTest, ArithmeticFollowsJet)
{
    expectCases(db, {
                        {"SELECT 7/2", 3.5},
                        {"SELECT 7\\2", 3},
                        {"SELECT 7.6\\2", 4},
                        {"SELECT 7 Mod 3", 1},
                        {"SELECT 2*3 Mod 4", 2},
                        {"SELECT 10 - 4 / 2 * 3", 4.0},
                        {"SELECT -2 * -3", 6},
                        {"SELECT sum(-Abgemeldet) FROM Schueler", 1},
                    });
}

TEST_F(JetSqlTest, LikeReadsJetPatternsWithoutCase)
{
    // Not checked. It adds a third row so the pattern counts below cover an umlaut name.
    db.exec("INSERT INTO Schueler (SID, Famname) VALUES (3, 'Müller')");
    // *, ?, # (one digit), [a-c] and [!a-c] follow Jet, and [*] matches a literal star. % and _
    // still match as SQLite wildcards, as '%c_e' shows. Matching ignores case, umlauts included.
    // '*er*' hits all three surnames. NOT LIKE 'm*' excludes the two starting with m or M, leaving
    // SID 2. A NULL operand gives NULL.
    expectCases(db, {
                        {"SELECT 'Müller' LIKE 'MÜ*'", -1},
                        {"SELECT 'abc' LIKE 'a?c'", -1},
                        {"SELECT 'abc' LIKE 'a?'", 0},
                        {"SELECT 'a1' LIKE 'a#'", -1},
                        {"SELECT 'ab' LIKE 'a#'", 0},
                        {"SELECT 'b' LIKE '[a-c]'", -1},
                        {"SELECT 'd' LIKE '[!a-c]'", -1},
                        {"SELECT 'a*' LIKE 'a[*]'", -1},
                        {"SELECT 'abcde' LIKE '%c_e'", -1},
                        {"SELECT COUNT(*) FROM Schueler WHERE Famname LIKE '*er*'", 3},
                        {"SELECT COUNT(*) FROM Schueler WHERE Famname NOT LIKE 'm*'", 1},
                        {"SELECT NULL LIKE 'a'", QVariant()},
                    });
}

TEST_F(JetSqlTest, InsertSelectWithoutColumnListMatchesByName)
{
    // Gruppen has KID first: a positional insert would swap the values.
    ASSERT_EQ(db.exec("INSERT INTO Params (PTyp) VALUES (15)"), QString());
    // The inserted row gets PID 1 and PTyp 15, so the subquery joins g.KID=1 to it and picks SID 2
    // only. SID 2 is excluded, and only SID 1 is copied with KID 7. Matching by name puts 7 in KID
    // even though the select lists SID first.
    ASSERT_EQ(db.exec(" INSERT INTO Gruppen SELECT SID, 7 AS KID  FROM Gruppen g WHERE g.KID=1"
                      " AND NOT SID IN (SELECT SID FROM Gruppen g, Params k WHERE g.KID=k.PID AND k.PTyp=15"
                      " AND g.SID=2) "),
              QString());
    EXPECT_EQ(db.rows("SELECT KID, SID FROM Gruppen WHERE KID=7"), (QList<QVariantList>{{7, 1}}));

    ASSERT_EQ(db.exec("CREATE TABLE Listen (LID AUTOINCREMENT PRIMARY KEY, Kennung integer, SID integer, "
                      "FlagA integer, FlagB integer)"),
              QString());
    // Listen's LID is not named in the select, so it is assigned 1 and 2 while the other columns
    // are filled by name.
    ASSERT_EQ(
        db.exec(" INSERT INTO Listen SELECT SID, 12 AS Kennung, 0 AS FlagA, 0 AS FlagB FROM Gruppen  WHERE KID=1"),
        QString());
    EXPECT_EQ(db.rows("SELECT LID, Kennung, SID, FlagA FROM Listen ORDER BY SID"),
              (QList<QVariantList>{{1, 12, 1, 0}, {2, 12, 2, 0}}));

    ASSERT_EQ(db.exec("CREATE TABLE Gruppen2 (KID integer, SID integer)"), QString());
    // Gruppen now holds (1,1), (1,2) and (7,1). SELECT * copies all three, and each copy joins
    // exactly its original, so the count is 3.
    ASSERT_EQ(db.exec("INSERT INTO Gruppen2 SELECT * FROM Gruppen"), QString());
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Gruppen2 g2, Gruppen g WHERE g2.KID=g.KID AND g2.SID=g.SID"), 3);
}

TEST_F(JetSqlTest, TopAndDistinctrow)
{
    db.exec("INSERT INTO Schueler (SID, Famname) VALUES (3, 'Chen')");
    // After the insert there are SIDs 1, 2 and 3; descending order with TOP 2 keeps 3 and 2.
    EXPECT_EQ(db.column("SELECT TOP 2 SID FROM Schueler ORDER BY SID DESC"), (QVariantList{3, 2}));
    // TOP inside an IN subquery keeps the row whose Famname sorts first, which is SID 2.
    EXPECT_EQ(db.column("SELECT SID FROM Schueler WHERE SID IN (SELECT TOP 1 SID FROM Schueler ORDER BY Famname) "),
              (QVariantList{2}));
    // The trailing semicolon is accepted, and DISTINCTROW behaves like DISTINCT here: the two KID
    // 1 rows give one value.
    EXPECT_EQ(db.column("SELECT DISTINCT TOP 1 KID FROM Gruppen;"), (QVariantList{1}));
    EXPECT_EQ(db.column("SELECT DISTINCTROW KID FROM Gruppen"), (QVariantList{1}));
    // TOP n PERCENT is not translated. column yields an empty list, and the error text is kept in
    // lastError.
    EXPECT_EQ(db.column("SELECT TOP 5 PERCENT SID FROM Schueler"), QVariantList()) << "not supported: SQLite's error";
    EXPECT_FALSE(db.lastError().isEmpty());
}

TEST_F(JetSqlTest, JetFunctions)
{
    // Weekday counts from Sunday as 1 by default and from Monday when given 2, so 12/31/2009 is 5
    // and then 4. Day reads German-style date text. DateValue drops the time. Int floors and Fix
    // truncates. Len, Left, Right and Mid count characters, not UTF-8 bytes. UCase keeps ß. CInt
    // rounds halves to even: 2.5 gives 2, 3.5 gives 4. CLng, CDbl and CStr use the comma as
    // decimal sign.
    expectCases(db, {
                        {"SELECT IIf(1 > 2, 'ja', 'nein')", text("nein")},
                        {"SELECT IIf(SID=2, Vorname, Famname) FROM Schueler WHERE SID=1", text("Muster")},
                        {"SELECT Nz(Vorname, '-') FROM Schueler WHERE SID=2", text("-")},
                        {"SELECT Nz(Vorname) FROM Schueler WHERE SID=2", text("")},
                        {"SELECT Nz(KatNr, 0) FROM Schueler WHERE SID=1", 1},
                        {"SELECT Year(#12/31/2009 23:00#)", 2009},
                        {"SELECT Month(GebDat) FROM Schueler WHERE SID=1", 3},
                        {"SELECT Day('31.12.2009')", 31},
                        {"SELECT Weekday(#12/31/2009#)", 5},
                        {"SELECT Weekday(#12/31/2009#, 2)", 4},
                        {"SELECT Year(NULL)", QVariant()},
                        {"SELECT DateValue('31.12.2009 13:00')", 40178.0},
                        {"SELECT DateValue(#12/31/2009 13:00#)", 40178.0},
                        {"SELECT Int(-1.5)", -2.0},
                        {"SELECT Fix(-1.5)", -1.0},
                        {"SELECT Int(7)", 7},
                        {"SELECT Len('Müller')", 6},
                        {"SELECT Len(NULL)", QVariant()},
                        {"SELECT Left('Müller', 2)", text("Mü")},
                        {"SELECT Right('Müller', 3)", text("ler")},
                        {"SELECT Mid('Müller', 2, 3)", text("üll")},
                        {"SELECT Mid('Müller', 4)", text("ler")},
                        {"SELECT Mid('abc', 9)", text("")},
                        {"SELECT UCase('straße müller')", text("STRAßE MÜLLER")},
                        {"SELECT LCase('ÄRGER')", text("ärger")},
                        {"SELECT Trim('  a b  ')", text("a b")},
                        {"SELECT LTrim('  a ') & '|'", text("a |")},
                        {"SELECT CInt(2.5)", 2},
                        {"SELECT CInt(3.5)", 4},
                        {"SELECT CLng('12,4')", 12},
                        {"SELECT CDbl('2,5')", 2.5},
                        {"SELECT CStr(2.5)", text("2,5")},
                        {"SELECT Abs(-3)", 3},
                        {"SELECT IsNull(Vorname) FROM Schueler WHERE SID=2", -1},
                        {"SELECT Date() = DateValue(Now())", -1},
                        {"SELECT Now() - Date() < 1", -1},
                    });
    // Date() in SQL is compared with the Date() of SysUtils; one day of slack allows for a run
    // across midnight.
    EXPECT_NEAR(db.value("SELECT Date()").toDouble(), Date(), 1.0);
    // Each of these must be refused with an error rather than give a value: a CInt outside its
    // range, a negative length, text that is no date, and integer division by zero.
    for (const char* bad :
         {"SELECT CInt(40000)", "SELECT Left('abc', -1)", "SELECT Year('kein Datum')", "SELECT 1 \\ 0"})
        EXPECT_FALSE(db.exec(QString::fromUtf8(bad)).isEmpty()) << bad;
}

TEST_F(JetSqlTest, HugeNumbersOverflowAndNeverWrap)
{
    expectCases(db, {
                        {"SELECT 9007199254740992 \\ 2", 4503599627370496LL},
                        {"SELECT -9223372036854775807 \\ -1", 9223372036854775807LL},
                        {"SELECT -9 \\ 2", -4},
                        {"SELECT Year(#12/31/9999 23:59#)", 9999},
                        {"SELECT Day(-693593)", 1},
                    });
    for (const char* bad : {"SELECT 1e300 \\ 1", "SELECT 1e19 \\ 3", "SELECT -9223372036854775808 \\ -1",
                            "SELECT 5 \\ 1e300", "SELECT Year(1e300)", "SELECT Month(-1e19)", "SELECT Day(2958466)",
                            "SELECT Hour(-693594)", "SELECT Weekday(1e300)", "SELECT DateValue(1e300)",
                            "SELECT CDate(1e19)", "SELECT CLng(1e300)", "SELECT CInt(-1e19)"})
        EXPECT_EQ(db.exec(QString::fromUtf8(bad)), QString::fromUtf8("Überlauf.")) << bad;
    // An out-of-range length or start in the string functions gives the invalid-argument message,
    // not the overflow message.
    for (const char* bad : {"SELECT Left('abc', 1e300)", "SELECT Mid('abc', 1e19)", "SELECT Right('abc', -1e300)"})
        EXPECT_EQ(db.exec(QString::fromUtf8(bad)),
                  QString::fromUtf8("Ungültiger Prozeduraufruf oder ungültiges Argument."))
            << bad;
}

TEST_F(JetSqlTest, DateTextAndDateLiteralsBeforeTheEpochAgree)
{
    // A German date text stored into a DATETIME column before day 0 gets the same number as the
    // literal.
    ASSERT_EQ(db.exec("INSERT INTO Schueler (SID, GebDat) VALUES (9, '29.12.1899 06:00')"), QString());
    // Day and Hour read the negative form as day -1 plus the time, so -1.25 is the 29th at 6:00.
    // 01.01.1800 12:00 is -36522 plus half a day in magnitude, -36522.5. DateValue keeps the -1
    // and drops the quarter.
    expectCases(db, {
                        {"SELECT GebDat FROM Schueler WHERE SID=9", -1.25},
                        {"SELECT CDate('29.12.1899 06:00')", -1.25},
                        {"SELECT CDate('29.12.1899 06:00') = #12/29/1899 06:00#", -1},
                        {"SELECT Day(CDate('29.12.1899 06:00'))", 29},
                        {"SELECT Hour(CDate('29.12.1899 06:00'))", 6},
                        {"SELECT Day(#12/29/1899 18:00#)", 29},
                        {"SELECT Hour(#12/29/1899 18:00#)", 18},
                        {"SELECT CDate('01.01.1800 12:00')", -36522.5},
                        {"SELECT DateValue('29.12.1899 06:00')", -1.0},
                    });
}

TEST_F(JetSqlTest, ATruthUsedAsAValueIsMinusOneOrZeroAsInJet)
{
    // The four rows as (Entschuldigt, Fehltag, Stunden) read (0,-1,5), (-1,-1,4), (0,0,2) and
    // (-1,0,1) once the BIT columns hold -1 or 0.
    ASSERT_EQ(db.exec("CREATE TABLE Fehl (SID integer, Entschuldigt BIT, Fehltag BIT, Stunden SMALLINT)"), QString());
    for (const char* row : {"(1, FALSE, TRUE, 5)", "(1, TRUE, TRUE, 4)", "(1, FALSE, FALSE, 2)", "(1, TRUE, FALSE, 1)"})
        ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO Fehl (SID, Entschuldigt, Fehltag, Stunden) VALUES %1").arg(row)),
                  QString());
    // Every comparison, IN, BETWEEN, LIKE, IS NULL, EXISTS and NOT used as a value gives -1 or 0,
    // so (1=1)+1 is 0 and -(1=1) is 1. A NULL comparison stays NULL.
    expectCases(db, {
                        {"SELECT (1=1)", -1},
                        {"SELECT 1=2", 0},
                        {"SELECT NOT 0", -1},
                        {"SELECT NOT 1=1", 0},
                        {"SELECT (1=1) AND (2=2)", -1},
                        {"SELECT 1=2 OR 1=1", -1},
                        {"SELECT (1=1) + 1", 0},
                        {"SELECT (1=1) * (2=2)", 1},
                        {"SELECT -(1=1)", 1},
                        {"SELECT (1=1) = TRUE", -1},
                        {"SELECT (1<2) = -1", -1},
                        {"SELECT 'abc' LIKE 'a*'", -1},
                        {"SELECT 2 IN (1, 2)", -1},
                        {"SELECT 2 BETWEEN 1 AND 3", -1},
                        {"SELECT NULL IS NULL", -1},
                        {"SELECT Vorname IS NULL FROM Schueler WHERE SID=2", -1},
                        {"SELECT NULL = 1", QVariant()},
                        {"SELECT (Abgemeldet=0) FROM Schueler WHERE SID=1", -1},
                        {"SELECT EXISTS (SELECT * FROM Gruppen)", -1},
                        {"SELECT Nz(1=1, 0)", -1},
                        {"SELECT Abs(1=1)", 1},
                        {"SELECT (1=1) & ''", text("-1")},
                        {"SELECT IIf(1=1, 'ja', 'nein')", text("ja")},
                        {"SELECT IIf(SID=1 AND NOT Abgemeldet, 1=1, 5) FROM Schueler WHERE SID=1", -1},
                        {"SELECT likelihood(1=1, 0.5)", -1},
                        {"SELECT unlikely(1=2)", 0},
                        {"SELECT COUNT(*) FROM Schueler WHERE likelihood(SID=1, 0.01) AND likely(NOT Abgemeldet)", 1},
                        {"SELECT CASE WHEN SID=1 THEN SID=1 ELSE 0 END FROM Schueler WHERE SID=1", -1},
                        {"SELECT COUNT(*) FROM Schueler WHERE (SID=1) = TRUE", 1},
                        {"SELECT COUNT(*) FROM Schueler WHERE SID=1 OR (SID=2 AND NOT Abgemeldet)", 1},
                        {"SELECT COUNT(*) FROM Schueler s INNER JOIN Gruppen g ON s.SID=g.SID AND g.KID=1", 2},
                        {"SELECT KID FROM Gruppen GROUP BY KID HAVING COUNT(*)>1", 1},
                        // The absence sums: whole days, excused whole days, unexcused whole days.
                        {"SELECT sum(-f.Fehltag) FROM Fehl f WHERE f.SID=1", 2},
                        {"SELECT sum(f.Entschuldigt*f.Fehltag) FROM Fehl f WHERE f.SID=1", 1},
                        {"SELECT sum((f.Entschuldigt=0)*f.Fehltag) FROM Fehl f WHERE f.SID=1", 1},
                        {"SELECT sum(f.Stunden*(f.Fehltag=0)) FROM Fehl f WHERE f.SID=1", -3},
                    });
    // SID=2 is -1 for SID 2 and 0 for SID 1, so ascending order puts SID 2 first.
    EXPECT_EQ(db.column("SELECT SID FROM Schueler ORDER BY (SID=2), SID"), (QVariantList{2, 1}));

    // A truth stored by UPDATE or INSERT is written as -1, as the two reads below show.
    ASSERT_EQ(db.exec("UPDATE Schueler SET KatNr=(SID=1), Famname='X' WHERE SID=1"), QString());
    ASSERT_EQ(db.exec("INSERT INTO Gruppen (KID, SID) VALUES (1=1, 5)"), QString());
    EXPECT_EQ(db.rows("SELECT KatNr, Famname FROM Schueler WHERE SID=1"), (QList<QVariantList>{{-1, "X"}}));
    EXPECT_EQ(db.value("SELECT KID FROM Gruppen WHERE SID=5"), -1);

    // Conditions stay as SQLite reads them, so its indexes serve them.
    for (const char* condition :
         {"SELECT * FROM Schueler WHERE SID=1 AND (KatNr=2 OR NOT KatNr IN (3, 4))",
          "SELECT * FROM Schueler s INNER JOIN Gruppen g ON s.SID=g.SID WHERE g.KID=:KID",
          " UPDATE Params Set Sort=Sort+1 WHERE PTyp=1 AND Sort>=3", "SELECT IIf(SID=1, 1, 2) FROM Schueler",
          "SELECT * FROM Schueler WHERE likelihood(KatNr-SID>1, 0.001) AND unlikely(SID=3)"})
        EXPECT_FALSE(TranslateJetSql(QString::fromUtf8(condition)).contains("-(")) << condition;
}

TEST_F(JetSqlTest, DeepNestingIsRefusedWithAMessageAndLongChainsTranslate)
{
    // Builds SELECT followed by depth copies of open, then inner, then depth copies of close.
    const auto nested = [](const char* open, const char* inner, const char* close, int depth) {
        return QStringLiteral("SELECT ") + QString::fromUtf8(open).repeated(depth) + QString::fromUtf8(inner) +
               QString::fromUtf8(close).repeated(depth);
    };
    // 40 levels is within the limit and runs normally.
    EXPECT_EQ(db.value(nested("(", "1", ")", 40)), 1);
    // Each form, nested 100000 deep, must throw EDatabaseError with the nesting message. If
    // nothing is thrown, ADD_FAILURE reports the first 40 characters.
    for (const QString& deep :
         {nested("(", "1", ")", 100000), nested("Abs(", "1", ")", 100000), nested("NOT ", "1", "", 100000),
          nested("-", "1", "", 100000), nested("CASE WHEN 1 THEN ", "1", " END", 100000),
          QStringLiteral("CREATE TABLE T (a INTEGER ").repeated(100000)}) {
        try {
            TranslateJetSql(deep);
            ADD_FAILURE() << deep.left(40).toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Die SQL-Anweisung ist zu tief geschachtelt (höchstens 100 Ebenen)."));
        }
    }

    QStringList terms;
    for (int i = 0; i < 100000; ++i)
        terms << QStringLiteral("SID=%1").arg(i);
    // 100000 OR terms and 100000 & operands are chains, not nesting, so they translate. The &
    // chain comes out as nested jet_concat calls.
    EXPECT_TRUE(TranslateJetSql("SELECT * FROM Schueler WHERE " + terms.join(" OR ")).endsWith("SID=99999"));
    EXPECT_TRUE(TranslateJetSql("SELECT Famname" + QStringLiteral(" & Famname").repeated(100000) + " FROM Schueler")
                    .startsWith("SELECT jet_concat(jet_concat("));
    // Only the first 500 terms are run. Terms SID=0 to SID=499 match both rows, so the count is 2.
    terms = terms.mid(0, 500);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Schueler WHERE " + terms.join(" OR ")), 2);
}

TEST_F(JetSqlTest, TextSortsAndComparesAsAGermanUserExpects)
{
    ASSERT_EQ(db.exec("CREATE TABLE Namen (Name TEXT(30))"), QString());
    const QStringList names = {"Zach",      "Özdemir", "Müller", "apfel",   "Mulz", "Äpfel",
                               "Apfelbaum", "Mueller", "Straße", "Strasse", "Orff", "Ober"};
    for (const QString& n : names)
        ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO Namen (Name) VALUES ('%1')").arg(n)), QString());
    // Case and umlauts are folded for order, with ties broken so that the plain form comes first.
    // 'apfel' comes before 'Äpfel' and 'Apfelbaum'; 'Mueller' and 'Müller' come before 'Mulz';
    // 'Strasse' comes before 'Straße'.
    const QVariantList expected = {"apfel", "Äpfel", "Apfelbaum", "Mueller", "Müller", "Mulz",
                                   "Ober",  "Orff",  "Özdemir",   "Strasse", "Straße", "Zach"};
    EXPECT_EQ(db.column("SELECT Name FROM Namen ORDER BY Name"), expected);
    EXPECT_EQ(db.column("SELECT Name FROM Namen ORDER BY Name DESC").first(), QVariant("Zach"));
    // 'APFEL' equals only 'apfel', not 'Äpfel', and 'Muller' equals nothing, so an umlaut is not
    // equal to its plain vowel. Between 'N' and 'P' lie Ober, Orff and Özdemir. JETTEXT is the
    // collation name usable in SQL.
    expectCases(db, {
                        {"SELECT COUNT(*) FROM Namen WHERE Name='APFEL'", 1},
                        {"SELECT COUNT(*) FROM Namen WHERE Name='Muller'", 0},
                        {"SELECT COUNT(*) FROM Namen WHERE Name>'N' AND Name<'P'", 3},
                        {"SELECT 'admin' = 'Admin' COLLATE JETTEXT", -1},
                    });
    ASSERT_EQ(db.exec("CREATE UNIQUE INDEX iName ON Namen (Name)"), QString());
    // Under the same collation 'ZACH' equals 'Zach', so the unique index refuses it.
    EXPECT_FALSE(db.exec("INSERT INTO Namen (Name) VALUES ('ZACH')").isEmpty());
}

TEST_F(JetSqlTest, StringLiteralsAndParametersStayAsWritten)
{
    // Nothing inside a quoted string is translated: not dates, not TRUE, not operators, not
    // brackets, not parameters. Doubled quotes become one quote. A double-quoted name of an
    // existing column reads as that column, so ORDER BY "SID" DESC yields SID 2's Famname.
    expectCases(db, {
                        {"SELECT 'It''s #12/31/2009# TRUE + [x] & :P'", text("It's #12/31/2009# TRUE + [x] & :P")},
                        {"SELECT \"say \"\"hi\"\" it's\"", text("say \"hi\" it's")},
                        {"SELECT \"Famname\" FROM Schueler ORDER BY \"SID\" DESC", text("Berger")},
                        {"SELECT Famname FROM Schueler WHERE Famname='O''Brien' OR SID=1", text("Muster")},
                    });
    // Prepared straight through the SQLite API on db.handle(), so the translated text must keep
    // :KID bindable by name.
    const QString sql = TranslateJetSql(
        "SELECT s.*, g.KID AS gKID FROM Schueler s, Gruppen g "
        "WHERE s.SID=g.SID  and g.KID=:KID and (not s.Abgemeldet)");
    EXPECT_TRUE(sql.contains(":KID")) << sql.toStdString();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_int(stmt, sqlite3_bind_parameter_index(stmt, ":KID"), 1);
    // Only SID 1 is in KID 1 and not Abgemeldet, so exactly one row comes back, with SID 1 as the
    // first column of s.*.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
}

TEST_F(JetSqlTest, BracketedNamesAndJoins)
{
    ASSERT_EQ(db.exec("CREATE TABLE [Meine Tabelle] ([Fam name] TEXT(20), Nr integer)"), QString());
    ASSERT_EQ(db.exec("INSERT INTO [Meine Tabelle] ([Fam name], Nr) VALUES ('A', 1)"), QString());
    EXPECT_EQ(db.value("SELECT t.[Fam name] FROM [Meine Tabelle] t WHERE [Nr]=1"), QVariant("A"));
    // Params is empty, so the LEFT JOIN gives a NULL Bezeichnung for both rows.
    EXPECT_EQ(db.rows("SELECT s.Famname, g.KID, p.Bezeichnung FROM (Schueler s INNER JOIN Gruppen g ON s.SID=g.SID) "
                      "       LEFT JOIN Params p ON g.KID=p.PID  ORDER BY s.Famname"),
              (QList<QVariantList>{{"Berger", 1, QVariant()}, {"Muster", 1, QVariant()}}));
    // Both Jet DELETE forms, with * and with Gruppen.*, are accepted; together they remove both
    // rows.
    ASSERT_EQ(db.exec("DELETE * FROM Gruppen WHERE SID=2"), QString());
    ASSERT_EQ(db.exec("DELETE Gruppen.* FROM Gruppen WHERE SID=1"), QString());
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM Gruppen"), 0);
}

TEST_F(JetSqlTest, DdlDeclaresTheContractTypes)
{
    ASSERT_EQ(db.exec("CREATE TABLE T (ID COUNTER PRIMARY KEY, I INTEGER, L LONG, S SHORT, Y BYTE, B YESNO, "
                      "D DOUBLE, F FLOAT, R REAL, C CURRENCY, DT DATETIME, DA DATE, TX TEXT, V VARCHAR(12), "
                      "CH CHAR(3), M MEMO, LT LONGTEXT, IM IMAGE, LB LONGBINARY, OB OLEOBJECT)"),
              QString());
    // The declared types as SQLite reports them: Jet names are mapped to a fixed set, and TEXT
    // without a size becomes VARCHAR(255). COUNTER also becomes the primary key with
    // AUTOINCREMENT.
    const QList<QVariantList> expected = {
        {"ID", "INTEGER"},  {"I", "INTEGER"},    {"L", "INTEGER"},       {"S", "SMALLINT"},    {"Y", "BYTE"},
        {"B", "BOOLEAN"},   {"D", "DOUBLE"},     {"F", "DOUBLE"},        {"R", "DOUBLE"},      {"C", "DOUBLE"},
        {"DT", "DATETIME"}, {"DA", "DATETIME"},  {"TX", "VARCHAR(255)"}, {"V", "VARCHAR(12)"}, {"CH", "VARCHAR(3)"},
        {"M", "MEMO TEXT"}, {"LT", "MEMO TEXT"}, {"IM", "BLOB"},         {"LB", "BLOB"},       {"OB", "BLOB"},
    };
    EXPECT_EQ(db.rows("SELECT name, type FROM pragma_table_info('T')"), expected);
    EXPECT_EQ(db.value("SELECT pk FROM pragma_table_info('T') WHERE name='ID'"), 1);
    EXPECT_TRUE(db.value("SELECT sql FROM sqlite_master WHERE name='T'").toString().contains("AUTOINCREMENT"));
}

TEST_F(JetSqlTest, BooleanColumnsHoldMinusOneOrZero)
{
    ASSERT_EQ(db.exec("CREATE TABLE Rechte (PrID integer, Lesen BIT, Schreiben BIT DEFAULT TRUE)"), QString());
    for (const char* sql :
         {"INSERT INTO Rechte (PrID, Lesen) VALUES (1, 1)", "INSERT INTO Rechte (PrID, Lesen) VALUES (2, NULL)",
          "INSERT INTO Rechte (PrID, Lesen) VALUES (3, 0.5)", "INSERT INTO Rechte (PrID, Lesen) VALUES (4, TRUE)",
          "INSERT INTO Rechte (PrID) VALUES (5)"})
        ASSERT_EQ(db.exec(QString::fromUtf8(sql)), QString()) << sql;
    // A BIT column stores -1 for any nonzero value, 0.5 included, and 0 for NULL or a missing
    // value. DEFAULT TRUE gives -1.
    EXPECT_EQ(db.rows("SELECT Lesen, Schreiben FROM Rechte ORDER BY PrID"),
              (QList<QVariantList>{{-1, -1}, {0, -1}, {-1, -1}, {-1, -1}, {0, -1}}));
    ASSERT_EQ(db.exec(" UPDATE Rechte SET Lesen=1, Schreiben=0 WHERE PrID=2 "), QString());
    ASSERT_EQ(db.exec("UPDATE Rechte SET Lesen=NULL WHERE PrID=1"), QString());
    EXPECT_EQ(db.rows("SELECT Lesen, Schreiben FROM Rechte WHERE PrID<=2 ORDER BY PrID"),
              (QList<QVariantList>{{0, -1}, {-1, 0}}));

    // Adding a BIT column translates to more than one statement.
    const QString alter = TranslateJetSql("ALTER TABLE Rechte ADD COLUMN Admin BIT");
    EXPECT_TRUE(alter.contains(";\n")) << "the column comes with its triggers";
    ASSERT_EQ(db.exec("ALTER TABLE Rechte ADD COLUMN Admin BIT"), QString());
    ASSERT_EQ(db.exec("UPDATE Rechte SET Admin = 7 WHERE PrID=3"), QString());
    // Rows that existed before the column was added read 0, and 7 is stored as -1.
    EXPECT_EQ(db.column("SELECT Admin FROM Rechte ORDER BY PrID"), (QVariantList{0, 0, -1, 0, 0}));
    ASSERT_EQ(db.exec("ALTER TABLE Rechte DROP COLUMN Admin"), QString());
    // Dropping the column also removes every trigger whose text mentions it.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND sql LIKE '%Admin%'"), 0);
}

TEST_F(JetSqlTest, TextMemoAndDateColumnsKeepJetsRules)
{
    ASSERT_EQ(db.exec("CREATE TABLE K (KID AUTOINCREMENT PRIMARY KEY, Kurz TEXT(5) NOT NULL, Notiz MEMO, "
                      "Datum DATETIME, Zeit DATETIME DEFAULT 0)"),
              QString());
    // '4AHIT2' has six characters; the error names the column and its limit.
    const QString tooLong = db.exec("INSERT INTO K (Kurz) VALUES ('4AHIT2')");
    EXPECT_TRUE(tooLong.contains(QStringLiteral("Kurz: höchstens 5 Zeichen"))) << tooLong.toStdString();
    // '4AHÄT' is five characters, Ä counting as one, so it fits. The MEMO value '007' stays text,
    // not 7. '08:00' becomes a third of a day.
    ASSERT_EQ(db.exec("INSERT INTO K (Kurz, Notiz, Datum, Zeit) VALUES ('4AHÄT', '007', '31.12.2009', '08:00')"),
              QString());
    EXPECT_EQ(db.rows("SELECT Kurz, Notiz, typeof(Notiz), Datum, Zeit FROM K"),
              (QList<QVariantList>{{"4AHÄT", "007", "text", 40178.0, 1.0 / 3}}));
    ASSERT_EQ(db.exec("UPDATE K SET Datum='31.12.2009 18:00:00', Zeit=''"), QString());
    // 18:00 adds .75 to the day, and empty text stored into a DATETIME becomes NULL.
    EXPECT_EQ(db.rows("SELECT Datum, Zeit FROM K"), (QList<QVariantList>{{40178.75, QVariant()}}));
    EXPECT_FALSE(db.exec("UPDATE K SET Datum='morgen'").isEmpty());
    // Text that is no date is refused, and the earlier value stays.
    EXPECT_EQ(db.value("SELECT Datum FROM K"), 40178.75) << "a refused statement changes nothing";

    ASSERT_EQ(db.exec("ALTER TABLE K ADD COLUMN Seit DateTime"), QString());
    ASSERT_EQ(db.exec("UPDATE K SET Seit='01.02.2010'"), QString());
    // A DATETIME column added by ALTER converts text as well: 01.02.2010 is 32 days after
    // 12/31/2009, 40178 + 32 = 40210.
    EXPECT_EQ(db.value("SELECT Seit FROM K"), 40210.0);
}

TEST_F(JetSqlTest, AutoNumbersAreNeverGivenOutTwice)
{
    // The PIDs given out are 1, 2 and 3; after 3 is deleted, the next insert must get 4, not reuse
    // 3.
    for (int i = 0; i < 3; ++i)
        db.exec("INSERT INTO Params (PTyp, Sort) VALUES (1, 1)");
    db.exec("DELETE FROM Params WHERE PID=3");
    db.exec("INSERT INTO Params (PTyp, Sort) VALUES (1, 1)");
    EXPECT_EQ(db.value("SELECT MAX(PID) FROM Params"), 4);
}

TEST_F(JetSqlTest, IndexStatements)
{
    // UNIQUE and DESC in a Jet index are accepted.
    ASSERT_EQ(db.exec("CREATE UNIQUE INDEX iSort ON Params (PTyp, Sort DESC)"), QString());
    ASSERT_EQ(db.exec("CREATE INDEX iSID ON Schueler (SID) WITH PRIMARY"), QString());
    EXPECT_EQ(db.value("SELECT [unique] FROM pragma_index_list('Schueler') WHERE name='iSID'"), 1);
    // Jet's DROP INDEX ... ON table form is accepted.
    ASSERT_EQ(db.exec("DROP INDEX iSort ON Params"), QString());
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM sqlite_master WHERE name='iSort'"), 0);
}

TEST_F(JetSqlTest, TranslationsAreCachedAndUnknownTextPassesThrough)
{
    const QString jet = QStringLiteral("SELECT Famname+' '+Vorname FROM Schueler WHERE SID=17");
    const QString first = TranslateJetSql(jet);
    // A separate copy of the same text still finds the cached translation, so the two results
    // share one data pointer.
    const QString again = TranslateJetSql(QString(jet.constData(), jet.size()));
    EXPECT_EQ(first.constData(), again.constData()) << "the second call hands out the cached text";
    // A statement the translator does not rewrite comes back unchanged.
    EXPECT_EQ(TranslateJetSql("PRAGMA user_version"), QStringLiteral("PRAGMA user_version"));
    EXPECT_EQ(db.value("PRAGMA user_version"), 0);
    EXPECT_FALSE(db.exec("SELECT FROM WHERE ((").isEmpty()) << "SQLite reports its own error";
    EXPECT_FALSE(db.exec("SELECT 'unterminated").isEmpty());
    // 13/45/2009 is no date, so the statement is refused rather than passed on.
    EXPECT_FALSE(db.exec("SELECT #13/45/2009#").isEmpty());
}

// Statements alike but for their numbers share one translation; each gets
// its own numbers in their places, also where the translation moves them,
// and a shape whose numbers change more than their places is never shared.
TEST_F(JetSqlTest, StatementsThatDifferInTheirNumbersAreTranslatedEachRight)
{
    db.exec("INSERT INTO Schueler (SID, Famname) VALUES (3, 'Chen')");
    // With SIDs 1, 2 and 3: for n=1, TOP 1 of SID>=0 gives {1}; for n=2, TOP 2 of SID>=1 gives {1,
    // 2}; for n=3, TOP 3 of SID>=2 gives only {2, 3}. The number inside '%1' is text and must stay
    // so.
    const QVariantList top[] = {{1}, {1, 2}, {2, 3}};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(db.column(QStringLiteral("SELECT TOP %1 SID FROM Schueler WHERE SID>=%2 AND Famname<>'%1' "
                                           "ORDER BY SID")
                                .arg(n)
                                .arg(n - 1)),
                  top[n - 1])
            << n;
        // n.5e1 - n + (n - 1)
        EXPECT_TRUE(sameValue(
            db.value(QStringLiteral("SELECT %1.5e1 + -%1 + (SELECT COUNT(*) FROM Schueler WHERE SID<%1)").arg(n)),
            10 * n + 4))
            << n;
    }
    for (const int size : {10, 20, 30}) {
        // The same size lands both in the VARCHAR length and in the default value, each run with
        // its own number.
        ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE Sized (K TEXT(%1), N INTEGER DEFAULT %1)").arg(size)),
                  QString());
        EXPECT_EQ(db.value("SELECT type FROM pragma_table_info('Sized') WHERE name='K'"),
                  QStringLiteral("VARCHAR(%1)").arg(size));
        EXPECT_EQ(db.value("SELECT dflt_value FROM pragma_table_info('Sized') WHERE name='N'"), QString::number(size));
        ASSERT_EQ(db.exec("DROP TABLE Sized"), QString());
    }
}

// A bracketed name with a blank is one name; the same words unbracketed are
// a column and its alias. Statements that differ only so are not alike.
TEST_F(JetSqlTest, ABracketedNameIsNotTakenForTheSameWordsUnbracketed)
{
    ASSERT_EQ(db.exec("CREATE TABLE Spaced ([Fam name] TEXT(20), Fam INTEGER)"), QString());
    ASSERT_EQ(db.exec("INSERT INTO Spaced ([Fam name], Fam) VALUES ('Text', 42)"), QString());
    // Bracketed, "Fam name" is one column and yields its text.
    EXPECT_EQ(db.value("SELECT [Fam name], 1 FROM Spaced WHERE Fam=42"), text("Text"));
    // Unbracketed, the same words are column Fam with the alias name, so the value is 42.
    EXPECT_EQ(db.value("SELECT Fam name, 2 FROM Spaced WHERE Fam=42"), 42);
}

}  // namespace
