#pragma once
// What the data modules write again and again when they set up their
// datasets: SQL kept as an array of lines, a table by name and index, a
// lookup field, a dataset opened again, and rows kept as read.

#include "platform/db/ADODB.h"

#include <QStringList>
#include <iterator>
#include <map>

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
