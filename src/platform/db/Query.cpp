/*
 * Holds a statement's SQL as lines, the parameters named in it, and the query and command objects
 * that translate the Jet text and run it. Each edit to the lines marks the joined text stale and
 * calls the change callback; a query uses that callback to close itself and read its parameter
 * names again. Parameters that keep their name across such a change keep their value. planOpen
 * copies master fields into parameters of the same name before translating. At binding time,
 * SQLite's named parameters are matched to those objects by name, ignoring case.
 */
#include "platform/db/DbPrivate.h"
#include "platform/db/JetSql.h"

// ---------------------------------------------------------------- TSQLStrings

QString TSQLStrings::Strings(int index) const
{
    // Valid indexes run from 0 to count-1, so index 3 on a three-line statement throws; the
    // editing methods below call this only for the check.
    if (index < 0 || index >= lines_.size())
        throw EDatabaseError(QStringLiteral("Die SQL-Zeile %1 gibt es nicht (die Anweisung hat %2 Zeilen).")
                                 .arg(index)
                                 .arg(lines_.size()));
    return lines_[index];
}

void TSQLStrings::SetStrings(int index, const QString& text)
{
    // Called only for its range check; the returned line is discarded.
    Strings(index);
    lines_[index] = text;
    changed();
}

void TSQLStrings::Add(const QString& line)
{
    lines_ << line;
    changed();
}

void TSQLStrings::Insert(int index, const QString& line)
{
    // Inserting at the count appends, so only other positions go through the range check.
    if (index != lines_.size())
        Strings(index);
    lines_.insert(index, line);
    changed();
}

void TSQLStrings::Delete(int index)
{
    Strings(index);
    lines_.removeAt(index);
    changed();
}

void TSQLStrings::Clear()
{
    lines_.clear();
    changed();
}

QString TSQLStrings::Text() const
{
    // The joined text is rebuilt only after changed() clears textValid_. Every line, the last
    // included, ends in CR LF, so lines "a" and "b" give "a\r\nb\r\n".
    if (!textValid_) {
        text_.clear();
        for (const QString& line : lines_)
            text_ += line + QStringLiteral("\r\n");
        textValid_ = true;
    }
    return text_;
}

void TSQLStrings::SetText(const QString& text)
{
    // Splits at LF and drops a CR at the end of each piece, so CR LF and LF texts give the same
    // lines. A final empty piece left by a closing line break is removed: "a\r\nb\r\n" gives "a"
    // and "b", and Text() returns it unchanged.
    lines_ = text.split(QStringLiteral("\n"));
    for (QString& line : lines_)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
    changed();
}

void TSQLStrings::changed()
{
    // The cache is marked stale before the callback runs, so a callback that reads Text() gets the
    // new lines.
    textValid_ = false;
    if (onChange_)
        onChange_();
}

// ---------------------------------------------------------------- TParameters

TParameter* TParameters::FindParam(const QString& name) const
{
    // Linear search ignoring case; the first parameter with that name wins.
    for (const auto& p : items_)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParameter* TParameters::ParamByName(const QString& name) const
{
    if (TParameter* p = FindParam(name))
        return p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' nicht gefunden.").arg(name));
}

// ":Name" outside literals and comments, each name once.
static QStringList parameterNames(const QString& jetSql)
{
    QStringList names;
    const int n = jetSql.size();
    // Each branch leaves i on the last character it consumed, and the loop's ++i steps past it.
    for (int i = 0; i < n; ++i) {
        const QChar c = jetSql[i];
        // Literals, bracketed names and comments hold no parameters.
        if (c == u'\'' || c == u'"' || c == u'#' || c == u'[') {
            // For quotes and number signs the closing character is the opening one. A doubled
            // quote ends one literal and starts the next, which covers the same span. An unclosed
            // literal runs to the end of the text.
            const QChar close = c == u'[' ? u']' : c;
            const int end = jetSql.indexOf(close, i + 1);
            i = end < 0 ? n : end;
        } else if (c == u'-' && i + 1 < n && jetSql[i + 1] == u'-') {
            // A line comment runs to the next line break, or to the end when there is none.
            const int end = jetSql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && jetSql[i + 1] == u'*') {
            const int end = jetSql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u':' && i + 1 < n && (jetSql[i + 1].isLetter() || jetSql[i + 1] == u'_') &&
                   (i == 0 || jetSql[i - 1] != u':')) {
            // A colon starts a name only when a letter or underscore follows and no colon precedes
            // it, so "::x" holds no parameter. The name runs over letters, digits and underscores:
            // ":Klasse1 " gives "Klasse1".
            int j = i + 1;
            while (j < n && (jetSql[j].isLetterOrNumber() || jetSql[j] == u'_'))
                ++j;
            const QString name = jetSql.mid(i + 1, j - i - 1);
            // Names keep their first-seen order and are compared without case, so ":a ... :A"
            // gives one parameter, "a".
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            // Leaves i on the name's last character, so the loop continues right after it.
            i = j - 1;
        }
    }
    return names;
}

void TParameters::parse(const QString& jetSql)
{
    // The program sets the same texts again and again; their names are read
    // once. The cache is bounded as the translations are.
    static QHash<QString, QStringList> cache;
    auto cached = cache.constFind(jetSql);
    if (cached == cache.constEnd()) {
        // All parameter lists share this cache; at 4096 texts it is emptied whole rather than
        // trimmed.
        if (cache.size() >= 4096)
            cache.clear();
        cached = cache.insert(jetSql, parameterNames(jetSql));
    }
    const QStringList& names = *cached;
    std::vector<std::unique_ptr<TParameter>> items;
    // Builds a new list in the order of the names. An existing parameter with the same name (any
    // case) is moved over with its value; others are created. Parameters whose name is gone
    // disappear when items_ is replaced.
    for (const QString& name : names) {
        // Entries already moved out of items_ are null, hence the check on p.
        auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const auto& p) { return p && p->Name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it != items_.end())
            items.push_back(std::move(*it));
        else
            items.push_back(std::make_unique<TParameter>(name));
    }
    items_ = std::move(items);
}

void TParameters::bind(sqlite3_stmt* stmt) const
{
    // SQLite numbers statement parameters from 1.
    for (int i = 1, n = sqlite3_bind_parameter_count(stmt); i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        // Nameless parameters are skipped. For named ones the leading prefix character is cut off
        // before the name is searched.
        if (!name)
            continue;
        const TParameter* p = FindParam(QString::fromUtf8(name + 1));
        // A statement parameter with no TParameter of that name is left unbound by this method.
        if (!p)
            continue;
        // A failed bind raises the connection's error together with the statement's SQL text.
        if (qmdb::bindVariant(stmt, i, p->Value) != SQLITE_OK)
            qmdb::raiseSqlite(sqlite3_db_handle(stmt), QString::fromUtf8(sqlite3_sql(stmt)));
    }
}

// ---------------------------------------------------------------- TADOQuery

TADOQuery::TADOQuery(TADOConnection* connection) : TDataSet(connection)
{
    // The callback captures this, so every edit of SQL closes the query and rebuilds its parameter
    // list.
    SQL.onChange_ = [this] {
        Close();
        Parameters.parse(SQL.Text());
    };
}

// Clears the callback that captures this before the query's members are destroyed.
TADOQuery::~TADOQuery() { SQL.onChange_ = nullptr; }

// The values of the parameters the master's fields can fill, in parameter
// order; what the master cannot fill keeps the value given by hand.
std::vector<QVariant> TADOQuery::masterValues() const
{
    // Holds one value per parameter that matches a master field, in parameter order. Parameters A,
    // B and C with master fields A and C give two values; no active master gives none.
    std::vector<QVariant> values;
    const TDataSet* master = masterDataSet();
    if (!master || !master->Active())
        return values;
    for (int i = 0; i < Parameters.Count(); ++i)
        if (const TField* f = master->FindField(Parameters[i]->Name))
            values.push_back(f->AsVariant());
    return values;
}

TDataSet::OpenPlan TADOQuery::planOpen()
{
    // With an active master, each parameter named like a master field takes that field's value.
    // The values are kept for masterChanged to compare; otherwise parameters keep what was set by
    // hand.
    if (const TDataSet* master = masterDataSet(); master && master->Active()) {
        for (int i = 0; i < Parameters.Count(); ++i)
            if (const TField* f = master->FindField(Parameters[i]->Name))
                Parameters[i]->Value = f->AsVariant();
        lastMasterValues_ = masterValues();
    }
    OpenPlan plan;
    // The whole Jet text is translated again on every open.
    plan.sql = TranslateJetSql(SQL.Text());
    plan.parameters = &Parameters;
    return plan;
}

// As the program's database components did, a query re-opens (with its
// open and close events) when its master's current row changes.
void TADOQuery::masterChanged(bool force)
{
    const TDataSet* master = masterDataSet();
    if (!Active() || !master || !master->Active())
        return;
    // Without force, a master move that leaves every matched value equal (QVariant ==) does not
    // reopen the query.
    if (!force && masterValues() == lastMasterValues_)
        return;
    reopenEvents();
}

int TADOQuery::ExecSQL()
{
    if (!Connection())
        fail(QStringLiteral("Es ist keine Verbindung zur Datenbank angegeben."));
    Connection()->Open();
    // Returns what the connection's run reports for the translated text with this query's
    // parameters.
    return Connection()->impl().run(TranslateJetSql(SQL.Text()), &Parameters);
}

// ---------------------------------------------------------------- TADOCommand

void TADOCommand::SetCommandText(const QString& text)
{
    commandText_ = text;
    // A command's parameters are rebuilt only here, whereas a query's follow every edit of its
    // SQL.
    Parameters.parse(text);
}

int TADOCommand::Execute()
{
    if (!connection_)
        throw EDatabaseError(QStringLiteral("Es ist keine Verbindung zur Datenbank angegeben."));
    connection_->Open();
    return connection_->impl().run(TranslateJetSql(commandText_), &Parameters);
}
