/*
 * Provides Jet-style functions and operators as SQLite scalar functions. Small helpers read an
 * argument as text, number or date-time number and set text results or errors, and withArgument
 * joins them into the common pattern of NULL passing through, unreadable input refused and the
 * rest handed to a lambda. Each handler sets exactly one result on its context, and an error
 * result makes SQLite abort the statement with the German message. RegisterJetFunctions walks the
 * kFunctions table, registering one function per name and argument count, so nz, weekday and mid
 * appear twice.
 */
#include "platform/db/JetFunctions.h"

#include "platform/SysUtils.h"
#include "platform/db/JetTokenizer.h"

#include <QString>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace jet {
namespace {

using Args = sqlite3_value**;

// Passed to sqlite3_result_error with length -1, so SQLite reads each up to its terminating zero.
const char* const kTypeMismatch = "Datentypen in Ausdruck unverträglich.";
const char* const kInvalidArgument = "Ungültiger Prozeduraufruf oder ungültiges Argument.";
const char* const kOverflow = "Überlauf.";
const char* const kDivisionByZero = "Division durch Null.";

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Text that merely looks like a number does not count; number() parses such text.
bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// A value as Jet shows it as text: numbers with the decimal comma.
QString text(sqlite3_value* v)
{
    // NULL gives empty text, which lets fnConcat join a NULL as nothing; blobs fall to the default
    // branch and are read as UTF-8 bytes.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return FloatToStr(sqlite3_value_double(v));
    default: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

bool number(sqlite3_value* v, double& out)
{
    if (isNumeric(v)) {
        out = sqlite3_value_double(v);
        return true;
    }
    // NULL and blobs fail; text succeeds only when TryStrToFloat accepts it.
    return sqlite3_value_type(v) == SQLITE_TEXT && TryStrToFloat(text(v), out);
}

bool dateValue(sqlite3_value* v, double& out)
{
    if (isNumeric(v)) {
        out = sqlite3_value_double(v);
        return true;
    }
    // A number is taken as a date-time number as it stands; only text is parsed as a date.
    return sqlite3_value_type(v) == SQLITE_TEXT && ParseJetDateText(text(v), out);
}

void resultText(sqlite3_context* c, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this returns.
    sqlite3_result_text(c, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* c, const char* message) { sqlite3_result_error(c, message, -1); }

void resultDateError(sqlite3_context* c, sqlite3_value* v)
{
    const QByteArray message = QStringLiteral("'%1' ist kein gültiges Datum.").arg(text(v)).toUtf8();
    sqlite3_result_error(c, message.constData(), static_cast<int>(message.size()));
}

// Runs f on the argument read as a date-time number (IsDate) or a number;
// NULL stays NULL, what cannot be read so is refused, and so is a number
// beyond the dates of the years 1 to 9999 where a date is asked for.
template <bool IsDate, typename F>
void withArgument(sqlite3_context* c, sqlite3_value* v, F f)
{
    double x = 0;
    // NULL is checked first, so a NULL argument never produces an error.
    if (isNull(v))
        sqlite3_result_null(c);
    else if (!(IsDate ? dateValue(v, x) : number(v, x)))
        IsDate ? resultDateError(c, v) : resultError(c, kTypeMismatch);
    else if (IsDate && !IsValidDateTime(x))
        resultError(c, kOverflow);
    else
        f(x);
}

// Length or position argument of Left, Right, Mid: a whole number >= minimum.
bool wholeArgument(sqlite3_value* v, qint64 minimum, qint64& out)
{
    double x = 0;
    int64_t r = 0;
    // A fractional value is rounded by TryRound; the result must lie between minimum and the int
    // maximum.
    if (!number(v, x) || !TryRound(x, r))
        return false;
    out = r;
    return out >= minimum && out <= std::numeric_limits<int>::max();
}

void fnNz(sqlite3_context* c, int argc, Args a)
{
    // With one argument a NULL becomes empty text; with two the second is returned as it is, even
    // if it is NULL itself.
    if (!isNull(a[0]))
        sqlite3_result_value(c, a[0]);
    else if (argc > 1)
        sqlite3_result_value(c, a[1]);
    else
        sqlite3_result_text(c, "", 0, SQLITE_STATIC);
}

template <int Part>
void fnDatePart(sqlite3_context* c, int, Args a)
{
    withArgument<true>(c, a[0], [c](double dt) {
        int year, month, day, hour, min, sec, msec;
        DecodeDate(dt, year, month, day);
        DecodeTime(dt, hour, min, sec, msec);
        const int parts[] = {year, month, day, hour, min, sec};
        // Part picks from year, month, day, hour, minute, second, so fnDatePart<1> gives the
        // month.
        sqlite3_result_int(c, parts[Part]);
    });
}

// Weekday(d[, first day of the week]): 1 = the first day, Sunday by default;
// 0 means the setting's first day, Monday.
void fnWeekday(sqlite3_context* c, int argc, Args a)
{
    int first = 1;
    if (argc > 1) {
        // A NULL or unreadable second argument reads as 0 here and so means Monday; the range
        // check runs before the date is looked at.
        first = sqlite3_value_int(a[1]);
        if (first == 0)
            first = 2;
        if (first < 1 || first > 7)
            return resultError(c, kInvalidArgument);
    }
    // A day equal to first yields 1 and the day before it 7: with d for DayOfWeek's value and
    // first = 2, d = 1 gives (1 - 2 + 7) % 7 + 1 = 7.
    withArgument<true>(c, a[0], [c, first](double dt) { sqlite3_result_int(c, (DayOfWeek(dt) - first + 7) % 7 + 1); });
}

void fnDateValue(sqlite3_context* c, int, Args a)
{
    // Truncation toward zero drops the time fraction.
    withArgument<true>(c, a[0], [c](double dt) { sqlite3_result_double(c, std::trunc(dt)); });
}

template <bool Floor>
void fnIntFix(sqlite3_context* c, int, Args a)
{
    // An integer argument is returned unchanged; for doubles Int floors and Fix truncates, so -2.5
    // gives -3 and -2.
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(c, a[0]);
    withArgument<false>(c, a[0], [c](double x) { sqlite3_result_double(c, Floor ? std::floor(x) : std::trunc(x)); });
}

void fnLen(sqlite3_context* c, int, Args a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    // The length of the value's text form in UTF-16 units, so a number counts the characters it
    // shows as.
    sqlite3_result_int64(c, text(a[0]).size());
}

template <bool FromLeft>
void fnLeftRight(sqlite3_context* c, int, Args a)
{
    qint64 n = 0;
    // The count is checked before the string, so a bad count is an error even when the string is
    // NULL.
    if (!wholeArgument(a[1], 0, n))
        return resultError(c, kInvalidArgument);
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    const QString s = text(a[0]);
    resultText(c, FromLeft ? s.left(n) : s.right(n));
}

void fnMid(sqlite3_context* c, int argc, Args a)
{
    qint64 start = 0, length = -1;
    // start is 1-based and at least 1; length stays -1 when omitted, and mid then takes the rest:
    // Mid("Hallo", 2, 3) is "all".
    if (!wholeArgument(a[1], 1, start) || (argc > 2 && !wholeArgument(a[2], 0, length)))
        return resultError(c, kInvalidArgument);
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    resultText(c, text(a[0]).mid(start - 1, length));
}

// Character by character, so the length stays: UCase("ß") is "ß".
template <bool Upper>
void fnCase(sqlite3_context* c, int, Args a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    QString s = text(a[0]);
    for (QChar& ch : s)
        ch = Upper ? ch.toUpper() : ch.toLower();
    resultText(c, s);
}

void fnCStr(sqlite3_context* c, int, Args a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(c);
    resultText(c, text(a[0]));
}

// CInt and CLng round half to even, as Jet does, and refuse what does not fit.
template <qint64 Min, qint64 Max>
void fnCWhole(sqlite3_context* c, int, Args a)
{
    withArgument<false>(c, a[0], [c](double x) {
        // The range test in double comes before Round, keeping values far outside the range away
        // from the conversion to a whole number.
        if (!(x >= Min - 0.5 && x <= Max + 0.5))
            return resultError(c, kOverflow);
        const qint64 r = Round(x);
        // x = 32767.5 passes the first test for CInt, so a rounded result of 32768 has to be
        // caught here.
        if (r < Min || r > Max)
            return resultError(c, kOverflow);
        sqlite3_result_int64(c, r);
    });
}

void fnCDbl(sqlite3_context* c, int, Args a)
{
    withArgument<false>(c, a[0], [c](double x) { sqlite3_result_double(c, x); });
}

void fnCDate(sqlite3_context* c, int, Args a)
{
    // withArgument refuses dates outside the years 1 to 9999 with an overflow.
    withArgument<true>(c, a[0], [c](double dt) { sqlite3_result_double(c, dt); });
}

// What a date-time column keeps of written text (the column's triggers).
void fnTextDate(sqlite3_context* c, int, Args a)
{
    // Empty or blank text stores NULL instead of raising the date error CDate would give.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && text(a[0]).trimmed().isEmpty())
        return sqlite3_result_null(c);
    fnCDate(c, 1, a);
}

// These three give different results per call and are registered without the deterministic flag.
void fnNow(sqlite3_context* c, int, Args) { sqlite3_result_double(c, Now()); }
void fnDate(sqlite3_context* c, int, Args) { sqlite3_result_double(c, Date()); }
void fnTime(sqlite3_context* c, int, Args) { sqlite3_result_double(c, Time()); }

// True is -1, as Jet writes it, and false is 0.
void fnIsNull(sqlite3_context* c, int, Args a) { sqlite3_result_int(c, isNull(a[0]) ? -1 : 0); }

// Jet's "+": NULL wins, two texts are joined, numbers are added; a text
// beside a number is read as a number.
void fnAdd(sqlite3_context* c, int, Args a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    // Only when neither side is numeric: '1' + '2' gives '12', while '1' + 2 gives 3 and 'a' + 2 a
    // type mismatch.
    if (!isNumeric(a[0]) && !isNumeric(a[1]))
        return resultText(c, text(a[0]) + text(a[1]));
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        qint64 sum = 0;
        // An integer sum that overflows falls through to the double addition below.
        if (!__builtin_add_overflow(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &sum))
            return sqlite3_result_int64(c, sum);
    }
    double x = 0, y = 0;
    if (!number(a[0], x) || !number(a[1], y))
        return resultError(c, kTypeMismatch);
    sqlite3_result_double(c, x + y);
}

// Jet's "&": NULL joins as empty text; two NULLs stay NULL.
void fnConcat(sqlite3_context* c, int, Args a)
{
    // One NULL joins as empty text, so NULL & 'x' gives 'x'.
    if (isNull(a[0]) && isNull(a[1]))
        return sqlite3_result_null(c);
    resultText(c, text(a[0]) + text(a[1]));
}

// Jet's "\": both sides rounded to whole numbers, the quotient truncated;
// a side or a quotient no whole number can hold is an overflow.
void fnIntDiv(sqlite3_context* c, int, Args a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    double x = 0, y = 0;
    if (!number(a[0], x) || !number(a[1], y))
        return resultError(c, kTypeMismatch);
    // Whole numbers are taken as they are: a double cannot hold every one.
    const auto whole = [](sqlite3_value* v, double d, int64_t& out) {
        if (sqlite3_value_type(v) != SQLITE_INTEGER)
            return TryRound(d, out);
        out = sqlite3_value_int64(v);
        return true;
    };
    int64_t dividend = 0, divisor = 0;
    if (!whole(a[0], x, dividend) || !whole(a[1], y, divisor))
        return resultError(c, kOverflow);
    if (divisor == 0)
        return resultError(c, kDivisionByZero);
    if (divisor == -1 && dividend == std::numeric_limits<int64_t>::min())
        return resultError(c, kOverflow);
    sqlite3_result_int64(c, dividend / divisor);
}

bool isAnySequence(QChar c) { return c == u'*' || c == u'%'; }

// One element of a Jet pattern at pattern position pi against c: ? and _
// any character, # a digit, [a-z] and [!a-z] a class, else the character.
bool matchElement(const QString& p, qsizetype pi, QChar c, qsizetype& length)
{
    // length tells the caller how many pattern characters this element used.
    length = 1;
    const QChar e = p[pi];
    if (e == u'?' || e == u'_')
        return true;
    if (e == u'#')
        return c.isDigit();
    if (e != u'[')
        return e == c;
    // The search starts two past '[', so "[]]" matches ']'; a '[' without a later ']' is an
    // ordinary character.
    const qsizetype close = p.indexOf(u']', pi + 2);
    if (close < 0)
        return e == c;
    length = close - pi + 1;
    qsizetype i = pi + 1;
    // '!' negates only when more follows before ']', so "[!]" matches '!'.
    const bool negate = p[i] == u'!' && i + 1 < close;
    if (negate)
        ++i;
    bool found = false;
    for (; i < close && !found; ++i) {
        // "a-z" is an inclusive range of character values; a '-' with nothing after it before ']'
        // is an ordinary member.
        if (i + 2 < close && p[i + 1] == u'-') {
            found = c >= p[i] && c <= p[i + 2];
            i += 2;
        } else {
            found = c == p[i];
        }
    }
    return found != negate;
}

bool likeMatch(const QString& pattern, const QString& value)
{
    // starPattern and starValue remember only the most recent '*' or '%'; on a mismatch the
    // pattern resumes after it and the star takes one more value character.
    qsizetype s = 0, pi = 0, starPattern = -1, starValue = 0;
    while (s < value.size()) {
        qsizetype length = 1;
        if (pi < pattern.size() && isAnySequence(pattern[pi])) {
            starPattern = ++pi;
            starValue = s;
        } else if (pi < pattern.size() && matchElement(pattern, pi, value[s], length)) {
            pi += length;
            ++s;
        } else if (starPattern >= 0) {
            pi = starPattern;
            s = ++starValue;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "" matches "*" and "abc" matches "abc%".
    while (pi < pattern.size() && isAnySequence(pattern[pi]))
        ++pi;
    return pi == pattern.size();
}

// x LIKE y calls like(y, x).
void fnLike(sqlite3_context* c, int, Args a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(c);
    // a[0] is the pattern; both sides are lowered, so matching ignores case and "[A-C]" acts as
    // "[a-c]".
    sqlite3_result_int(c, likeMatch(text(a[0]).toLower(), text(a[1]).toLower()) ? 1 : 0);
}

struct FunctionDef {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    // Controls the deterministic and innocuous flags at registration.
    bool pure;  // same arguments, same result
};

// A name listed with two argument counts is registered once per count, and SQLite picks by how
// many arguments a call has.
const FunctionDef kFunctions[] = {
    {"nz", 1, fnNz, true},
    {"nz", 2, fnNz, true},
    {"year", 1, fnDatePart<0>, true},
    {"month", 1, fnDatePart<1>, true},
    {"day", 1, fnDatePart<2>, true},
    {"hour", 1, fnDatePart<3>, true},
    {"minute", 1, fnDatePart<4>, true},
    {"second", 1, fnDatePart<5>, true},
    {"weekday", 1, fnWeekday, true},
    {"weekday", 2, fnWeekday, true},
    {"datevalue", 1, fnDateValue, true},
    {"int", 1, fnIntFix<true>, true},
    {"fix", 1, fnIntFix<false>, true},
    {"len", 1, fnLen, true},
    {"jet_left", 2, fnLeftRight<true>, true},
    {"jet_right", 2, fnLeftRight<false>, true},
    {"mid", 2, fnMid, true},
    {"mid", 3, fnMid, true},
    {"ucase", 1, fnCase<true>, true},
    {"lcase", 1, fnCase<false>, true},
    {"cstr", 1, fnCStr, true},
    {"cint", 1, fnCWhole<-32768, 32767>, true},
    {"clng", 1, fnCWhole<std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()>, true},
    {"cdbl", 1, fnCDbl, true},
    {"cdate", 1, fnCDate, true},
    {"jet_textdate", 1, fnTextDate, true},
    {"jet_now", 0, fnNow, false},
    {"jet_date", 0, fnDate, false},
    {"jet_time", 0, fnTime, false},
    {"jet_isnull", 1, fnIsNull, true},
    {"jet_add", 2, fnAdd, true},
    {"jet_concat", 2, fnConcat, true},
    {"jet_idiv", 2, fnIntDiv, true},
    {"like", 2, fnLike, true},
};

}  // namespace

void RegisterJetFunctions(sqlite3* db)
{
    for (const FunctionDef& f : kFunctions) {
        // Deterministic and innocuous functions may be used where SQLite needs the same result for
        // the same input, such as index expressions; the clock functions are left out.
        const int flags = SQLITE_UTF8 | (f.pure ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

}  // namespace jet
