#pragma once
// Registration of the SQL functions and the collation behind JetSql.h.

struct sqlite3;

namespace jet {

// Jet's functions (Year, Left, Nz ...), the helpers the translation emits
// (jet_add, jet_concat, jet_idiv, jet_textdate) and LIKE.
void RegisterJetFunctions(sqlite3* db);

// The collation JETTEXT.
void RegisterJetCollation(sqlite3* db);

}  // namespace jet
