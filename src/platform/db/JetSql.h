#pragma once
// Translation of the program's Jet SQL into SQLite's dialect, and the SQL
// functions and collation the translated statements rely on.
//
// Several statements: one Jet statement may become several SQLite statements
// (a CREATE TABLE or ALTER TABLE ... ADD COLUMN with Boolean or date-time
// columns is followed by the triggers that keep those columns in Jet's form;
// ALTER TABLE ... ADD a, b becomes one ALTER TABLE per column). They come
// back joined by ";\n". The caller runs every statement of the text in
// order: prepare with sqlite3_prepare_v2, step, finalize, and carry on with
// the tail until only blanks are left.
//
// Declared column types written by the DDL translation (the dataset layer
// types its fields from them, sqlite3_column_decltype):
//   "INTEGER" (also the auto-number key "INTEGER PRIMARY KEY AUTOINCREMENT"),
//   "SMALLINT", "BYTE", "BOOLEAN" (NOT NULL, default 0, stored -1 and 0),
//   "DOUBLE" (also for CURRENCY), "DATETIME" (REAL days since 1899-12-30),
//   "VARCHAR(n)" (COLLATE JETTEXT, longer text refused by a CHECK named
//   "<column>: höchstens n Zeichen"), "MEMO TEXT" (COLLATE JETTEXT; the word
//   TEXT gives the column SQLite's text affinity, so a memo "007" stays
//   "007"), "BLOB".
// Database-side conversions, as Jet does them for any statement: a non-zero
// value written to a Boolean column is stored as -1, NULL as 0; text written
// to a date-time column ("31.12.2009", "31.12.2009 14:30:00", "08:00",
// "2009-12-31") is stored as the date-time number, empty text as NULL, other
// text is refused.

#include <QString>
#include <QStringList>

struct sqlite3;

// Translates one Jet statement (query, command or DDL) into SQLite SQL.
// Parameters ":Name" pass through unchanged. Results are cached, so a
// statement that is run again costs a lookup. Thread: the program's one thread.
QString TranslateJetSql(const QString& jetSql);

// The triggers the translation gives a Boolean (or else a date-time) column
// of a table, as the schema keeps them: the one after an insert first, then
// the one after an update.
QStringList JetColumnTriggers(const QString& table, const QString& column, bool boolean);

// Registers on a fresh connection everything translated SQL needs: the Jet
// functions, the text collation JETTEXT and a LIKE that reads Jet patterns
// (* ? # [a-z] [!x], also % and _) without regard to case.
void RegisterJetExtensions(sqlite3* db);
