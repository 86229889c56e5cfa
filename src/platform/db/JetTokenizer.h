#pragma once
// Lexical pieces of Jet SQL, shared by the translator and the SQL functions.

#include <QString>
#include <QStringView>
#include <vector>

namespace jet {

enum class TokKind {
    Word,     // identifier or keyword: letters, digits, "_" and "$" (Left$)
    Bracket,  // [name with blanks], text without the brackets
    DQuoted,  // "name" (text in Jet where no column has that name)
    String,   // 'text' with '' for a quote, kept as written
    Number,   // 12, 1.5, .5, 1e3
    Date,     // #12/31/2009#, kept as written
    Param,    // :Name
    Op,       // operators and punctuation: <> <= >= != || ( ) , . + - * / \ & = < > ;
    Other,    // anything else, passed through
    End       // end of text; carries the trailing whitespace
};

struct Token {
    TokKind kind = TokKind::End;
    QString ws;    // whitespace in front of the token
    QString text;  // the token as written
    // True for a word equal to keyword (an upper-case ASCII word), ignoring case.
    bool isWord(const char* keyword) const;
    bool isOp(const char* op) const { return kind == TokKind::Op && text == QLatin1String(op); }
    // The translator's keyword classes of a word, found once (-1: not yet).
    mutable int8_t keywordClasses = -1;
};

// Splits a statement into tokens; the last token is always End.
std::vector<Token> Tokenize(const QString& sql);

// Where the next token of sql starts (after the blanks from i on), its kind
// and its length in sql (a bracketed name with its brackets). A point before
// digits starts a number unless the previous token ends a name ("t.5" is no
// number). Tokenize is made of these, so whatever reads a statement this way
// sees the tokens Tokenize sees, without making them.
struct Lexeme {
    TokKind kind;
    qsizetype start;
    qsizetype len;
};
Lexeme NextLexeme(const QString& sql, qsizetype i, bool previousEndsName);
// Whether the token ends a name, for the next call of NextLexeme.
bool EndsName(const QString& sql, const Lexeme& lexeme);

// Reads the text between the number signs of a Jet date literal:
// "12/31/2009", "12/31/2009 14:30:00", "2009-12-31", "14:30", "2:30 PM".
bool ParseJetDateLiteral(QStringView text, double& result);

// Reads date or time text the way Jet converts it for a date-time column in
// a German setting: "31.12.2009", "31.12.2009 14:30:00", "14:30", ISO dates.
bool ParseJetDateText(const QString& text, double& result);

// A REAL literal for SQLite: always with a decimal point or an exponent.
QString SqlRealLiteral(double value);

// "name" with inner quotes doubled.
QString QuoteIdent(const QString& name);

}  // namespace jet
