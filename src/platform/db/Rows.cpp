/*
 * Describes and loads the rows of an opened statement. loadRows binds the named parameters and the
 * master values, then takes the first step. It may return false to ask for a new plan when the
 * schema changed. Otherwise describeColumns names and types each column, reusing a per-connection
 * description cached by SQL text and schema version, and every row is copied into the row store.
 * Types come from the declared column type, and for undeclared or unknown columns from the values
 * read. Repeated column names are first qualified with their table's alias from the FROM clause,
 * then numbered.
 */
#include "platform/db/DbPrivate.h"

#include <QSet>
#include <limits>

using qmdb::Cell;
using qmdb::ColumnInfo;

namespace {

// A null pointer gives a null QString.
QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The field type a declared column type stands for (Jet's type names and the
// names the translator emits).
TFieldType typeFromDecl(const QString& decl, int& size)
{
    // Every path sets size; only wide-string types end with a nonzero one.
    size = 0;
    QString base = decl.trimmed().toUpper();
    if (base.isEmpty())
        return ftUnknown;
    if (const int paren = base.indexOf(u'('); paren >= 0) {
        // "VARCHAR(50)" gives size 50 and base "VARCHAR"; "DECIMAL(10,2)" takes only the first
        // number.
        size = base.mid(paren + 1, base.indexOf(u')', paren) - paren - 1).section(u',', 0, 0).trimmed().toInt();
        base = base.left(paren).trimmed();
    }
    static const std::pair<const char*, TFieldType> names[] = {
        {"INTEGER", ftInteger},      {"INT", ftInteger},        {"LONG", ftInteger},
        {"MEDIUMINT", ftInteger},    {"COUNTER", ftAutoInc},    {"AUTOINCREMENT", ftAutoInc},
        {"SMALLINT", ftSmallint},    {"SHORT", ftSmallint},     {"BYTE", ftByte},
        {"TINYINT", ftByte},         {"WORD", ftWord},          {"BIGINT", ftLargeint},
        {"BOOLEAN", ftBoolean},      {"BIT", ftBoolean},        {"YESNO", ftBoolean},
        {"LOGICAL", ftBoolean},      {"DOUBLE", ftFloat},       {"DOUBLE PRECISION", ftFloat},
        {"REAL", ftFloat},           {"FLOAT", ftFloat},        {"SINGLE", ftFloat},
        {"CURRENCY", ftFloat},       {"MONEY", ftFloat},        {"NUMERIC", ftFloat},
        {"DECIMAL", ftFloat},        {"DATETIME", ftDateTime},  {"DATE", ftDateTime},
        {"TIME", ftDateTime},        {"TIMESTAMP", ftDateTime}, {"VARCHAR", ftWideString},
        {"NVARCHAR", ftWideString},  {"CHAR", ftWideString},    {"NCHAR", ftWideString},
        {"CHARACTER", ftWideString}, {"STRING", ftWideString},  {"MEMO", ftMemo},
        {"LONGTEXT", ftMemo},        {"NOTE", ftMemo},          {"CLOB", ftMemo},
        {"LONGCHAR", ftMemo},        {"BLOB", ftBlob},          {"IMAGE", ftBlob},
        {"LONGBINARY", ftBlob},      {"OLEOBJECT", ftBlob},     {"BINARY", ftBlob},
        {"VARBINARY", ftBlob},       {"GENERAL", ftBlob},
    };
    // Only exact names match. "VARCHAR" without a size gets 255, and every non-string type drops
    // its size.
    for (const auto& [name, type] : names)
        if (base == QLatin1String(name)) {
            if (type == ftWideString && size <= 0)
                size = 255;
            if (type != ftWideString)
                size = 0;
            return type;
        }
    // TEXT is not in the table above: "TEXT(50)" is a 50-character wide string, while plain "TEXT"
    // is a memo.
    if (base == u"TEXT")
        return size > 0 ? ftWideString : (size = 0, ftMemo);
    size = 0;
    // SQLite's affinity rules for anything else.
    if (base.contains(u"INT"))
        return ftInteger;
    if (base.contains(u"CHAR") || base.contains(u"CLOB") || base.contains(u"TEXT"))
        return ftMemo;
    if (base.contains(u"BLOB"))
        return ftBlob;
    if (base.contains(u"REAL") || base.contains(u"FLOA") || base.contains(u"DOUB"))
        return ftFloat;
    // No rule matched; loadRows later types such a column from its values.
    return ftUnknown;
}

// The type of an expression column, from the values it holds.
TFieldType typeFromValues(const qmdb::RowStore& store, int column)
{
    // Any blob makes the column a blob, else any text a wide string, else any real a float.
    // Integers outside 32 bits give a large int; all NULLs or no rows give an integer.
    bool real = false, text = false, blob = false, large = false;
    for (int r = 0, n = store.rowCount(); r < n; ++r) {
        const Cell& c = store.row(r)[column];
        switch (c.kind) {
        case Cell::Int:
            large = large || c.i < std::numeric_limits<int32_t>::min() || c.i > std::numeric_limits<int32_t>::max();
            break;
        case Cell::Real: real = true; break;
        case Cell::Text: text = true; break;
        case Cell::Blob: blob = true; break;
        case Cell::Null: break;
        }
    }
    if (blob)
        return ftBlob;
    if (text)
        return ftWideString;
    if (real)
        return ftFloat;
    return large ? ftLargeint : ftInteger;
}

// Jet names a column the result repeats by the alias of its table ("s.KID");
// the aliases come from the FROM clause at the statement's top level.
QHash<QString, QString> fromAliases(const QString& sql)
{
    // text is empty for string literals; depth is the parenthesis nesting at the token.
    struct Tok {
        QString text;
        bool ident;
        int depth;
    };
    std::vector<Tok> toks;
    int depth = 0;
    for (int i = 0, n = sql.size(); i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            int j = i + 1;
            // A quote followed by another quote is skipped as a pair, so 'it''s' is one literal; i
            // then passes the closing quote.
            while (j < n && !(sql[j] == u'\'' && (j + 1 >= n || sql[j + 1] != u'\'')))
                j += sql[j] == u'\'' ? 2 : 1;
            toks.push_back({QString(), false, depth});
            i = j + 1;
        } else if (c == u'[' || c == u'"' || c == u'`') {
            const QChar close = c == u'[' ? u']' : c;
            // An unclosed bracketed, quoted or backquoted name runs to the end of the text.
            const int j = sql.indexOf(close, i + 1);
            const int end = j < 0 ? n : j;
            toks.push_back({sql.mid(i + 1, end - i - 1), true, depth});
            i = end + 1;
        } else if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
                ++j;
            toks.push_back({sql.mid(i, j - i), true, depth});
            i = j;
        } else {
            // "(" is recorded after depth rises and ")" before it falls, so both carry depth 1 or
            // more and are ignored at the top level.
            if (c == u'(')
                ++depth;
            toks.push_back({QString(c), false, depth});
            if (c == u')')
                --depth;
            ++i;
        }
    }
    const auto isWord = [](const Tok& t, std::initializer_list<const char*> words) {
        if (!t.ident)
            return false;
        for (const char* w : words)
            if (t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QHash<QString, QString> aliases;
    QSet<QString> ambiguous;
    size_t i = 0;
    // Finds the first top-level FROM; without one, i passes the end and no aliases are read.
    while (i < toks.size() && !(toks[i].depth == 0 && isWord(toks[i], {"FROM"})))
        ++i;
    bool itemStart = true;
    for (++i; i < toks.size(); ++i) {
        const Tok& t = toks[i];
        if (t.depth != 0)
            continue;
        // A clause keyword at the top level ends the FROM list.
        if (isWord(t, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "LIMIT", "WINDOW", "EXCEPT", "INTERSECT"}))
            break;
        // After a comma or JOIN, the next identifier names a table.
        if (t.text == u"," || isWord(t, {"JOIN"})) {
            itemStart = true;
            continue;
        }
        // Only the first identifier of an item names its table. Join modifiers are skipped, and so
        // are identifiers of ON conditions, since itemStart is false there.
        if (!itemStart || !t.ident || isWord(t, {"INNER", "LEFT", "RIGHT", "OUTER", "CROSS", "NATURAL", "FULL"}))
            continue;
        itemStart = false;
        QString table = t.text;
        size_t j = i + 1;
        // "schema.table" takes the part after the point as the table.
        if (j + 1 < toks.size() && toks[j].text == u"." && toks[j + 1].ident) {
            table = toks[j + 1].text;
            j += 2;
        }
        if (j < toks.size() && isWord(toks[j], {"AS"}))
            ++j;
        // After an optional AS, the next top-level identifier is the alias unless it is a keyword.
        // "FROM s JOIN t ON" therefore gives s no alias.
        if (j < toks.size() && toks[j].ident && toks[j].depth == 0 &&
            !isWord(toks[j], {"ON", "USING", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "LIMIT", "JOIN", "INNER",
                              "LEFT", "RIGHT", "CROSS", "NATURAL", "FULL"})) {
            // Keys are lower-cased table names. "FROM Pupil s, Pupil t" maps one key to both s and
            // t, so the key is ambiguous and dropped, and those columns keep the table name.
            const QString key = table.toLower();
            if (aliases.contains(key) && aliases.value(key) != toks[j].text)
                ambiguous.insert(key);
            aliases.insert(key, toks[j].text);
        }
    }
    for (const QString& key : ambiguous)
        aliases.remove(key);
    return aliases;
}

void qualifyRepeatedNames(std::vector<ColumnInfo>& columns, const QString& sql)
{
    // Counts visible names without case. Only names seen twice or more that have a source table
    // are qualified.
    QHash<QString, int> count;
    for (const ColumnInfo& c : columns)
        if (!c.hidden)
            ++count[c.name.toLower()];
    QHash<QString, QString> aliases;
    bool aliasesRead = false;
    for (ColumnInfo& c : columns) {
        if (c.hidden || count.value(c.name.toLower()) < 2 || c.table.isEmpty())
            continue;
        // The FROM clause is parsed only once a name needs qualifying.
        if (!aliasesRead) {
            aliases = fromAliases(sql);
            aliasesRead = true;
        }
        // Two "KID" columns from tables aliased s and k become "s.KID" and "k.KID"; with no known
        // alias the table name is used.
        c.name = aliases.value(c.table.toLower(), c.table) + u'.' + c.name;
    }
    // Whatever still repeats (expressions, a table joined to itself) is numbered.
    QHash<QString, int> seen;
    for (ColumnInfo& c : columns) {
        if (c.hidden)
            continue;
        // The first occurrence keeps its name and later ones are numbered: "x", "x", "x" become
        // "x", "x_1", "x_2".
        const int n = seen[c.name.toLower()]++;
        if (n > 0)
            c.name += u'_' + QString::number(n);
    }
}

}  // namespace

void TDataSet::describeColumns(sqlite3_stmt* stmt, const OpenPlan& plan)
{
    TADOConnection::Impl& conn = connection_->impl();
    const int n = sqlite3_column_count(stmt);
    // There are two caches, chosen by whether the plan appends a rowid column.
    auto& cache = conn.descriptions[plan.rowidLast ? 1 : 0];
    std::shared_ptr<const qmdb::Description> description;
    // A cached description is reused only when the SQL text is the same, the schema version is
    // known (non-negative) and equals the one it was made under, and the column count matches.
    if (const auto it = cache.constFind(plan.sql); it != cache.constEnd() && conn.schemaVersion >= 0 &&
                                                   (*it)->schemaVersion == conn.schemaVersion &&
                                                   static_cast<int>((*it)->columns.size()) == n)
        description = *it;
    if (!description) {
        auto made = std::make_shared<qmdb::Description>();
        made->schemaVersion = conn.schemaVersion;
        // Each new description gets a fresh serial, which tells the dataset below whether its
        // cached write statements still fit.
        made->serial = ++conn.descriptionSerial;
        std::vector<ColumnInfo>& columns = made->columns;
        columns.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            ColumnInfo& c = columns[static_cast<size_t>(i)];
            c.name = utf8(sqlite3_column_name(stmt, i));
            c.table = utf8(sqlite3_column_table_name(stmt, i));
            c.origin = utf8(sqlite3_column_origin_name(stmt, i));
            // With rowidLast, the last column is the rowid: it is hidden, a large int, and its
            // index is kept for finding rows again when writing.
            if (plan.rowidLast && i == n - 1) {
                c.hidden = true;
                c.origin = QStringLiteral("rowid");
                c.type = ftLargeint;
                made->rowidColumn = i;
                continue;
            }
            c.type = typeFromDecl(utf8(sqlite3_column_decltype(stmt, i)), c.size);
            // A column that reads its table's rowid alias is typed as an auto-number, whatever its
            // declared type.
            if (!c.table.isEmpty())
                if (const qmdb::TableInfo* t = conn.table(c.table);
                    t && !t->rowidAlias.isEmpty() && t->rowidAlias.compare(c.origin, Qt::CaseInsensitive) == 0)
                    c.type = ftAutoInc;
        }
        qualifyRepeatedNames(columns, plan.sql);
        // Texts with their values written in are many; the cache starts over
        // rather than grow without end.
        if (cache.size() >= 512)
            cache.clear();
        cache.insert(plan.sql, made);
        description = std::move(made);
    }
    d->rowidColumn = description->rowidColumn;
    // A different description invalidates the write statements and insert shapes built for the old
    // column layout, so they are dropped.
    if (description->serial != d->columns.serial()) {
        d->writeSql.clear();
        d->insertShapes.clear();
    }
    // The dataset keeps its own copy of the types, so loadRows can resolve ftUnknown from values
    // without touching the shared cached description.
    d->types.resize(description->columns.size());
    for (size_t i = 0; i < d->types.size(); ++i)
        d->types[i] = description->columns[i].type;
    d->columns.description = std::move(description);
}

bool TDataSet::loadRows(const OpenPlan& plan, bool replanOnChange)
{
    qmdb::Statement st(*connection_, plan.sql);
    sqlite3_stmt* stmt = st.get();
    // Named parameters are bound first, then master values as ":m1", ":m2" and so on. A value
    // whose name the statement does not use is skipped.
    if (plan.parameters)
        plan.parameters->bind(stmt);
    for (size_t i = 0; i < plan.values.size(); ++i) {
        const QByteArray name = ":m" + QByteArray::number(static_cast<int>(i + 1));
        if (const int index = sqlite3_bind_parameter_index(stmt, name.constData()); index > 0)
            st.bind(index, plan.values[i]);
    }
    // A statement without result columns is refused rather than loaded.
    if (sqlite3_column_count(stmt) == 0)
        fail(QStringLiteral("Die Anweisung liefert keine Datenmenge:\r\n%1").arg(plan.sql));
    // The columns are read after the first step: a statement prepared before
    // a change of the schema is prepared again there. The step has read the
    // file, so it now tells whether the schema may have changed since the
    // plan was made; then the plan is made again.
    bool more = st.step();
    // Returns false only when the caller allows replanning; otherwise loading continues with this
    // statement.
    if (connection_->impl().fileChangedSinceCheck() && connection_->impl().checkSchema() && replanOnChange)
        return false;
    const int n = sqlite3_column_count(stmt);
    describeColumns(stmt, plan);
    d->dataColumns = n;
    qmdb::RowStore& store = d->store;
    // Computed fields follow the data columns, then a cell that tells
    // whether they were computed for the row.
    const int computed = static_cast<int>(d->computed.size());
    // With 5 data columns and 2 computed fields, a row is 8 cells wide and the mark sits at index
    // 7; with no computed fields it is 5 wide and the mark is -1.
    d->computedMark = computed > 0 ? n + computed : -1;
    store.reset(n + computed + (computed > 0 ? 1 : 0));
    for (; more; more = st.step()) {
        // Only the n data cells are read from the statement here.
        Cell* row = store.appendRow(n);
        for (int c = 0; c < n; ++c)
            qmdb::readColumn(store, stmt, c, row[c]);
    }
    // Columns still typed ftUnknown take the type their values suggest, once all rows are in.
    for (int c = 0; c < n; ++c)
        if (TFieldType& type = d->types[static_cast<size_t>(c)]; type == ftUnknown)
            type = typeFromValues(store, c);
    return true;
}
