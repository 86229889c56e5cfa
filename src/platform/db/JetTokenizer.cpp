/*
 * Splits Jet SQL text into tokens and turns Jet date forms into day numbers. Tokenize calls
 * NextLexeme from each offset in turn, passing along whether the previous lexeme ends a name. It
 * keeps the whitespace before each token, and its last token is always End, which holds any
 * trailing whitespace. ParseJetDateLiteral tries the month/day/year form first, then ISO, then a
 * bare clock time. ParseJetDateText tries TryStrToDateTime before ISO. SqlRealLiteral and
 * QuoteIdent write numbers and names back out as SQLite text.
 */
#include "platform/db/JetTokenizer.h"

#include "platform/SysUtils.h"

#include <QRegularExpression>
#include <cmath>

namespace jet {

// Only a Word token can match, and case is ignored, so "select" matches "SELECT".
bool Token::isWord(const char* keyword) const
{
    return kind == TokKind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Length of the quoted piece starting at i (closing quote included); a quote
// doubled inside stays part of the piece. Unterminated: 0.
qsizetype quotedLength(const QString& s, qsizetype i, QChar quote)
{
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1 - i;
        }
        ++j;
    }
    return 0;
}

// Digits, then an optional fraction, then an exponent only if a digit follows it. "1e5" is 3
// characters long, but "1ex" stops after "1", so "ex" becomes a word.
qsizetype numberLength(const QString& s, qsizetype i)
{
    qsizetype j = i;
    while (j < s.size() && s[j].isDigit())
        ++j;
    if (j < s.size() && s[j] == u'.') {
        ++j;
        while (j < s.size() && s[j].isDigit())
            ++j;
    }
    if (j < s.size() && (s[j] == u'e' || s[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < s.size() && (s[k] == u'+' || s[k] == u'-'))
            ++k;
        if (k < s.size() && s[k].isDigit()) {
            while (k < s.size() && s[k].isDigit())
                ++k;
            j = k;
        }
    }
    return j - i;
}

// A single character not listed here becomes an Other token.
bool isOpChar(char16_t c)
{
    switch (c) {
    case u'(':
    case u')':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'\\':
    case u'&':
    case u'=':
    case u'<':
    case u'>':
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'^':
    case u'?':
    case u'!':
    case u'|': return true;
    default: return false;
    }
}

// A date literal runs to the next "#" on the same line.
qsizetype dateLength(const QString& s, qsizetype i)
{
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] == u'#')
            return j + 1 - i;
        if (s[j] == u'\n' || s[j] == u'\r')
            break;
    }
    return 0;
}

}  // namespace

// previousEndsName keeps "t.5" as the name t, the operator ".", and then 5, instead of reading
// ".5" as a number. An unterminated quote becomes one Other token that runs to the end of the
// text.
Lexeme NextLexeme(const QString& s, qsizetype i, bool previousEndsName)
{
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace())
        ++i;
    if (i >= n)
        return {TokKind::End, i, 0};
    const QChar c = s[i];
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    qsizetype len = 1;
    TokKind kind;
    if (isWordStart(c)) {
        kind = TokKind::Word;
        while (i + len < n && isWordPart(s[i + len]))
            ++len;
    } else if (c.isDigit() || (c == u'.' && next.isDigit() && !previousEndsName)) {
        kind = TokKind::Number;
        len = numberLength(s, i);
    } else if (c == u'\'' || c == u'"') {
        // An unterminated text is left to SQLite, which reports it.
        len = quotedLength(s, i, c);
        kind = len == 0 ? TokKind::Other : c == u'"' ? TokKind::DQuoted : TokKind::String;
        if (len == 0)
            len = s.size() - i;
    } else if (c == u'[') {
        const qsizetype close = s.indexOf(u']', i + 1);
        // indexOf returns -1 when there is no "]", so a lone "[" falls through to an Other token
        // one character long.
        if (close > i)
            return {TokKind::Bracket, i, close + 1 - i};
        kind = TokKind::Other;
    } else if (c == u'#' && (len = dateLength(s, i)) > 0) {
        kind = TokKind::Date;
    } else if (c == u':' && isWordStart(next)) {
        kind = TokKind::Param;
        len = 1;
        while (i + len < n && isWordPart(s[i + len]))
            ++len;
    } else {
        // Two-character operators are checked as well, so "<>" stays one token instead of "<"
        // followed by ">".
        static const char* const twoChar[] = {"<>", "<=", ">=", "!=", "||", "=="};
        kind = TokKind::Op;
        len = 1;
        for (const char* op : twoChar)
            if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1]))
                len = 2;
        if (len == 1 && !isOpChar(c.unicode()))
            kind = TokKind::Other;
    }
    // The minimum length of 1 makes sure every call moves the scan forward.
    return {kind, i, std::max<qsizetype>(len, 1)};
}

// After a word, a bracketed name or ")", a "." is member access and not the start of a number.
bool EndsName(const QString& s, const Lexeme& lexeme)
{
    return lexeme.kind == TokKind::Word || lexeme.kind == TokKind::Bracket ||
           (lexeme.kind == TokKind::Op && lexeme.len == 1 && s[lexeme.start] == u')');
}

std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    bool endsName = false;
    while (true) {
        const Lexeme l = NextLexeme(s, i, endsName);
        Token t;
        t.kind = l.kind;
        // ws holds the whitespace that NextLexeme skipped, so each ws followed by its text
        // rebuilds the input, except that bracket tokens lose their brackets.
        t.ws = s.mid(i, l.start - i);
        if (l.kind == TokKind::End) {
            tokens.push_back(std::move(t));
            return tokens;
        }
        t.text = l.kind == TokKind::Bracket ? s.mid(l.start + 1, l.len - 2) : s.mid(l.start, l.len);
        endsName = EndsName(s, l);
        tokens.push_back(std::move(t));
        i = l.start + l.len;
    }
}

namespace {

int fullYear(int year, qsizetype digits)
{
    // A year of one or two digits is windowed: 29 becomes 2029, 30 becomes 1930 and 5 becomes
    // 2005. A year with three or four digits is kept as written.
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;  // Jet's two-digit year window
}

bool parseClock(QStringView text, double& result)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    int hour = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int sec = m.captured(3).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM becomes hour 0, 12 PM stays 12, and 3 PM becomes 15.
        hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    if (hour > 23 || min > 59 || sec > 59)
        return false;
    result = EncodeTime(hour, min, sec, 0);
    return true;
}

bool parseDateAndClock(QStringView text, const QRegularExpression& dateRe, int yearGroup, int monthGroup, int dayGroup,
                       double& result)
{
    const auto m = dateRe.match(text);
    if (!m.hasMatch())
        return false;
    // capturedLength gives the number of digits, which decides whether the year is windowed.
    const int year = fullYear(m.captured(yearGroup).toInt(), m.capturedLength(yearGroup));
    double date = 0;
    if (!TryEncodeDate(year, m.captured(monthGroup).toInt(), m.captured(dayGroup).toInt(), date))
        return false;
    // Whatever follows the date must be either blank or a clock time, or the whole text is
    // refused.
    const QStringView rest = text.mid(m.capturedEnd(0)).trimmed();
    double time = 0;
    if (!rest.isEmpty() && !parseClock(rest, time))
        return false;
    result = ComposeDateTime(date, time);
    return true;
}

bool parseIso(QStringView text, double& result)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?=$|[ T])"));
    // In "2009-12-31T14:30" the T is replaced by a space and the text is parsed again, so the
    // lookahead matches and "14:30" is read as the clock.
    if (text.size() > 10 && text[10] == u'T')
        return parseIso(text.toString().replace(10, 1, u' '), result);
    return parseDateAndClock(text, re, 1, 2, 3, result);
}

}  // namespace

bool ParseJetDateLiteral(QStringView text, double& result)
{
    // Month comes first, then day, then year. Given groups 3, 1 and 2, "12/31/09" becomes the 31st
    // of December 2009.
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{1,4})(?=$|\\s)"));
    const QStringView t = text.trimmed();
    return parseDateAndClock(t, us, 3, 1, 2, result) || parseIso(t, result) || parseClock(t, result);
}

bool ParseJetDateText(const QString& text, double& result)
{
    const QString t = text.trimmed();
    return TryStrToDateTime(t, result) || parseIso(t, result);
}

QString SqlRealLiteral(double value)
{
    QString s = QString::number(value, 'g', 17);
    // Integral results such as "3" get ".0" added so SQLite reads them as REAL. Text with an
    // exponent, or nan or inf, is left as it is.
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i'))
        s += QStringLiteral(".0");
    return s;
}

QString QuoteIdent(const QString& name)
{
    // Each quote inside the name is doubled, so a"b becomes "a""b".
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

}  // namespace jet
