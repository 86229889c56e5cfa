/*
 * Compiles a filter text into a tree of nodes once and then tests stored rows against it. Parser
 * reads one token ahead and descends by precedence: OR binds loosest, then AND, then NOT and
 * parentheses, then a single comparison. Field names go to the caller's resolver at parse time, so
 * each comparison node keeps a column index and class. Literals beside a field are converted to an
 * Operand once, which keeps per-row work in Node::eval down to cell reads. Every syntax fault
 * throws EDatabaseError from inside the parse, so no partly built tree is ever returned.
 */
#include "platform/db/FilterExpr.h"

#include "platform/db/ADODB.h"

#include <algorithm>
#include <vector>

namespace qmdb {

namespace {

enum class Tok { End, Name, Number, String, Op, LParen, RParen, And, Or, Not, True, False, Null };

struct Token {
    Tok kind = Tok::End;
    QString text;
    double number = 0;
};

enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge };

// Used when a value stands left of a field: "5 < Preis" is stored as "Preis > 5". Eq and Ne read
// the same both ways.
Cmp mirrored(Cmp c)
{
    switch (c) {
    case Cmp::Lt: return Cmp::Gt;
    case Cmp::Gt: return Cmp::Lt;
    case Cmp::Le: return Cmp::Ge;
    case Cmp::Ge: return Cmp::Le;
    default: return c;
    }
}

// order is the sign of left against right; Le with order -1 holds, Gt with order 0 does not.
bool holds(Cmp c, int order)
{
    switch (c) {
    case Cmp::Eq: return order == 0;
    case Cmp::Ne: return order != 0;
    case Cmp::Lt: return order < 0;
    case Cmp::Gt: return order > 0;
    case Cmp::Le: return order <= 0;
    case Cmp::Ge: return order >= 0;
    }
    return false;
}

// A side of a comparison: a field or a value written in the text.
struct Side {
    bool isField = false;
    // Only read when isField is set; the column is whatever the resolver returned.
    FilterField field{-1, ValueClass::Number};
    QVariant literal;  // invalid for NULL
};

}  // namespace

struct FilterExpr::Node {
    enum Kind { And, Or, Not, Compare, Truth } kind;
    // And and Or hold a whole chain side by side, so a long chain costs no
    // depth; Not holds one.
    std::vector<std::unique_ptr<Node>> children;
    Cmp cmp = Cmp::Eq;
    Side a, b;
    // Filled at parse time so each row skips converting the literal; left unset when b is a field
    // or both sides are values.
    Operand operand;  // b converted for a's field, when b is a value

    // all_of stops at the first false child and any_of at the first true one, so later children of
    // a chain are not evaluated.
    bool eval(const RowStore& store, const Cell* row) const
    {
        switch (kind) {
        case And:
            return std::all_of(children.begin(), children.end(), [&](const auto& c) { return c->eval(store, row); });
        case Or:
            return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c->eval(store, row); });
        case Not: return !children.front()->eval(store, row);
        case Truth: {
            // Only a numeric, non-zero cell counts as true; a NULL or a text cell does not.
            const Cell& c = row[a.field.column];
            return c.isNumber() && c.number() != 0;
        }
        case Compare: return compare(store, row);
        }
        return false;
    }

    bool compare(const RowStore& store, const Cell* row) const
    {
        if (!a.isField) {  // two values written in the text
            // Both sides were written in the text, so the result is the same for every row; a NULL
            // literal (invalid QVariant) is unordered and yields false.
            const QPartialOrdering order = QVariant::compare(a.literal, b.literal);
            if (order == QPartialOrdering::Unordered)
                return false;
            return holds(cmp, order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0);
        }
        const Cell& cell = row[a.field.column];
        Operand op = operand;
        if (b.isField) {
            const Cell& other = row[b.field.column];
            if (other.isNull())
                return false;
            // The second field is read per row and converted to the class of the first, as text
            // through the store or as a number.
            op = operandFor(a.field.cls == ValueClass::Text ? QVariant(store.string(other)) : QVariant(other.number()),
                            a.field.cls);
        } else if (op.kind == Operand::Null) {
            // "Field = NULL" asks whether the field is empty.
            if (cmp == Cmp::Eq)
                return cell.isNull();
            if (cmp == Cmp::Ne)
                return !cell.isNull();
            // Ordering against NULL is never true, for example "Feld < NULL".
            return false;
        }
        // When compareValue reports the values as not comparable, every operator, Ne included,
        // yields false.
        bool comparable = false;
        const int order = compareValue(store, cell, a.field.cls, op, comparable);
        return comparable && holds(cmp, order);
    }
};

namespace {

// Parentheses and NOT nest at most this deep; the parser and the evaluation
// recurse once per level.
constexpr int kMaxDepth = 200;

// Recursive descent parser; tok_ holds the current token and the constructor reads the first one.
class Parser {
public:
    Parser(const QString& text, const FilterExpr::Resolver& resolve) : text_(text), resolve_(resolve) { advance(); }

    std::unique_ptr<FilterExpr::Node> parseAll()
    {
        // After a whole expression any leftover token is an error, so "A=1 B=2" fails at B.
        auto node = parseOr();
        if (tok_.kind != Tok::End)
            fail(QStringLiteral("unerwartetes '%1'").arg(tok_.text));
        return node;
    }

private:
    using NodePtr = std::unique_ptr<FilterExpr::Node>;

    [[noreturn]] void fail(const QString& why) const
    {
        // Only the first 200 characters of the trimmed text go into the message, then an ellipsis.
        constexpr qsizetype kShown = 200;
        QString shown = text_.trimmed();
        if (shown.size() > kShown)
            shown = shown.left(kShown) + QStringLiteral("…");
        throw EDatabaseError(QStringLiteral("Ungültiger Filter \"%1\": %2.").arg(shown, why));
    }

    // Counts one level of nesting for the lifetime of the guard.
    struct Nesting {
        explicit Nesting(Parser& p) : parser(p)
        {
            // More than kMaxDepth open levels throw; the throw abandons the whole parse.
            if (++parser.depth_ > kMaxDepth)
                parser.fail(QStringLiteral("zu tief geschachtelt (höchstens %1 Ebenen)").arg(kMaxDepth));
        }
        ~Nesting() { --parser.depth_; }
        Parser& parser;
    };

    void advance()
    {
        const int n = text_.size();
        while (i_ < n && text_[i_].isSpace())
            ++i_;
        // At the end of the input tok_ stays End with empty text.
        tok_ = Token{};
        if (i_ >= n)
            return;
        const QChar c = text_[i_];
        const int start = i_;
        if (c == u'(' || c == u')') {
            tok_.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            tok_.text = c;
            ++i_;
        } else if (c == u'\'' || c == u'"') {
            readString(c);
        } else if (c == u'[') {
            // Everything up to the next ']' is the name verbatim, so "[Nr Kunde]" names "Nr
            // Kunde"; brackets do not nest.
            const int close = text_.indexOf(u']', i_);
            if (close < 0)
                fail(QStringLiteral("']' fehlt"));
            tok_.kind = Tok::Name;
            tok_.text = text_.mid(i_ + 1, close - i_ - 1);
            i_ = close + 1;
        } else if (c.isDigit() || (c == u'-' && i_ + 1 < n && (text_[i_ + 1].isDigit() || text_[i_ + 1] == u'.')) ||
                   (c == u'.' && i_ + 1 < n && text_[i_ + 1].isDigit())) {
            ++i_;
            while (i_ < n && (text_[i_].isDigit() || text_[i_] == u'.'))
                ++i_;
            tok_.kind = Tok::Number;
            tok_.text = text_.mid(start, i_ - start);
            bool ok = false;
            tok_.number = tok_.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("'%1' ist keine Zahl").arg(tok_.text));
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            ++i_;
            // One of = < > ! optionally followed by '=', or "<>"; "!" and "==" come out as
            // operators here and parseOperator refuses them.
            if (i_ < n && (text_[i_] == u'=' || (c == u'<' && text_[i_] == u'>')))
                ++i_;
            tok_.kind = Tok::Op;
            tok_.text = text_.mid(start, i_ - start);
        } else if (c.isLetter() || c == u'_') {
            // Points belong to a name, so "T.Feld" is a single name passed to the resolver.
            while (i_ < n && (text_[i_].isLetterOrNumber() || text_[i_] == u'_' || text_[i_] == u'.'))
                ++i_;
            tok_.text = text_.mid(start, i_ - start);
            tok_.kind = keyword(tok_.text);
        } else {
            fail(QStringLiteral("unerwartetes '%1'").arg(c));
        }
    }

    void readString(QChar quote)
    {
        QString value;
        ++i_;
        for (;;) {
            if (i_ >= text_.size())
                fail(QStringLiteral("Anführungszeichen fehlt"));
            if (text_[i_] == quote) {
                // A doubled quote of the opening kind stands for one quote: 'O''Brien' reads as
                // O'Brien; the other quote kind is plain text.
                if (i_ + 1 < text_.size() && text_[i_ + 1] == quote) {
                    value += quote;
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            value += text_[i_++];
        }
        tok_.kind = Tok::String;
        tok_.text = value;
    }

    static Tok keyword(const QString& word)
    {
        static const std::pair<const char*, Tok> words[] = {
            {"AND", Tok::And},   {"OR", Tok::Or},       {"NOT", Tok::Not},
            {"TRUE", Tok::True}, {"FALSE", Tok::False}, {"NULL", Tok::Null},
        };
        for (const auto& [text, kind] : words)
            if (word.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
                return kind;
        return Tok::Name;
    }

    // first op second op third ...: one node for the whole chain.
    NodePtr chain(FilterExpr::Node::Kind kind, Tok op, NodePtr (Parser::*next)())
    {
        NodePtr first = (this->*next)();
        // A single operand comes back as it is, without a one-child wrapper.
        if (tok_.kind != op)
            return first;
        auto node = std::make_unique<FilterExpr::Node>();
        node->kind = kind;
        node->children.push_back(std::move(first));
        // "A=1 OR B=2 OR C=3" becomes one Or node with three children rather than nested pairs.
        while (tok_.kind == op) {
            advance();
            node->children.push_back((this->*next)());
        }
        return node;
    }

    NodePtr parseOr() { return chain(FilterExpr::Node::Or, Tok::Or, &Parser::parseAnd); }
    NodePtr parseAnd() { return chain(FilterExpr::Node::And, Tok::And, &Parser::parseNot); }

    NodePtr parseNot()
    {
        // Each NOT counts one level, so "NOT NOT x" uses two.
        if (tok_.kind == Tok::Not) {
            const Nesting level(*this);
            advance();
            auto node = std::make_unique<FilterExpr::Node>();
            node->kind = FilterExpr::Node::Not;
            node->children.push_back(parseNot());
            return node;
        }
        // Parentheses only group and add no node of their own.
        if (tok_.kind == Tok::LParen) {
            const Nesting level(*this);
            advance();
            NodePtr inner = parseOr();
            if (tok_.kind != Tok::RParen)
                fail(QStringLiteral("')' fehlt"));
            advance();
            return inner;
        }
        return parseComparison();
    }

    Side parseSide()
    {
        Side side;
        switch (tok_.kind) {
        case Tok::Name:
            side.isField = true;
            side.field = resolve_(tok_.text);
            break;
        case Tok::Number: side.literal = tok_.number; break;
        case Tok::String: side.literal = tok_.text; break;
        // TRUE is stored as -1 and FALSE as 0; NULL leaves the literal invalid.
        case Tok::True: side.literal = -1; break;
        case Tok::False: side.literal = 0; break;
        case Tok::Null: break;
        // fail never returns, so no case falls through to the next.
        case Tok::End: fail(QStringLiteral("Wert fehlt am Ende"));
        default: fail(QStringLiteral("unerwartetes '%1'").arg(tok_.text));
        }
        advance();
        return side;
    }

    Cmp parseOperator()
    {
        static const std::pair<const char*, Cmp> ops[] = {
            {"=", Cmp::Eq}, {"<>", Cmp::Ne}, {"!=", Cmp::Ne}, {"<", Cmp::Lt},
            {">", Cmp::Gt}, {"<=", Cmp::Le}, {">=", Cmp::Ge},
        };
        for (const auto& [text, cmp] : ops)
            if (tok_.text == QLatin1String(text)) {
                advance();
                return cmp;
            }
        fail(QStringLiteral("unbekannter Vergleich '%1'").arg(tok_.text));
    }

    // A field with no operator after it becomes a Truth test; a lone value is an error. After the
    // swap a field is always on the left when either side is one.
    NodePtr parseComparison()
    {
        auto node = std::make_unique<FilterExpr::Node>();
        node->a = parseSide();
        if (tok_.kind != Tok::Op) {
            if (!node->a.isField)
                fail(QStringLiteral("Vergleich fehlt"));
            node->kind = FilterExpr::Node::Truth;  // a bare Boolean field
            return node;
        }
        node->kind = FilterExpr::Node::Compare;
        node->cmp = parseOperator();
        node->b = parseSide();
        if (!node->a.isField && node->b.isField) {
            std::swap(node->a, node->b);
            node->cmp = mirrored(node->cmp);
        }
        if (node->a.isField && !node->b.isField)
            node->operand = operandFor(node->b.literal, node->a.field.cls);
        return node;
    }

    // Both references point at parse()'s arguments, so a Parser lives only within that call.
    const QString& text_;
    const FilterExpr::Resolver& resolve_;
    int i_ = 0;
    int depth_ = 0;
    Token tok_;
};

}  // namespace

FilterExpr::FilterExpr(std::unique_ptr<Node> root) : root_(std::move(root)) {}

FilterExpr::~FilterExpr() = default;

// The resolver is called once per field name here and its exceptions pass straight out.
std::unique_ptr<FilterExpr> FilterExpr::parse(const QString& text, const Resolver& resolve)
{
    Parser parser(text, resolve);
    return std::unique_ptr<FilterExpr>(new FilterExpr(parser.parseAll()));
}

// row is indexed by the columns the resolver gave when the filter was parsed.
bool FilterExpr::matches(const RowStore& store, const Cell* row) const { return root_->eval(store, row); }

}  // namespace qmdb
