#pragma once
// What the data modules write again and again when they set up their
// datasets: SQL kept as an array of lines, a table by name and index, a
// lookup field, a dataset opened again, and rows kept as read.

#include "platform/db/ADODB.h"

#include <QStringList>
#include <iterator>
#include <map>
#include <vector>

// The lines of a statement joined as the program keeps SQL text.
template <size_t N>
QString sqlText(const QString (&lines)[N])
{
    return QStringList(std::begin(lines), std::end(lines)).join("\r\n");
}

// The index of a statement's last line, where its ORDER BY stands.
template <size_t N>
constexpr int orderLine(const QString (&)[N])
{
    return static_cast<int>(N) - 1;
}

inline void setupTable(TADOTable& t, const char* name, const char* tableName, const QString& index = QString())
{
    t.SetName(name);
    t.SetTableName(tableName);
    if (!index.isEmpty())
        t.SetIndexFieldNames(index);
}

// A lookup field; by default one that shows the name of a lookup list's item.
inline TField* addLookup(TDataSet& ds, const char* name, TDataSet& source, const char* key,
                         const char* sourceKey = "PID", const char* result = "Bezeichnung", int size = 50)
{
    TField* f = ds.AddField(name, ftString, fkLookup, size);
    f->LookupDataSet = &source;
    f->KeyFields = key;
    f->LookupKeyFields = sourceKey;
    f->LookupResultField = result;
    return f;
}

inline void reopen(TDataSet& ds)
{
    ds.Close();
    ds.Open();
}

// Rows as they were read, by their key, so that a later write can tell
// whether another user has changed, added or removed one since.
using TRowImages = std::map<int, TRowImage>;

// The named columns of table in every row of the open dataset, by the key
// field; the cursor ends after the last row.
inline TRowImages takeRows(TDataSet& ds, const char* keyField, const QString& table, const QStringList& columns)
{
    TRowImages rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows[ds.FieldByName(keyField)->AsInteger()].Take(ds, table, columns);
    return rows;
}

// Whether the open dataset holds exactly the rows read: the same keys, each
// row still with the values taken.
inline bool sameRows(TDataSet& ds, const char* keyField, const TRowImages& read)
{
    if (ds.RecordCount() != static_cast<int>(read.size()))
        return false;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const auto row = read.find(ds.FieldByName(keyField)->AsInteger());
        if (row == read.end() || !row->second.Matches(ds))
            return false;
    }
    return true;
}

// One column of a row as a dialog showed it and as its user left it.
struct TColumnEdit {
    QString Column;
    QVariant Shown, Value;
};

// Whether a stored column still holds what a dialog showed of it, compared
// as shown: text as text (an empty field showed no text), a number as a
// number (an empty field showed 0, as older files store some).
inline bool storedAsShown(const TField& stored, const QVariant& shown)
{
    switch (shown.typeId()) {
    case QMetaType::QString: return stored.AsString() == shown.toString();
    case QMetaType::Int: return stored.AsInteger() == shown.toInt();
    case QMetaType::Bool: return stored.AsBoolean() == shown.toBool();
    default: return stored.AsVariant() == shown;
    }
}

// Writes the columns of the one row found by key (column and value pairs)
// that its user changed, and only while each of them is still stored as it
// was shown; a column the user left alone keeps what another user stored
// meanwhile. Raises ERowChanged, and writes nothing, when the row is gone or
// another user changed a column the user changed too. The write transaction
// holds the file from the compare to the update; nothing changed writes
// nothing.
inline void updateEditedColumns(TADOConnection& conn, const QString& table,
                                const std::vector<std::pair<QString, QVariant>>& key,
                                const std::vector<TColumnEdit>& edits)
{
    std::vector<const TColumnEdit*> changed;
    for (const TColumnEdit& e : edits)
        if (e.Value != e.Shown)
            changed.push_back(&e);
    if (changed.empty())
        return;
    QStringList columns, sets, where;
    for (size_t i = 0; i < changed.size(); ++i) {
        columns << changed[i]->Column;
        sets << changed[i]->Column + "=:v" + QString::number(i);
    }
    for (size_t i = 0; i < key.size(); ++i)
        where << key[i].first + "=:k" + QString::number(i);
    const auto bindKey = [&](TADOQuery& q) {
        for (size_t i = 0; i < key.size(); ++i)
            q.Parameters.ParamByName("k" + QString::number(i))->Value = key[i].second;
    };
    TADOTransaction t(conn);
    TADOQuery q(&conn);
    q.SQL.SetText(" SELECT " + columns.join(", ") + " FROM " + table + " WHERE " + where.join(" AND ") + " ");
    bindKey(q);
    q.Open();
    if (q.IsEmpty())
        throw ERowChanged();
    for (const TColumnEdit* e : changed)
        if (!storedAsShown(*q.FieldByName(e->Column), e->Shown))
            throw ERowChanged();
    q.Close();
    q.SQL.SetText(" UPDATE " + table + " SET " + sets.join(", ") + " WHERE " + where.join(" AND ") + " ");
    bindKey(q);
    for (size_t i = 0; i < changed.size(); ++i)
        q.Parameters.ParamByName("v" + QString::number(i))->Value = changed[i]->Value;
    if (q.ExecSQL() != 1)
        throw ERowChanged();
    t.Commit();
}

// A statement's parameters by name.
using TSqlParams = std::vector<std::pair<const char*, QVariant>>;

// Closes the query and gives it the statement with its parameters bound.
inline void prepareSql(TADOQuery& q, const QString& sql, const TSqlParams& params = {})
{
    q.Close();
    q.SQL.SetText(sql);
    for (const auto& [name, value] : params)
        q.Parameters.ParamByName(name)->Value = value;
}

// Runs a statement that writes; the number of rows it touched.
inline int execSql(TADOQuery& q, const QString& sql, const TSqlParams& params = {})
{
    prepareSql(q, sql, params);
    return q.ExecSQL();
}
