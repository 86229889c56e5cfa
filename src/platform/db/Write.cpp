// Writing a posted or deleted row into the tables its columns come from.

#include "platform/db/DbPrivate.h"
#include "platform/db/JetSql.h"

#include <array>
#include <cmath>
#include <deque>
#include <limits>

using qmdb::Cell;
using qmdb::ColumnInfo;

namespace {

struct TableColumns {
    QString table;
    std::vector<int> columns;
};

struct Binding {
    const QByteArray& name;
    Cell cell;
};

// ":p1", ":k2" ... made once; a deque keeps the names where they are.
const QByteArray& paramName(char prefix, int number)
{
    static std::deque<QByteArray> names[2];
    std::deque<QByteArray>& list = names[prefix == 'p' ? 0 : 1];
    while (static_cast<int>(list.size()) < number)
        list.push_back(':' + QByteArray(1, prefix) + QByteArray::number(static_cast<int>(list.size() + 1)));
    return list[static_cast<size_t>(number - 1)];
}

// The generated statement for a key, built and translated once per dataset.
template <typename Build>
const QString& cachedSql(QHash<QByteArray, QString>& cache, const QByteArray& key, Build build)
{
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, build());
    return *it;
}

QByteArray columnsKey(char kind, const std::vector<int>& columns)
{
    QByteArray key(1, kind);
    key.append(reinterpret_cast<const char*>(columns.data()), static_cast<qsizetype>(columns.size() * sizeof(int)));
    return key;
}

// The edited columns of the row, grouped by the table each comes from, in
// the order the tables first appear.
std::vector<TableColumns> assignedByTable(const TDataSet::Impl& d)
{
    std::vector<TableColumns> groups;
    for (int c = 0; c < d.dataColumns; ++c) {
        const ColumnInfo& col = d.columns[static_cast<size_t>(c)];
        if (!d.assigned[static_cast<size_t>(c)] || col.hidden || col.table.isEmpty())
            continue;
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const TableColumns& g) { return g.table == col.table; });
        if (it == groups.end())
            it = groups.insert(groups.end(), TableColumns{col.table, {}});
        it->columns.push_back(c);
    }
    return groups;
}

QStringList sourceTables(const TDataSet::Impl& d)
{
    QStringList tables;
    for (int c = 0; c < d.dataColumns; ++c)
        if (const QString& t = d.columns[static_cast<size_t>(c)].table; !t.isEmpty() && !tables.contains(t))
            tables << t;
    return tables;
}

// Several tables change together or not at all.
class Savepoint {
public:
    Savepoint(TADOConnection& connection, bool needed) : connection_(connection), active_(needed)
    {
        if (active_)
            connection_.impl().control("SAVEPOINT qm_post");
    }
    ~Savepoint()
    {
        if (!active_)
            return;
        try {
            connection_.impl().control("ROLLBACK TO qm_post; RELEASE qm_post");
        } catch (const EDatabaseError&) {
        }
    }
    void release()
    {
        if (active_)
            connection_.impl().control("RELEASE qm_post");
        active_ = false;
    }

private:
    TADOConnection& connection_;
    bool active_;
};

// Runs an update or delete of one row found by its key and the values read;
// no row changed means another user changed or deleted it meanwhile.
void runOnRow(TADOConnection& connection, const QString& sql, const qmdb::RowStore& store,
              const std::vector<Binding>& bindings)
{
    qmdb::Statement st(connection, sql);
    for (const Binding& b : bindings)
        st.bind(b.name.constData(), store, b.cell);
    st.step();
    if (st.changes() == 0)
        throw ERowChanged();
}

}  // namespace

// How the stored row of a table is found again: by the table's key when the
// row carries it, by the rowid a table dataset reads along, else by the
// original values of all the table's columns in the row.
QString TDataSet::keyCondition(const QString& table, const Cell* original,
                               std::vector<std::pair<QByteArray, Cell>>& binds)
{
    const qmdb::TableInfo* info = connection_->impl().table(table);
    if (!info)
        fail(QStringLiteral("Die Tabelle '%1' ist nicht vorhanden.").arg(table));
    const auto param = [&](const Cell& cell) {
        const QByteArray& name = paramName('k', static_cast<int>(binds.size() + 1));
        binds.emplace_back(name, cell);
        return QString::fromLatin1(name);
    };
    const auto columnOf = [&](const QString& origin) {
        for (int c = 0; c < d->dataColumns; ++c) {
            const ColumnInfo& col = d->columns[static_cast<size_t>(c)];
            if (!col.hidden && col.table == table && col.origin.compare(origin, Qt::CaseInsensitive) == 0)
                return c;
        }
        return -1;
    };
    if (!info->primaryKey.isEmpty()) {
        QStringList parts;
        for (const QString& key : info->primaryKey) {
            const int c = columnOf(key);
            if (c < 0 || original[c].isNull())
                break;
            parts << qmdb::quoted(key) + u'=' + param(original[c]);
        }
        if (parts.size() == info->primaryKey.size())
            return parts.join(QStringLiteral(" AND "));
        binds.clear();
    }
    if (d->rowidColumn >= 0 && d->columns[static_cast<size_t>(d->rowidColumn)].table == table)
        return QStringLiteral("rowid=") + param(original[d->rowidColumn]);
    if (!info->hasRowid)
        fail(QStringLiteral("Der Datensatz der Tabelle '%1' kann nicht eindeutig bestimmt werden.").arg(table));
    QStringList parts;
    for (int c = 0; c < d->dataColumns; ++c) {
        const ColumnInfo& col = d->columns[static_cast<size_t>(c)];
        if (col.hidden || col.table != table)
            continue;
        if (original[c].isNull())
            parts << qmdb::quoted(col.origin) + QStringLiteral(" IS NULL");
        else
            parts << qmdb::quoted(col.origin) + u'=' + param(original[c]);
    }
    return QStringLiteral("rowid=(SELECT MIN(rowid) FROM %1 WHERE %2)")
        .arg(qmdb::quoted(table), parts.join(QStringLiteral(" AND ")));
}

// Deliberately: an update or delete finds its row only while the row still
// holds what this dataset read (or last wrote), as Jet's optimistic locking
// did; another user's change in between is refused, not overwritten. The
// comparison is exact: text with its case, numbers and blobs as stored.
QString TDataSet::unchangedCondition(const QString& table, const Cell* original,
                                     std::vector<std::pair<QByteArray, Cell>>& binds) const
{
    QStringList parts;
    for (int c = 0; c < d->dataColumns; ++c) {
        const ColumnInfo& col = d->columns[static_cast<size_t>(c)];
        if (col.hidden || col.table != table)
            continue;
        if (original[c].isNull()) {
            parts << qmdb::quoted(col.origin) + QStringLiteral(" IS NULL");
            continue;
        }
        const QByteArray& name = paramName('k', static_cast<int>(binds.size() + 1));
        binds.emplace_back(name, original[c]);
        parts << qmdb::quoted(col.origin) + u'=' + QString::fromLatin1(name) + QStringLiteral(" COLLATE BINARY");
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND "));
}

namespace {

constexpr int kRowid = -2;        // the rowid, read along or as the table's auto-number
constexpr int kNotForeseen = -1;  // a column only reading the row back can tell

// A value as the column's affinity stores it; false when only SQLite can say
// (text that may turn into a number and back, numbers into text, NaN, -0).
bool withAffinity(Cell& v, qmdb::TableInfo::Stored::Affinity affinity)
{
    using S = qmdb::TableInfo::Stored;
    switch (v.kind) {
    case Cell::Null:
    case Cell::Blob: return true;
    case Cell::Text: return affinity == S::Text || affinity == S::Blob;
    case Cell::Int:
        if (affinity == S::Real)
            v = Cell::real(static_cast<double>(v.i));
        return affinity != S::Text;
    case Cell::Real:
        if (affinity == S::Text || std::isnan(v.d) || (v.d == 0 && std::signbit(v.d)))
            return false;
        if ((affinity == S::Integer || affinity == S::Numeric) && v.d > -9223372036854775808.0 &&
            v.d < 9223372036854775808.0) {
            const auto i = static_cast<int64_t>(v.d);
            if (static_cast<double>(i) == v.d && i != std::numeric_limits<int64_t>::min())
                v = Cell::integer(i);
        }
        return true;
    }
    return false;
}

// Where the dataset's columns of a table are in the table, for the rows it
// inserts there; made again after a change of schema.
const TDataSet::Impl::InsertPlan& insertPlan(TDataSet::Impl* d, TADOConnection::Impl& conn,
                                             TDataSet::Impl::InsertGroup& group)
{
    const QString& table = group.table;
    TDataSet::Impl::InsertPlan& plan = group.plan;
    if (plan.tablesGeneration == conn.tablesGeneration)
        return plan;
    plan = {};
    plan.tablesGeneration = conn.tablesGeneration;
    plan.info = conn.table(table);
    for (int c = 0; c < d->dataColumns; ++c)
        if (d->columns[static_cast<size_t>(c)].table == table)
            plan.columns.push_back(c);
    if (!plan.info)
        return plan;
    const int alias = plan.info->columnIndex.value(plan.info->rowidAlias.toLower(), kNotForeseen);
    for (int c : plan.columns) {
        const ColumnInfo& col = d->columns[static_cast<size_t>(c)];
        int stored = col.hidden ? kRowid : plan.info->columnIndex.value(col.origin.toLower(), kNotForeseen);
        if (stored >= 0 && stored == alias)
            stored = kRowid;
        // A column read twice gets its value from one of them only.
        if (stored >= 0 && std::find(plan.stored.begin(), plan.stored.end(), stored) != plan.stored.end())
            stored = kNotForeseen;
        plan.stored.push_back(stored);
    }
    return plan;
}

// The row as the table stored it, without asking the table where that is
// certain: the values given, the defaults of the others, the auto-number;
// the layer's own triggers act only on values that are not yet in Jet's form.
bool foreseeInserted(TDataSet::Impl* d, const TDataSet::Impl::InsertPlan& plan, int64_t rowid)
{
    using S = qmdb::TableInfo::Stored;
    if (!plan.info->insertForeseeable)
        return false;
    std::vector<Cell>& values = d->foreseen;
    values.resize(plan.columns.size());
    for (size_t i = 0; i < plan.columns.size(); ++i) {
        const auto c = static_cast<size_t>(plan.columns[i]);
        if (plan.stored[i] == kRowid) {
            values[i] = Cell::integer(rowid);
            continue;
        }
        if (plan.stored[i] < 0)
            return false;
        const S& facts = plan.info->stored[static_cast<size_t>(plan.stored[i])];
        Cell v = d->assigned[c] ? d->editRow[c] : Cell();
        // NULL into NOT NULL succeeds only where the column takes its default instead.
        if (!d->assigned[c] || (v.isNull() && facts.notNull)) {
            switch (facts.defaultKind) {
            case S::NoDefault: v = Cell(); break;
            case S::IntDefault: v = Cell::integer(facts.intDefault); break;
            case S::RealDefault: v = Cell::real(facts.realDefault); break;
            case S::TextDefault: v = d->store.text(facts.textDefault); break;
            case S::Unforeseeable: return false;
            }
        }
        if (!withAffinity(v, facts.affinity) || (v.isNull() && facts.notNull))
            return false;
        if (facts.trigger == S::BoolTrigger && !(v.kind == Cell::Int && (v.i == 0 || v.i == -1)))
            return false;
        if (facts.trigger == S::DateTrigger && v.kind == Cell::Text)
            return false;
        values[i] = v;
    }
    for (size_t i = 0; i < plan.columns.size(); ++i)
        d->editRow[static_cast<size_t>(plan.columns[i])] = values[i];
    return true;
}

// A new row takes what the table made of it: its auto-number and defaults,
// and what triggers did. (A RETURNING clause would do the same in one
// statement but costs SQLite a scratch table per row, more than reading the
// row again.)
void rereadInserted(TDataSet::Impl* d, TADOConnection& connection, TDataSet::Impl::InsertGroup& group, int64_t rowid)
{
    const QString& table = group.table;
    const TDataSet::Impl::InsertPlan& plan = insertPlan(d, connection.impl(), group);
    if (plan.columns.empty() || !plan.info || !plan.info->hasRowid || foreseeInserted(d, plan, rowid))
        return;
    const std::vector<int>& columns = plan.columns;
    const QString& sql = cachedSql(d->writeSql, columnsKey('R', columns), [&] {
        QStringList select;
        for (int c : columns)
            select << (d->columns[static_cast<size_t>(c)].hidden
                           ? QStringLiteral("rowid")
                           : qmdb::quoted(d->columns[static_cast<size_t>(c)].origin));
        return TranslateJetSql(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid=:r").arg(select.join(u','), qmdb::quoted(table)));
    });
    qmdb::Statement st(connection, sql);
    st.bind(1, QVariant::fromValue<qlonglong>(rowid));
    if (!st.step())
        return;
    for (size_t i = 0; i < columns.size(); ++i)
        qmdb::readColumn(d->store, st.get(), static_cast<int>(i), d->editRow[static_cast<size_t>(columns[i])]);
}

}  // namespace

// The statements of an insert depend only on which columns were given, so
// they are made once per such set for the result's layout.
void TDataSet::writeInsert()
{
    const QByteArray given = QByteArray::fromRawData(reinterpret_cast<const char*>(d->assigned.data()), d->dataColumns);
    auto shape = d->insertShapes.find(given);
    if (shape == d->insertShapes.end()) {
        std::vector<TableColumns> groups = assignedByTable(*d);
        if (groups.empty()) {
            const QStringList tables = sourceTables(*d);
            if (tables.size() != 1)
                fail(QStringLiteral("Die Datenmenge kann nicht geändert werden."));
            groups.push_back({tables.first(), {}});
        }
        std::vector<Impl::InsertGroup> made;
        for (const TableColumns& g : groups) {
            QString sql;
            if (g.columns.empty()) {
                sql = TranslateJetSql(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qmdb::quoted(g.table)));
            } else {
                QStringList names, params;
                for (int c : g.columns) {
                    names << qmdb::quoted(d->columns[static_cast<size_t>(c)].origin);
                    params << QString::fromLatin1(paramName('p', static_cast<int>(params.size() + 1)));
                }
                sql = TranslateJetSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(qmdb::quoted(g.table), names.join(u','), params.join(u',')));
            }
            made.push_back({g.table, g.columns, sql, {}});
        }
        shape = d->insertShapes.insert(QByteArray(given.constData(), given.size()), std::move(made));
    }
    std::vector<Impl::InsertGroup>& groups = *shape;
    Savepoint savepoint(*connection_, groups.size() > 1);
    for (Impl::InsertGroup& g : groups) {
        {
            qmdb::Statement st(*connection_, g.sql);
            for (size_t i = 0; i < g.columns.size(); ++i)
                st.bind(static_cast<int>(i + 1), d->store, d->editRow[static_cast<size_t>(g.columns[i])]);
            st.step();
        }
        rereadInserted(d.get(), *connection_, g, sqlite3_last_insert_rowid(connection_->Handle()));
    }
    savepoint.release();
}

void TDataSet::writeUpdate()
{
    const std::vector<TableColumns> groups = assignedByTable(*d);
    const Cell* original = d->store.row(d->editStorageRow);
    Savepoint savepoint(*connection_, groups.size() > 1);
    for (const TableColumns& g : groups) {
        QStringList sets;
        std::vector<Binding> bindings;
        for (int c : g.columns) {
            const QByteArray& param = paramName('p', static_cast<int>(bindings.size() + 1));
            sets << qmdb::quoted(d->columns[static_cast<size_t>(c)].origin) + u'=' + QString::fromLatin1(param);
            bindings.push_back({param, d->editRow[static_cast<size_t>(c)]});
        }
        std::vector<std::pair<QByteArray, Cell>> keys;
        const QString where = keyCondition(g.table, original, keys);
        const QString unchanged = unchangedCondition(g.table, original, keys);
        for (const auto& [name, cell] : keys)
            bindings.push_back({name, cell});
        runOnRow(*connection_,
                 TranslateJetSql(
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(qmdb::quoted(g.table), sets.join(u','), where)) +
                     unchanged,
                 d->store, bindings);
    }
    savepoint.release();
}

void TDataSet::writeDelete()
{
    const QStringList tables = sourceTables(*d);
    if (tables.size() != 1)
        fail(QStringLiteral("Der Datensatz kann nicht gelöscht werden, weil die Abfrage mehrere Tabellen verbindet."));
    std::vector<std::pair<QByteArray, Cell>> keys;
    const Cell* original = d->store.row(d->view[static_cast<size_t>(d->pos)]);
    const QString where = keyCondition(tables.first(), original, keys);
    const QString unchanged = unchangedCondition(tables.first(), original, keys);
    std::vector<Binding> bindings;
    for (const auto& [name, cell] : keys)
        bindings.push_back({name, cell});
    runOnRow(
        *connection_,
        TranslateJetSql(QStringLiteral("DELETE FROM %1 WHERE %2").arg(qmdb::quoted(tables.first()), where)) + unchanged,
        d->store, bindings);
}

// What the user was editing is gone for good; the rows are read again, so
// what the other user stored is what the user sees next.
void TDataSet::rereadAfterConflict()
{
    resetEditing();
    setState(dsBrowse);
    reload(true);
}

ERowChanged::ERowChanged() : EDatabaseError(Text()) {}

QString ERowChanged::Text()
{
    return QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.");
}

namespace {

const TField* originField(const TDataSet& dataSet, const QString& table, const QString& column)
{
    for (const TField* f : dataSet.Fields())
        if (f->FieldKind() == fkData && f->OriginTable().compare(table, Qt::CaseInsensitive) == 0 &&
            f->OriginColumn().compare(column, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

bool sameStored(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    const bool realA = a.typeId() == QMetaType::Double, realB = b.typeId() == QMetaType::Double;
    if (realA || realB)
        return realA && realB && a.toDouble() == b.toDouble();
    if (qmdb::isIntegerValue(a) && qmdb::isIntegerValue(b))
        return a.toLongLong() == b.toLongLong();
    return a.typeId() == b.typeId() && a == b;
}

}  // namespace

namespace {

// Where the columns of a table stand among a dataset's fields. A loader takes
// the same columns of every row it reads, so the search by name is done once
// per dataset and kept as field indexes; every use checks that the field at
// an index still reads that column, so a dataset with other fields is
// searched again and never answers with a wrong field.
struct TakenColumns {
    const TDataSet* dataSet = nullptr;
    uint64_t fieldsStamp = 0;
    QString table;
    QStringList columns;
    std::vector<int> indexes;  // -1: the dataset does not read the column
};

bool stillReads(const TDataSet& dataSet, int index, const QString& table, const QString& column)
{
    if (index < 0)
        return true;
    if (index >= dataSet.FieldCount())
        return false;
    const TField* f = dataSet.Fields().Fields(index);
    return f->FieldKind() == fkData && f->OriginTable().compare(table, Qt::CaseInsensitive) == 0 &&
           f->OriginColumn().compare(column, Qt::CaseInsensitive) == 0;
}

// The places found hold while the dataset has the same fields; checking
// each field's origin again for every row was a tenth of a grade page load.
bool cacheHolds(const TakenColumns& entry, const TDataSet& dataSet, const QString& table, const QStringList& columns)
{
    return entry.dataSet == &dataSet && entry.fieldsStamp == dataSet.FieldsStamp() && entry.table == table &&
           entry.columns == columns;
}

// A loader reads a grade and its test row by row, so a few places are kept.
const std::vector<int>& takenColumns(const TDataSet& dataSet, const QString& table, const QStringList& columns)
{
    thread_local std::array<TakenColumns, 4> cache;
    thread_local size_t next = 0;
    for (const TakenColumns& entry : cache)
        if (cacheHolds(entry, dataSet, table, columns))
            return entry.indexes;
    TakenColumns& entry = cache[next];
    next = (next + 1) % cache.size();
    entry.dataSet = &dataSet;
    entry.fieldsStamp = dataSet.FieldsStamp();
    entry.table = table;
    entry.columns = columns;
    entry.indexes.clear();
    for (const QString& column : columns) {
        int index = -1;
        for (int i = 0; i < dataSet.FieldCount() && index < 0; ++i)
            if (stillReads(dataSet, i, table, column))
                index = i;
        entry.indexes.push_back(index);
    }
    return entry.indexes;
}

}  // namespace

void TRowImage::Take(const TDataSet& dataSet, const QString& table, const QStringList& columns)
{
    table_ = table;
    values_.clear();
    const std::vector<int>& indexes = takenColumns(dataSet, table, columns);
    values_.reserve(static_cast<size_t>(columns.size()));
    for (int i = 0; i < columns.size(); ++i)
        if (indexes[static_cast<size_t>(i)] >= 0)
            values_.emplace_back(columns[i], dataSet.Fields().Fields(indexes[static_cast<size_t>(i)])->AsVariant());
}

bool TRowImage::Matches(const TDataSet& dataSet) const
{
    return std::all_of(values_.begin(), values_.end(), [&](const auto& value) {
        const TField* f = originField(dataSet, table_, value.first);
        return !f || sameStored(value.second, f->AsVariant());
    });
}
