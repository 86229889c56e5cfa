#include "platform/db/JetSql.h"

QString TranslateJetSql(const QString& jetSql) { return jetSql; }

void RegisterJetExtensions(sqlite3*) {}
