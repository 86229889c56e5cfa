#pragma once
// Translation of the program's Jet SQL into SQLite's dialect, and the SQL
// functions and collation the translated statements rely on.

#include <QString>

struct sqlite3;

// Translates one Jet statement (query, command or DDL) into SQLite SQL.
// Parameters ":Name" pass through unchanged. Results are cached, so a
// statement that is run again costs a lookup. Thread: the program's one thread.
QString TranslateJetSql(const QString& jetSql);

// Registers on a fresh connection everything translated SQL needs: the Jet
// functions, the text collation and the Boolean normalisation.
void RegisterJetExtensions(sqlite3* db);
