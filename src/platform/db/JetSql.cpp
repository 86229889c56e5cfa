#include "platform/db/JetSql.h"

#include "platform/db/ADODB.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetTokenizer.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <optional>

using namespace jet;

namespace {

// What an expression is known to yield; decides how Jet's "+" is written.
enum class VType { Unknown, Number, Text };

struct Expr {
    QString ws;    // whitespace in front, as written
    QString body;  // translated text
    VType type = VType::Unknown;
    bool compound = false;  // an operator expression: parenthesised when it becomes an operand of a rewritten operator
    bool literal = false;   // a constant SQLite accepts as a column DEFAULT
    bool truth = false;     // a comparison, Not, And, Or ...: SQLite yields 1 for true where Jet yields -1
    QString name;           // output name of a column reference ("*" for a star)
    QString text() const { return ws + body; }
    QString operand() const { return compound ? u'(' + body + u')' : body; }
    // Parentheses around the body in place, so a long chain stays linear.
    void parenthesise()
    {
        body.prepend(u'(');
        body.append(u')');
    }
};

// A truth used as a value (selected, computed with, compared) is Jet's -1 or 0.
Expr asValue(Expr e)
{
    if (!e.truth)
        return e;
    e.body.prepend(QStringLiteral("-("));
    e.body.append(u')');
    e.truth = false;
    e.compound = true;
    e.type = VType::Number;
    return e;
}

// Operator expressions and calls keep no name and are no DEFAULT literal.
Expr combined(Expr l, VType type, bool compound)
{
    l.type = type;
    l.compound = compound;
    l.literal = false;
    l.truth = false;
    l.name.clear();
    return l;
}

struct FuncInfo {
    QString sqlName;
    VType type;
};

// Jet function name (lower case, without a trailing "$") -> the function SQLite
// knows it by. Names SQLite reserves or gives another meaning (date, time,
// left, right) get the jet_ prefix.
const QHash<QString, FuncInfo>& jetFunctions()
{
    static const QHash<QString, FuncInfo> map = [] {
        QHash<QString, FuncInfo> m;
        auto add = [&m](const char* jetName, const char* sqlName, VType type) {
            m.insert(QString::fromLatin1(jetName), {QString::fromLatin1(sqlName), type});
        };
        const VType N = VType::Number, T = VType::Text, U = VType::Unknown;
        add("iif", "iif", U);
        add("nz", "nz", U);
        add("year", "year", N);
        add("month", "month", N);
        add("day", "day", N);
        add("hour", "hour", N);
        add("minute", "minute", N);
        add("second", "second", N);
        add("weekday", "weekday", N);
        add("datevalue", "datevalue", N);
        add("int", "int", N);
        add("fix", "fix", N);
        add("len", "len", N);
        add("left", "jet_left", T);
        add("right", "jet_right", T);
        add("mid", "mid", T);
        add("ucase", "ucase", T);
        add("lcase", "lcase", T);
        add("trim", "trim", T);
        add("ltrim", "ltrim", T);
        add("rtrim", "rtrim", T);
        add("now", "jet_now", N);
        add("date", "jet_date", N);
        add("time", "jet_time", N);
        add("cstr", "cstr", T);
        add("cint", "cint", N);
        add("clng", "clng", N);
        add("cdbl", "cdbl", N);
        add("cdate", "cdate", N);
        add("abs", "abs", N);
        add("isnull", "jet_isnull", N);
        add("count", "count", N);
        add("sum", "sum", N);
        add("avg", "avg", N);
        return m;
    }();
    return map;
}

// A word in ASCII letters folded into buffer, which it must fit; the
// translator's keywords and function names are all such words. False for
// anything else, which then goes the long way.
template <size_t N>
bool foldAscii(const QString& word, char16_t (&buffer)[N], bool upper, qsizetype& length)
{
    length = word.size();
    if (length > static_cast<qsizetype>(N))
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return false;
        buffer[i] = upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return true;
}

const FuncInfo* findFunction(const QString& name)
{
    char16_t buffer[24];
    qsizetype length = 0;
    QString key;
    if (foldAscii(name, buffer, false, length))
        key = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), length);
    else
        key = name.toLower();
    if (key.endsWith(u'$'))
        key.chop(1);
    auto it = jetFunctions().constFind(key);
    return it == jetFunctions().constEnd() ? nullptr : &it.value();
}

// The classes of keywords the parser asks about, as bits.
enum KeywordClass : uint8_t {
    kwClause = 1,     // words that structure a statement; they end an expression
    kwOperator = 2,   // binary operators spelled as words; they cannot start an operand
    kwCondition = 4,  // clauses whose expressions are conditions
    kwValue = 8,      // clauses whose expressions are values
};

uint8_t keywordClasses(const Token& t)
{
    if (t.kind != TokKind::Word)
        return 0;
    if (t.keywordClasses >= 0)
        return static_cast<uint8_t>(t.keywordClasses);
    static const QHash<QString, uint8_t> classes = [] {
        QHash<QString, uint8_t> map;
        const auto add = [&](uint8_t bit, std::initializer_list<const char*> words) {
            for (const char* w : words)
                map[QString::fromLatin1(w)] |= bit;
        };
        add(kwClause, {"SELECT",     "DISTINCT",   "DISTINCTROW", "ALL",     "TOP",    "PERCENT", "FROM",   "WHERE",
                       "GROUP",      "BY",         "HAVING",      "ORDER",   "ASC",    "DESC",    "AS",     "ON",
                       "INNER",      "LEFT",       "RIGHT",       "OUTER",   "FULL",   "CROSS",   "JOIN",   "UNION",
                       "INTERSECT",  "EXCEPT",     "INSERT",      "INTO",    "VALUES", "UPDATE",  "SET",    "DELETE",
                       "LIMIT",      "OFFSET",     "WHEN",        "THEN",    "ELSE",   "END",     "CREATE", "TABLE",
                       "INDEX",      "DROP",       "ALTER",       "ADD",     "COLUMN", "PRIMARY", "KEY",    "UNIQUE",
                       "CONSTRAINT", "REFERENCES", "DEFAULT",     "COLLATE", "ESCAPE", "WITH"});
        add(kwOperator, {"AND", "OR", "XOR", "MOD", "LIKE", "IN", "IS", "BETWEEN"});
        add(kwCondition, {"WHERE", "ON", "HAVING", "WHEN"});
        add(kwValue,
            {"SELECT", "VALUES", "ORDER", "GROUP", "BY", "LIMIT", "OFFSET", "THEN", "ELSE", "FROM", "JOIN", "SET"});
        return map;
    }();
    char16_t buffer[24];
    qsizetype length = 0;
    const uint8_t found = foldAscii(t.text, buffer, true, length)
                              ? classes.value(QString::fromRawData(reinterpret_cast<const QChar*>(buffer), length))
                              : classes.value(t.text.toUpper());
    t.keywordClasses = static_cast<int8_t>(found);
    return found;
}

bool isClauseKeyword(const Token& t) { return keywordClasses(t) & kwClause; }

bool isOperatorKeyword(const Token& t) { return keywordClasses(t) & kwOperator; }

bool isComparison(const Token& t)
{
    static const QSet<QString> ops = {"=", "<>", "<", ">", "<=", ">=", "!=", "=="};
    return t.kind == TokKind::Op && ops.contains(t.text);
}

bool isNameToken(const Token& t)
{
    return t.kind == TokKind::Word || t.kind == TokKind::Bracket || t.kind == TokKind::DQuoted;
}

// A name as SQLite reads it: [x y] becomes "x y". A double-quoted name stays
// as written: the dataset layer quotes names so, and SQLite still reads "x"
// as text where no column is named x, as Jet reads it.
QString nameSql(const Token& t)
{
    if (t.kind == TokKind::Bracket)
        return QuoteIdent(t.text);
    return t.text;
}

QString plainName(const Token& t)
{
    if (t.kind == TokKind::Bracket)
        return t.text;
    if (t.kind == TokKind::DQuoted || t.kind == TokKind::String)
        return t.text.mid(1, t.text.size() - 2).replace(t.text.left(1) + t.text.left(1), t.text.left(1));
    return t.text;
}

// Appends b to a; SQLite reads "--" as the start of a comment, Jet has none.
void appendJoined(QString& a, const QString& b)
{
    if (a.endsWith(u'-') && b.startsWith(u'-'))
        a += u' ';
    a += b;
}

// The combining functions take the left side by value and extend its text in
// place: a chain of n operators costs time in proportion to its length.
Expr binary(Expr l, const Token& op, const Expr& r, VType type, const QString& opText)
{
    l.body += op.ws;
    l.body += opText;
    appendJoined(l.body, r.text());
    return combined(std::move(l), type, true);
}

Expr call(Expr l, const QString& function, const Expr& r, VType type)
{
    l.body.prepend(function + u'(');
    l.body += u',';
    l.body += r.text();
    l.body += u')';
    return combined(std::move(l), type, false);
}

// Jet's "+" adds numbers and joins text; what it does depends on the values.
Expr plus(Expr l, const Token& op, const Expr& r)
{
    if (l.type == VType::Text && r.type == VType::Text) {
        if (l.compound)
            l.parenthesise();
        l.body += op.ws + QStringLiteral("||") + r.ws + r.operand();
        return combined(std::move(l), VType::Text, true);
    }
    const bool numeric =
        (l.type == VType::Number && r.type != VType::Text) || (r.type == VType::Number && l.type != VType::Text);
    if (numeric)
        return binary(std::move(l), op, r, VType::Number, op.text);
    return call(std::move(l), QStringLiteral("jet_add"), r, VType::Unknown);
}

Expr logical(Expr l, const Token& op, const Expr& r)
{
    Expr e = binary(std::move(l), op, r, VType::Number, op.text);
    e.truth = true;
    return e;
}

Expr concat(Expr l, const Token&, const Expr& r)
{
    return call(std::move(l), QStringLiteral("jet_concat"), r, VType::Text);
}

Expr additive(Expr l, const Token& op, const Expr& r)
{
    return op.text == u"+" ? plus(std::move(l), op, r) : binary(std::move(l), op, r, VType::Number, op.text);
}

Expr modulo(Expr l, const Token& op, const Expr& r)
{
    if (l.compound)
        l.parenthesise();
    l.body += op.ws + u'%';
    appendJoined(l.body, r.ws + r.operand());
    l.parenthesise();
    return combined(std::move(l), VType::Number, false);
}

Expr intDivision(Expr l, const Token&, const Expr& r)
{
    return call(std::move(l), QStringLiteral("jet_idiv"), r, VType::Number);
}

Expr multiplicative(Expr l, const Token& op, const Expr& r)
{
    if (op.text == u"*")
        return binary(std::move(l), op, r, VType::Number, op.text);
    // Jet divides as floating point, also two whole numbers.
    l.body.prepend(QStringLiteral("(CAST("));
    l.body += QStringLiteral(" AS REAL)") + op.ws + u'/' + (r.compound ? r.ws + u'(' + r.body + u')' : r.text()) + u')';
    return combined(std::move(l), VType::Number, false);
}

struct BinaryLevel {
    bool (*matches)(const Token&);
    Expr (*combine)(Expr, const Token&, const Expr&);
};

// Jet's binary operators, loosest first; Not and the comparisons sit between
// And and "&", the unary signs below "*" and "/".
const BinaryLevel kBinaryLevels[] = {
    {[](const Token& t) { return t.isWord("OR"); }, logical},
    {[](const Token& t) { return t.isWord("AND"); }, logical},
    {[](const Token& t) { return t.isOp("&"); }, concat},
    {[](const Token& t) { return t.isOp("+") || t.isOp("-"); }, additive},
    {[](const Token& t) { return t.isWord("MOD"); }, modulo},
    {[](const Token& t) { return t.isOp("\\"); }, intDivision},
    {[](const Token& t) { return t.isOp("*") || t.isOp("/"); }, multiplicative},
};
constexpr int kAndLevel = 1;
constexpr int kConcatLevel = 2;
constexpr int kLastLevel = static_cast<int>(std::size(kBinaryLevels)) - 1;

// Parentheses, calls, signs, Not and Case nest at most this deep: the parser
// recurses once per level. SQLite's own parser refuses less deep nesting.
constexpr int kMaxNesting = 100;

class Parser {
public:
    explicit Parser(std::vector<Token> tokens, int depth = 0) : t_(std::move(tokens)), depth_(depth) {}

    QString statement();
    // One operand (a DEFAULT value) and the number of tokens it took.
    Expr operand(size_t& used)
    {
        Expr e = parseUnary();
        used = p_;
        return e;
    }

private:
    // A run of clauses, expressions and punctuation, up to a stop.
    struct Seq {
        QString text;
        VType type = VType::Unknown;  // type of its only expression
        bool truth = false;           // its only expression is a truth
        int exprs = 0;
        int others = 0;
        bool namesCaptured = false;
        QStringList names;  // output names of its first select list
    };
    enum class Stop { None, Paren, End };
    // Where an expression stands: a value (select list, SET, ORDER BY, an
    // argument), a condition (WHERE, ON, HAVING, WHEN, the first argument of
    // IIf) or, before the first clause, neither.
    enum class Ctx { Raw, Value, Condition };

    // One level of nesting for the lifetime of the guard.
    struct Nesting {
        explicit Nesting(Parser& p) : parser(p)
        {
            if (++parser.depth_ > kMaxNesting)
                throw EDatabaseError(QStringLiteral("Die SQL-Anweisung ist zu tief geschachtelt (höchstens %1 Ebenen).")
                                         .arg(kMaxNesting));
        }
        ~Nesting() { --parser.depth_; }
        Parser& parser;
    };
    // The context of a nested part; the outer one comes back at its end.
    struct Scope {
        Scope(Parser& p, Ctx ctx) : parser(p), outer(p.ctx_), outerAssign(p.assign_)
        {
            p.ctx_ = ctx;
            p.assign_ = false;
        }
        ~Scope()
        {
            parser.ctx_ = outer;
            parser.assign_ = outerAssign;
        }
        Parser& parser;
        Ctx outer;
        bool outerAssign;
    };

    std::vector<Token> t_;
    size_t p_ = 0;
    int depth_ = 0;
    Ctx ctx_ = Ctx::Raw;
    bool assign_ = false;  // in SET: "column = value" is an assignment

    const Token& cur() const { return t_[p_]; }
    const Token& peek(size_t k = 1) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    bool atEnd() const { return cur().kind == TokKind::End; }
    Token take()
    {
        Token t = t_[p_];
        if (!atEnd())
            ++p_;
        return t;
    }
    QString takeText()
    {
        const Token t = take();
        return t.ws + t.text;
    }

    bool startsOperand(size_t k = 0) const;
    Seq sequence(Stop stop, bool iifArguments = false);
    void enterClause(const Token& keyword);
    std::optional<Expr> assignment();
    QString selectModifiers(QString& limit);
    QString loneToken(const Token& t) const;

    Expr parseExpr() { return parseBinary(0); }
    Expr parseBinary(int level);
    Expr parseNot();
    Expr parseCmp();
    Expr parseUnary();
    Expr parsePrimary();
    Expr parseGroup(bool iifArguments = false);
    Expr parseFunction();
    Expr parseColumnRef();

    QString restOfStatement();
    std::optional<QString> insertStatement();
    std::optional<QString> deleteStatement();
    std::optional<QString> createTable();
    std::optional<QString> createIndex();
    std::optional<QString> alterTable();
    std::optional<QString> dropIndex();
    std::optional<QString> tableName(QString& plain);
    std::optional<QString> tableAfterKeywords(QString& plain);
    std::optional<std::vector<std::vector<Token>>> commaItems(bool toClosingParen);
};

// Whether the token k places ahead can begin an operand.
bool Parser::startsOperand(size_t k) const
{
    const Token& t = peek(k);
    switch (t.kind) {
    case TokKind::Number:
    case TokKind::String:
    case TokKind::DQuoted:
    case TokKind::Date:
    case TokKind::Param:
    case TokKind::Bracket: return true;
    case TokKind::Op: return t.text == u"(" || t.text == u"-" || t.text == u"+" || t.text == u"*";
    case TokKind::Word:
        if (t.isWord("NOT"))
            return true;
        if (isOperatorKeyword(t))
            return false;
        if (isClauseKeyword(t))
            return findFunction(t.text) && peek(k + 1).isOp("(");
        return true;
    default: return false;
    }
}

QString Parser::loneToken(const Token& t) const
{
    if (t.kind == TokKind::Bracket)
        return QuoteIdent(t.text);
    if (t.isWord("DISTINCTROW"))
        return QStringLiteral("DISTINCT");
    return t.text;
}

// DISTINCT, DISTINCTROW, ALL and TOP n after SELECT; TOP n becomes LIMIT n
// at the end of the select.
QString Parser::selectModifiers(QString& limit)
{
    QString out;
    while (true) {
        if (cur().isWord("DISTINCT") || cur().isWord("DISTINCTROW") || cur().isWord("ALL")) {
            const Token t = take();
            out += t.ws + loneToken(t);
        } else if (cur().isWord("TOP") && peek().kind == TokKind::Number && !peek(2).isWord("PERCENT")) {
            take();
            limit = take().text;
        } else {
            return out;
        }
    }
}

// A clause word decides how the expressions after it are read.
void Parser::enterClause(const Token& keyword)
{
    if (keywordClasses(keyword) & kwCondition)
        ctx_ = Ctx::Condition;
    else if (keywordClasses(keyword) & kwValue)
        ctx_ = Ctx::Value;
    else
        return;
    assign_ = keyword.isWord("SET");
}

// "column = value" of a SET clause; none (and nothing taken) when the
// cursor stands on something else.
std::optional<Expr> Parser::assignment()
{
    const size_t start = p_;
    Expr column = parseColumnRef();
    if (!cur().isOp("=")) {
        p_ = start;
        return std::nullopt;
    }
    const Token op = take();
    column.body += op.ws + op.text;
    appendJoined(column.body, asValue(parseExpr()).text());
    return combined(std::move(column), VType::Unknown, true);
}

Parser::Seq Parser::sequence(Stop stop, bool iifArguments)
{
    Seq s;
    QString limit;
    bool capturing = false;
    bool listed = false;  // a comma came since the last clause word
    auto flushLimit = [&] {
        if (!limit.isEmpty())
            s.text += QStringLiteral(" LIMIT ") + limit;
        limit.clear();
    };
    while (!atEnd()) {
        const Token& t = cur();
        if (stop == Stop::Paren && t.isOp(")"))
            break;
        if (stop == Stop::End && t.isWord("END"))
            break;
        if (t.isOp(";")) {
            flushLimit();
            s.text += takeText();
            ++s.others;
            ctx_ = Ctx::Raw;
            assign_ = false;
            continue;
        }
        if (t.isWord("SELECT")) {
            enterClause(t);
            listed = false;
            s.text += takeText();
            s.text += selectModifiers(limit);
            ++s.others;
            if (!s.namesCaptured) {
                capturing = true;
                s.names = QStringList{QString()};
            }
            continue;
        }
        if (capturing && isClauseKeyword(t) && !t.isWord("AS") && !startsOperand()) {
            capturing = false;
            s.namesCaptured = true;
        }
        if (t.isOp(",")) {
            s.text += takeText();
            ++s.others;
            if (capturing)
                s.names.append(QString());
            if (iifArguments)
                ctx_ = Ctx::Value;
            listed = true;
            continue;
        }
        if (t.isWord("AS") && (isNameToken(peek()) || peek().kind == TokKind::String)) {
            s.text += takeText();
            const Token alias = take();
            s.text += alias.ws + (alias.kind == TokKind::String ? QuoteIdent(plainName(alias)) : nameSql(alias));
            if (capturing)
                s.names.last() = plainName(alias);
            ++s.others;
            continue;
        }
        if (startsOperand()) {
            std::optional<Expr> set = assign_ && isNameToken(t) ? assignment() : std::nullopt;
            Expr e = set ? *set : parseExpr();
            // A list (IN (...), arguments) holds values wherever it stands.
            if (ctx_ == Ctx::Value || (!iifArguments && (listed || cur().isOp(","))))
                e = asValue(std::move(e));
            s.text += e.text();
            s.type = e.type;
            s.truth = e.truth;
            ++s.exprs;
            if (capturing)
                s.names.last() = e.name;
            continue;
        }
        const Token lone = take();
        enterClause(lone);
        if (isClauseKeyword(lone))
            listed = false;
        s.text += lone.ws + loneToken(lone);
        ++s.others;
    }
    flushLimit();
    if (capturing)
        s.namesCaptured = true;
    return s;
}

Expr Parser::parseBinary(int level)
{
    // Or and And combine truths as SQLite reads them; the other operators
    // compute with values.
    const bool logic = level <= kAndLevel;
    auto operand = [this, level] {
        return level == kAndLevel ? parseNot() : level == kLastLevel ? parseUnary() : parseBinary(level + 1);
    };
    Expr l = operand();
    while (kBinaryLevels[level].matches(cur()) && startsOperand(1)) {
        const Token op = take();
        Expr r = operand();
        if (!logic) {
            l = asValue(std::move(l));
            r = asValue(std::move(r));
        }
        l = kBinaryLevels[level].combine(std::move(l), op, r);
    }
    return l;
}

Expr Parser::parseNot()
{
    if (!cur().isWord("NOT") || !startsOperand(1))
        return parseCmp();
    const Nesting level(*this);
    const Token op = take();
    const Expr operand = parseNot();
    Expr e;
    e.ws = op.ws;
    e.body = op.text + operand.text();
    e.type = VType::Number;
    e.compound = true;
    e.truth = true;
    return e;
}

Expr Parser::parseCmp()
{
    Expr l = parseBinary(kConcatLevel);
    const auto value = [this] { return asValue(parseBinary(kConcatLevel)); };
    while (true) {
        QString opText;
        Token op;
        if (isComparison(cur()) || cur().isWord("LIKE")) {
            op = take();
            opText = op.text;
        } else if (cur().isWord("NOT") && (peek().isWord("LIKE") || peek().isWord("IN") || peek().isWord("BETWEEN"))) {
            op = take();
            const Token second = take();
            opText = op.text + second.ws + second.text;
            if (second.isWord("BETWEEN")) {
                op.text = QStringLiteral("BETWEEN");
                op.keywordClasses = -1;
            }
        } else if (cur().isWord("IS")) {
            op = take();
            opText = op.text;
            if (cur().isWord("NOT")) {
                const Token n = take();
                opText += n.ws + n.text;
            }
        } else if (cur().isWord("IN") || cur().isWord("BETWEEN")) {
            op = take();
            opText = op.text;
        } else {
            return l;
        }
        if (!startsOperand()) {
            l.body += op.ws + opText;
            return l;
        }
        Expr r = value();
        if (op.isWord("BETWEEN") && cur().isWord("AND")) {
            const Token andTok = take();
            r.body += andTok.ws + andTok.text + value().text();
        }
        l = binary(asValue(std::move(l)), op, r, VType::Number, opText);
        l.truth = true;
    }
}

Expr Parser::parseUnary()
{
    if ((cur().isOp("-") || cur().isOp("+")) && startsOperand(1)) {
        const Nesting level(*this);
        const Token op = take();
        const Expr operand = asValue(parseUnary());
        Expr e;
        e.ws = op.ws;
        e.body = op.text;
        appendJoined(e.body, operand.text());
        e.type = op.text == u"-" ? VType::Number : operand.type;
        e.compound = true;
        e.literal = operand.literal && operand.type == VType::Number && operand.ws.isEmpty();
        return e;
    }
    Expr e = parsePrimary();
    // SQLite's COLLATE binds to the operand before it.
    if (cur().isWord("COLLATE") && isNameToken(peek())) {
        e.body += takeText();
        e.body += takeText();
        e.literal = false;
    }
    return e;
}

Expr Parser::parsePrimary()
{
    const Token& t = cur();
    Expr e;
    e.ws = t.ws;
    switch (t.kind) {
    case TokKind::Number:
        e.body = take().text;
        e.type = VType::Number;
        e.literal = true;
        return e;
    case TokKind::String:
        e.body = take().text;
        e.type = VType::Text;
        e.literal = true;
        return e;
    case TokKind::Date: {
        const Token d = take();
        double value = 0;
        if (!ParseJetDateLiteral(QStringView(d.text).mid(1, d.text.size() - 2), value)) {
            e.body = d.text;
            return e;
        }
        e.body = SqlRealLiteral(value);
        e.type = VType::Number;
        e.literal = true;
        return e;
    }
    case TokKind::Param: e.body = take().text; return e;
    case TokKind::Op:
        if (t.isOp("("))
            return parseGroup();
        e.body = take().text;
        if (e.body == u"*")
            e.name = e.body;
        return e;
    case TokKind::Bracket:
    case TokKind::DQuoted: return parseColumnRef();
    case TokKind::Word: break;
    default: e.body = take().text; return e;
    }
    if (t.isWord("TRUE") || t.isWord("FALSE")) {
        e.body = take().isWord("TRUE") ? QStringLiteral("-1") : QStringLiteral("0");
        e.type = VType::Number;
        e.literal = true;
        return e;
    }
    if (t.isWord("NULL")) {
        e.body = take().text;
        e.literal = true;
        return e;
    }
    if (t.isWord("CASE")) {
        const Nesting level(*this);
        const Scope scope(*this, Ctx::Value);
        e.body = take().text;
        e.body += sequence(Stop::End).text;
        if (cur().isWord("END"))
            e.body += takeText();
        return e;
    }
    if (t.isWord("EXISTS")) {
        e.body = take().text;
        const Expr group = parseGroup();
        e.body += group.text();
        e.type = VType::Number;
        e.truth = true;
        return e;
    }
    if (peek().isOp("("))
        return parseFunction();
    return parseColumnRef();
}

Expr Parser::parseGroup(bool iifArguments)
{
    Expr e;
    e.ws = cur().ws;
    if (!cur().isOp("("))
        return e;
    const Nesting level(*this);
    const Scope scope(*this, ctx_);
    take();
    const Seq inner = sequence(Stop::Paren, iifArguments);
    e.body = u'(' + inner.text;
    if (cur().isOp(")"))
        e.body += takeText();
    if (inner.exprs == 1 && inner.others == 0) {
        e.type = inner.type;
        e.truth = inner.truth;
    }
    return e;
}

Expr Parser::parseFunction()
{
    const Token name = take();
    const FuncInfo* f = findFunction(name.text);
    const bool iif = f && f->sqlName == u"iif";
    // SQLite's hints to its planner wrap a condition and are one: the
    // condition stays as SQLite reads it, so an index still serves it.
    const bool hint = !f && (name.text.compare(u"likelihood", Qt::CaseInsensitive) == 0 ||
                             name.text.compare(u"likely", Qt::CaseInsensitive) == 0 ||
                             name.text.compare(u"unlikely", Qt::CaseInsensitive) == 0);
    const Scope scope(*this, iif || hint ? Ctx::Condition : Ctx::Value);
    Expr args = parseGroup(iif || hint);
    Expr e;
    e.ws = name.ws;
    e.body = (f ? f->sqlName : name.text) + args.text();
    e.type = f ? f->type : hint ? VType::Number : VType::Unknown;
    e.truth = hint;
    return e;
}

Expr Parser::parseColumnRef()
{
    Token part = take();
    Expr e;
    e.ws = part.ws;
    e.body = nameSql(part);
    e.name = plainName(part);
    while (cur().isOp(".") && (isNameToken(peek()) || peek().isOp("*"))) {
        e.body += takeText();
        part = take();
        e.body += part.ws + (part.kind == TokKind::Op ? part.text : nameSql(part));
        e.name = part.kind == TokKind::Op ? part.text : plainName(part);
    }
    return e;
}

QString Parser::restOfStatement() { return sequence(Stop::None).text; }

// CREATE TABLE name, ALTER TABLE name: the two words are dropped, they are
// written anew.
std::optional<QString> Parser::tableAfterKeywords(QString& plain)
{
    take();
    take();
    return tableName(plain);
}

std::optional<QString> Parser::tableName(QString& plain)
{
    if (!isNameToken(cur()))
        return std::nullopt;
    const Token t = take();
    plain = plainName(t);
    return t.ws + nameSql(t);
}

// INSERT INTO T SELECT ... without a column list: Jet matches the select's
// columns to the table by name, SQLite by position; the names are written out.
std::optional<QString> Parser::insertStatement()
{
    QString out = takeText();
    if (!cur().isWord("INTO"))
        return std::nullopt;
    out += takeText();
    QString plain;
    const auto table = tableName(plain);
    if (!table)
        return std::nullopt;
    out += *table;
    if (!cur().isWord("SELECT"))
        return out + restOfStatement();
    const Seq rest = sequence(Stop::None);
    const bool named = rest.namesCaptured && std::none_of(rest.names.begin(), rest.names.end(),
                                                          [](const QString& n) { return n.isEmpty() || n == u"*"; });
    if (named) {
        QStringList columns;
        for (const QString& n : rest.names)
            columns << QuoteIdent(n);
        out += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')';
    }
    return out + rest.text;
}

// Jet's DELETE * FROM T and DELETE T.* FROM T.
std::optional<QString> Parser::deleteStatement()
{
    QString out = takeText();
    if (cur().isOp("*")) {
        take();
    } else if (isNameToken(cur()) && peek().isOp(".") && peek(2).isOp("*")) {
        take();
        take();
        take();
    }
    return out + restOfStatement();
}

// The comma-separated items from the cursor to the end, or to the closing
// parenthesis (taken; none when it is missing) when the cursor stands after
// an opening one.
std::optional<std::vector<std::vector<Token>>> Parser::commaItems(bool toClosingParen)
{
    std::vector<std::vector<Token>> items(1);
    int depth = 0;
    while (!atEnd()) {
        const Token& t = cur();
        if (toClosingParen && t.isOp(")") && depth == 0) {
            take();
            return items;
        }
        if (t.isOp(",") && depth == 0) {
            take();
            items.emplace_back();
            continue;
        }
        depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        items.back().push_back(take());
    }
    if (toClosingParen)
        return std::nullopt;
    return items;
}

// ---------------------------------------------------------------- DDL

enum class ColKind { AutoInc, Bool, DateTime, Text, Memo, Plain };

struct JetType {
    ColKind kind = ColKind::Plain;
    QString decl;  // declared type for Plain columns
};

std::optional<JetType> jetType(const QString& word)
{
    static const QHash<QString, JetType> types = [] {
        QHash<QString, JetType> m;
        auto add = [&m](std::initializer_list<const char*> names, ColKind kind, const char* decl = "") {
            for (const char* n : names)
                m.insert(QString::fromLatin1(n), {kind, QString::fromLatin1(decl)});
        };
        add({"AUTOINCREMENT", "COUNTER", "IDENTITY"}, ColKind::AutoInc);
        add({"INTEGER", "INT", "LONG", "INTEGER4"}, ColKind::Plain, "INTEGER");
        add({"SMALLINT", "SHORT", "INTEGER2"}, ColKind::Plain, "SMALLINT");
        add({"BYTE", "TINYINT", "INTEGER1"}, ColKind::Plain, "BYTE");
        add({"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN"}, ColKind::Bool);
        add({"DOUBLE", "FLOAT", "FLOAT8", "IEEEDOUBLE", "REAL", "SINGLE", "FLOAT4", "IEEESINGLE", "NUMBER", "NUMERIC",
             "DECIMAL", "DEC", "CURRENCY", "MONEY"},
            ColKind::Plain, "DOUBLE");
        add({"DATETIME", "DATE", "TIME", "TIMESTAMP"}, ColKind::DateTime);
        add({"TEXT", "VARCHAR", "CHAR", "CHARACTER", "STRING", "ALPHANUMERIC", "NVARCHAR", "NCHAR"}, ColKind::Text);
        add({"MEMO", "LONGTEXT", "LONGCHAR", "NOTE", "NTEXT"}, ColKind::Memo);
        add({"IMAGE", "LONGBINARY", "GENERAL", "OLEOBJECT", "BINARY", "VARBINARY"}, ColKind::Plain, "BLOB");
        return m;
    }();
    auto it = types.constFind(word.toUpper());
    if (it == types.constEnd())
        return std::nullopt;
    return it.value();
}

// A piece of a statement translated on its own, as deep as the statement
// it stands in.
QString translateTokens(std::vector<Token> tokens, int depth)
{
    tokens.push_back(Token{});
    Parser p(std::move(tokens), depth);
    return p.statement();
}

// Triggers that give Boolean and date-time columns Jet's stored form whatever
// statement writes them.
QStringList columnTriggers(const QString& table, const QString& column, ColKind kind)
{
    if (kind != ColKind::Bool && kind != ColKind::DateTime)
        return {};
    const QString t = QuoteIdent(table), c = QuoteIdent(column);
    const QString value = QStringLiteral("NEW.") + c;
    QString when, set, suffix;
    if (kind == ColKind::Bool) {
        when = value + QStringLiteral(" IS NOT 0 AND ") + value + QStringLiteral(" IS NOT -1");
        set = QStringLiteral("CASE WHEN ") + value + QStringLiteral(" THEN -1 ELSE 0 END");
        suffix = QStringLiteral("_jetbool");
    } else {
        when = QStringLiteral("typeof(") + value + QStringLiteral(") = 'text'");
        set = QStringLiteral("jet_textdate(") + value + u')';
        suffix = QStringLiteral("_jetdate");
    }
    const QString action = QStringLiteral(" FOR EACH ROW WHEN ") + when + QStringLiteral(" BEGIN UPDATE ") + t +
                           QStringLiteral(" SET ") + c + QStringLiteral(" = ") + set +
                           QStringLiteral(" WHERE rowid = NEW.rowid; END");
    const QString base = table + u'_' + column + suffix;
    return {QStringLiteral("CREATE TRIGGER ") + QuoteIdent(base + QStringLiteral("_ins")) +
                QStringLiteral(" AFTER INSERT ON ") + t + action,
            QStringLiteral("CREATE TRIGGER ") + QuoteIdent(base + QStringLiteral("_upd")) +
                QStringLiteral(" AFTER UPDATE OF ") + c + QStringLiteral(" ON ") + t + action};
}

QStringList dropColumnTriggers(const QString& table, const QString& column)
{
    QStringList out;
    for (const char* suffix : {"_jetbool_ins", "_jetbool_upd", "_jetdate_ins", "_jetdate_upd"})
        out << QStringLiteral("DROP TRIGGER IF EXISTS ") +
                   QuoteIdent(table + u'_' + column + QString::fromLatin1(suffix));
    return out;
}

struct ColumnDef {
    QString sql;
    QString name;
    ColKind kind = ColKind::Plain;
    bool primaryKey = false;
};

// One column of CREATE TABLE or ALTER TABLE ... ADD: name, Jet type with
// its size, then NOT NULL, DEFAULT, PRIMARY KEY, UNIQUE, REFERENCES ...
std::optional<ColumnDef> columnDef(const std::vector<Token>& item, int depth)
{
    if (item.size() < 2 || !isNameToken(item[0]) || item[1].kind != TokKind::Word)
        return std::nullopt;
    const auto type = jetType(item[1].text);
    if (!type)
        return std::nullopt;
    ColumnDef def;
    def.name = plainName(item[0]);
    def.kind = type->kind;
    size_t k = 2;
    int size = 255;
    if (k < item.size() && item[k].isOp("(")) {
        bool ok = false;
        if (k + 1 < item.size())
            size = item[k + 1].text.toInt(&ok);
        if (!ok)
            return std::nullopt;
        while (k < item.size() && !item[k].isOp(")"))
            ++k;
        ++k;
    }
    bool notNull = false, unique = false;
    QString defaultValue, extra;
    while (k < item.size()) {
        const Token& t = item[k];
        const bool hasNext = k + 1 < item.size();
        if (t.isWord("NOT") && hasNext && item[k + 1].isWord("NULL")) {
            notNull = true;
            k += 2;
        } else if (t.isWord("NULL")) {
            ++k;
        } else if (t.isWord("PRIMARY") && hasNext && item[k + 1].isWord("KEY")) {
            def.primaryKey = true;
            k += 2;
        } else if (t.isWord("UNIQUE")) {
            unique = true;
            ++k;
        } else if ((t.isWord("CONSTRAINT") || t.isWord("WITH")) && hasNext) {
            k += 2;  // a constraint's name; Jet's WITH COMPRESSION
        } else if (t.isWord("DEFAULT") && hasNext) {
            std::vector<Token> rest(item.begin() + static_cast<std::ptrdiff_t>(k + 1), item.end());
            rest.push_back(Token{});
            Parser p(std::move(rest), depth);
            size_t used = 0;
            const Expr value = p.operand(used);
            // SQLite takes a literal as it is and other constants in parentheses.
            defaultValue = value.literal ? u' ' + value.body : QStringLiteral(" (") + value.body + u')';
            k += 1 + used;
        } else {
            extra =
                translateTokens(std::vector<Token>(item.begin() + static_cast<std::ptrdiff_t>(k), item.end()), depth);
            break;
        }
    }
    const QString name = item[0].kind == TokKind::Word ? item[0].text : QuoteIdent(def.name);
    QString sql = name + u' ';
    switch (def.kind) {
    case ColKind::AutoInc:
        def.primaryKey = true;
        def.sql = sql + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        return def;
    case ColKind::Bool:
        if (defaultValue.isEmpty() || defaultValue.compare(u" NULL", Qt::CaseInsensitive) == 0)
            defaultValue = QStringLiteral(" 0");
        def.sql = sql + QStringLiteral("BOOLEAN NOT NULL ON CONFLICT REPLACE DEFAULT") + defaultValue;
        return def;
    case ColKind::DateTime: sql += QStringLiteral("DATETIME"); break;
    case ColKind::Text: sql += QStringLiteral("VARCHAR(%1) COLLATE JETTEXT").arg(size); break;
    case ColKind::Memo: sql += QStringLiteral("MEMO TEXT COLLATE JETTEXT"); break;
    case ColKind::Plain: sql += type->decl; break;
    }
    if (notNull)
        sql += QStringLiteral(" NOT NULL");
    if (def.primaryKey)
        sql += QStringLiteral(" PRIMARY KEY");
    if (unique)
        sql += QStringLiteral(" UNIQUE");
    if (!defaultValue.isEmpty())
        sql += QStringLiteral(" DEFAULT") + defaultValue;
    if (def.kind == ColKind::Text)
        sql += QStringLiteral(" CONSTRAINT %1 CHECK(length(%2)<=%3)")
                   .arg(QuoteIdent(QStringLiteral("%1: höchstens %2 Zeichen").arg(def.name).arg(size)),
                        QuoteIdent(def.name))
                   .arg(size);
    def.sql = sql + extra;
    return def;
}

bool isTableConstraint(const std::vector<Token>& item)
{
    const Token& first = item[0];
    const Token& second = item.size() > 1 ? item[1] : first;
    return first.isWord("CONSTRAINT") || (first.isWord("PRIMARY") && second.isWord("KEY")) ||
           (first.isWord("FOREIGN") && second.isWord("KEY")) ||
           ((first.isWord("UNIQUE") || first.isWord("CHECK")) && second.isOp("("));
}

std::optional<QString> Parser::createTable()
{
    const Nesting level(*this);
    QString table;
    const auto tableSql = tableAfterKeywords(table);
    if (!tableSql)
        return std::nullopt;
    if (!cur().isOp("("))
        return std::nullopt;
    take();
    const auto items = commaItems(true);
    if (!items || !atEnd())
        return std::nullopt;
    std::vector<ColumnDef> columns;
    std::vector<std::vector<Token>> constraints;
    for (const auto& item : *items) {
        if (item.empty())
            return std::nullopt;
        if (isTableConstraint(item)) {
            constraints.push_back(item);
            continue;
        }
        auto def = columnDef(item, depth_);
        if (!def)
            return std::nullopt;
        columns.push_back(*def);
    }
    const bool hasAutoInc =
        std::any_of(columns.begin(), columns.end(), [](const ColumnDef& c) { return c.kind == ColKind::AutoInc; });
    QStringList defs, triggers;
    for (const ColumnDef& c : columns) {
        QString sql = c.sql;
        // SQLite allows one key; beside an auto-number another key stays unique.
        if (hasAutoInc && c.kind != ColKind::AutoInc && c.primaryKey)
            sql.replace(QStringLiteral(" PRIMARY KEY"), QStringLiteral(" UNIQUE"));
        defs << sql;
        triggers << columnTriggers(table, c.name, c.kind);
    }
    for (std::vector<Token> item : constraints) {
        QString sql = translateTokens(std::move(item), depth_).trimmed();
        if (hasAutoInc)
            sql.replace(
                QRegularExpression(QStringLiteral("\\bPRIMARY\\s+KEY\\b"), QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("UNIQUE"));
        defs << sql;
    }
    QStringList statements{QStringLiteral("CREATE TABLE") + *tableSql + QStringLiteral(" (") +
                           defs.join(QStringLiteral(", ")) + u')'};
    statements << triggers;
    return statements.join(QStringLiteral(";\n"));
}

// CREATE [UNIQUE] INDEX name ON table (columns) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
std::optional<QString> Parser::createIndex()
{
    QString out = takeText();
    bool unique = false;
    if (cur().isWord("UNIQUE")) {
        take();
        unique = true;
    }
    take();
    QString plain;
    const auto index = tableName(plain);
    if (!index || !cur().isWord("ON"))
        return std::nullopt;
    take();
    const auto table = tableName(plain);
    if (!table || !cur().isOp("("))
        return std::nullopt;
    const Expr columns = parseGroup();
    if (cur().isWord("WITH")) {
        while (!atEnd()) {
            if (cur().isWord("PRIMARY"))
                unique = true;
            take();
        }
    }
    if (!atEnd())
        return std::nullopt;
    out += unique ? QStringLiteral(" UNIQUE INDEX") : QStringLiteral(" INDEX");
    return out + *index + QStringLiteral(" ON") + *table + columns.text();
}

std::optional<QString> Parser::dropIndex()
{
    QString out = takeText();
    out += takeText();
    QString plain;
    const auto index = tableName(plain);
    if (!index)
        return std::nullopt;
    if (cur().isWord("ON")) {
        take();
        if (!tableName(plain))
            return std::nullopt;
    }
    return atEnd() ? std::optional<QString>(out + *index) : std::nullopt;
}

// ALTER TABLE T ADD [COLUMN] c type [, c2 type ...] and ALTER TABLE T DROP [COLUMN] c.
std::optional<QString> Parser::alterTable()
{
    const Nesting level(*this);
    QString table;
    const auto tableSql = tableAfterKeywords(table);
    if (!tableSql)
        return std::nullopt;
    const QString prefix = QStringLiteral("ALTER TABLE") + *tableSql;
    QStringList statements;
    if (cur().isWord("DROP")) {
        take();
        if (cur().isWord("COLUMN"))
            take();
        QString column;
        if (cur().isWord("CONSTRAINT"))
            return std::nullopt;
        const auto columnSql = tableName(column);
        if (!columnSql || !atEnd())
            return std::nullopt;
        statements << dropColumnTriggers(table, column) << prefix + QStringLiteral(" DROP COLUMN") + *columnSql;
        return statements.join(QStringLiteral(";\n"));
    }
    if (!cur().isWord("ADD"))
        return std::nullopt;
    take();
    if (cur().isWord("COLUMN"))
        take();
    if (cur().isWord("CONSTRAINT") || cur().isWord("PRIMARY") || cur().isWord("UNIQUE") || cur().isWord("FOREIGN"))
        return std::nullopt;
    const auto items = commaItems(false);
    for (const auto& item : *items) {
        const auto def = columnDef(item, depth_);
        if (!def)
            return std::nullopt;
        statements << prefix + QStringLiteral(" ADD COLUMN ") + def->sql;
        statements << columnTriggers(table, def->name, def->kind);
    }
    return statements.join(QStringLiteral(";\n"));
}

QString Parser::statement()
{
    std::optional<QString> special;
    if (cur().isWord("CREATE") && peek().isWord("TABLE"))
        special = createTable();
    else if (cur().isWord("CREATE") && (peek().isWord("INDEX") || (peek().isWord("UNIQUE") && peek(2).isWord("INDEX"))))
        special = createIndex();
    else if (cur().isWord("ALTER") && peek().isWord("TABLE"))
        special = alterTable();
    else if (cur().isWord("DROP") && peek().isWord("INDEX"))
        special = dropIndex();
    else if (cur().isWord("INSERT"))
        special = insertStatement();
    else if (cur().isWord("DELETE"))
        special = deleteStatement();
    if (special)
        return *special + t_.back().ws;
    p_ = 0;
    return restOfStatement() + t_.back().ws;
}

// A statement's translation as pieces between the places its numbers go:
// number order[i] follows pieces[i].
struct Shape {
    bool valid = false;
    QStringList pieces;
    std::vector<int> order;
};

constexpr char16_t kFirstMark = 0xE000;  // private-use characters stand in for the numbers
constexpr qsizetype kMaxMarks = 4096;

// Where a number stands in the statement's text.
struct NumberAt {
    qsizetype start;
    qsizetype len;
};

QString assemble(const Shape& shape, const QString& jetSql, const std::vector<NumberAt>& numbers)
{
    qsizetype size = 0;
    for (const QString& piece : shape.pieces)
        size += piece.size();
    for (const NumberAt& number : numbers)
        size += number.len;
    QString sql;
    sql.reserve(size);
    sql += shape.pieces.first();
    for (size_t i = 0; i < shape.order.size(); ++i) {
        const NumberAt& number = numbers[static_cast<size_t>(shape.order[i])];
        sql += QStringView(jetSql).mid(number.start, number.len);
        sql += shape.pieces[static_cast<qsizetype>(i + 1)];
    }
    return sql;
}

// The program writes numbers into many of its statements, and the
// translation passes a number through as it stands: a statement is
// translated once per shape (its text with the numbers left out) and the
// numbers put into their places. Whether that holds for a shape is tried on
// its first statement, by translating it both ways; a shape where it does
// not (a size in DDL, say) is translated in full every time. The shape is
// found by lexing alone; tokens are made only for a shape not seen before.
QString translate(const QString& jetSql)
{
    std::vector<NumberAt> numbers;
    for (qsizetype i = 0, endsName = 0;;) {
        const Lexeme l = NextLexeme(jetSql, i, endsName != 0);
        if (l.kind == TokKind::End)
            break;
        if (l.kind == TokKind::Number)
            numbers.push_back({l.start, l.len});
        endsName = EndsName(jetSql, l);
        i = l.start + l.len;
    }
    const bool marked = std::any_of(jetSql.begin(), jetSql.end(), [](QChar c) {
        return c.unicode() >= kFirstMark && c.unicode() < kFirstMark + kMaxMarks;
    });
    if (numbers.empty() || static_cast<qsizetype>(numbers.size()) > kMaxMarks || marked)
        return Parser(Tokenize(jetSql)).statement();

    QString key;
    key.reserve(jetSql.size());
    qsizetype from = 0;
    for (size_t n = 0; n < numbers.size(); ++n) {
        key += QStringView(jetSql).mid(from, numbers[n].start - from);
        key += QChar(static_cast<char16_t>(kFirstMark + n));
        from = numbers[n].start + numbers[n].len;
    }
    key += QStringView(jetSql).mid(from);
    static QHash<QString, Shape> shapes;
    if (const auto it = shapes.constFind(key); it != shapes.constEnd()) {
        if (it->valid)
            return assemble(*it, jetSql, numbers);
        return Parser(Tokenize(jetSql)).statement();
    }

    std::vector<Token> tokens = Tokenize(jetSql);
    std::vector<Token> withMarks = tokens;
    for (size_t i = 0, n = 0; i < withMarks.size(); ++i)
        if (withMarks[i].kind == TokKind::Number)
            withMarks[i].text = QChar(static_cast<char16_t>(kFirstMark + n++));
    const QString sql = Parser(std::move(tokens)).statement();
    Shape shape;
    try {
        const QString general = Parser(std::move(withMarks)).statement();
        QString piece;
        for (const QChar c : general) {
            const char16_t u = c.unicode();
            if (u >= kFirstMark && u < kFirstMark + static_cast<qsizetype>(numbers.size())) {
                shape.pieces << piece;
                piece.clear();
                shape.order.push_back(u - kFirstMark);
            } else {
                piece += c;
            }
        }
        shape.pieces << piece;
        shape.valid = assemble(shape, jetSql, numbers) == sql;
    } catch (const std::exception&) {
        shape.valid = false;
    }
    if (!shape.valid)
        shape = Shape();
    if (shapes.size() >= 4096)
        shapes.clear();
    shapes.insert(key, shape);
    return sql;
}

}  // namespace

QString TranslateJetSql(const QString& jetSql)
{
    // Statements carry their identifiers as text, so the cache is bounded.
    // Room for all is made at once: a program that writes its values into
    // its statements fills the cache again and again.
    static QHash<QString, QString> cache;
    constexpr qsizetype kMaxCached = 4096;
    auto it = cache.constFind(jetSql);
    if (it != cache.constEnd())
        return it.value();
    if (cache.size() >= kMaxCached)
        cache.clear();
    if (cache.capacity() < kMaxCached)
        cache.reserve(kMaxCached);
    const QString sql = translate(jetSql);
    cache.insert(jetSql, sql);
    return sql;
}

QStringList JetColumnTriggers(const QString& table, const QString& column, bool boolean)
{
    return columnTriggers(table, column, boolean ? ColKind::Bool : ColKind::DateTime);
}

void RegisterJetExtensions(sqlite3* db)
{
    RegisterJetFunctions(db);
    RegisterJetCollation(db);
}
