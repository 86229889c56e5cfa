#pragma once
// What the data modules write again and again when they set up their
// datasets: SQL kept as an array of lines, a table by name and index, a
// lookup field, and a dataset opened again.

#include "platform/db/ADODB.h"

#include <QStringList>
#include <iterator>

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
