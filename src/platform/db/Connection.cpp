#include "platform/db/DbPrivate.h"
#include "platform/db/JetSql.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using qmdb::raiseFor;

namespace {

// Marks a file as the program's database (PRAGMA application_id, "QM41").
constexpr int32_t kApplicationId = 0x514D3431;
const char* const kMetaTable = "_QuilmarMeta";
constexpr int kStatementCacheSize = 256;
constexpr size_t kRecentStatements = 8;
constexpr int kBusyTimeoutMs = 5000;
// Files of a copy or a new database while they are written; a crash leaves
// them behind, and the next start removes them.
const char* const kTemporarySuffix = ".quilmar-tmp";

Q_LOGGING_CATEGORY(lcDatabase, "quilmar.db")

QString passwordHash(const QString& salt, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Items of a connection string: Key=Value;Key="Value"...
QString connectionItem(const QString& text, const QString& key)
{
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString name = text.mid(i, eq - i).trimmed();
        int j = eq + 1;
        while (j < n && text[j] == u' ')
            ++j;
        QString value;
        if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
            const int close = text.indexOf(text[j], j + 1);
            const int stop = close < 0 ? n : close;
            value = text.mid(j + 1, stop - j - 1);
            j = text.indexOf(u';', stop);
            j = j < 0 ? n : j;
        } else {
            const int semi = text.indexOf(u';', j);
            const int stop = semi < 0 ? n : semi;
            value = text.mid(j, stop - j).trimmed();
            j = stop;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
        i = j + 1;
    }
    return {};
}

QString quotedPath(const QString& path) { return QStringLiteral("\"%1\"").arg(path); }

[[noreturn]] void refuseFile(const QString& path, const QString& why)
{
    throw EDatabaseError(QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden: %2")
                             .arg(quotedPath(QDir::toNativeSeparators(path)), why));
}

// The user's text for SQLite's result code: the common failures in German,
// the rest (a faulty statement, which only the program's own SQL can cause)
// as SQLite says it.
QString sqliteText(int code, const QString& native)
{
    switch (code & 0xff) {
    case SQLITE_FULL: return QStringLiteral("Der Datenträger ist voll.");
    case SQLITE_IOERR:
        return QStringLiteral("Die Datei kann nicht gelesen oder geschrieben werden (Ein-/Ausgabefehler).");
    case SQLITE_NOTADB: return QStringLiteral("Die Datei ist keine Datenbank.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(
            "Die Datenbank ist gerade von einem anderen Benutzer gesperrt. Bitte versuchen Sie es "
            "später noch einmal.");
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_ROLLBACK)
            return QStringLiteral(
                "Eine unterbrochene Änderung kann nicht zurückgenommen werden, weil die Datei "
                "schreibgeschützt ist.");
        return QStringLiteral("Die Datenbank ist schreibgeschützt.");
    case SQLITE_CORRUPT: return QStringLiteral("Die Datenbankdatei ist beschädigt.");
    case SQLITE_CANTOPEN: return QStringLiteral("Die Datei kann nicht geöffnet werden.");
    default: return native;
    }
}

void logSqlite(int code, const QString& native, const QString& sql)
{
    qCDebug(lcDatabase).noquote() << "SQLite" << code << native << sql.trimmed();
}

QString lastError(sqlite3* db, const QString& sql = {})
{
    const int code = sqlite3_extended_errcode(db);
    const QString native = QString::fromUtf8(sqlite3_errmsg(db));
    logSqlite(code, native, sql);
    return sqliteText(code, native);
}

QByteArray fileName(const QString& path) { return path.toUtf8(); }

// Deletes go through SQLite's file layer, which also makes them durable in
// the folder. Answers whether the file is gone.
bool removeFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs->xDelete(vfs, fileName(path).constData(), 1) == SQLITE_OK;
}

// A database file with the files SQLite keeps beside it.
void removeDatabaseFiles(const QString& path)
{
    removeFile(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        removeFile(path + QLatin1String(suffix));
}

void syncFolder(const QString& path)
{
    const int fd = ::open(fileName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts the complete file from in to's place in one step. Without replace an
// existing file stays, and the answer is false.
bool moveInto(const QString& from, const QString& to, bool replace)
{
    const QByteArray a = fileName(from), b = fileName(to);
    int rc;
    if (replace) {
        rc = std::rename(a.constData(), b.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS))  // a file system without it
            rc = QFileInfo::exists(to) ? -1 : std::rename(a.constData(), b.constData());
    }
    if (rc != 0)
        return false;
    syncFolder(to);
    return true;
}

struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close_v2(db); }
};

QString metaValue(sqlite3* db, const char* name)
{
    const QString sql = QStringLiteral("SELECT Value FROM %1 WHERE Name=?1").arg(QLatin1String(kMetaTable));
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qmdb::raiseSqlite(db, sql);
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    QString value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        qmdb::raiseSqlite(db, sql);
    return value;
}

// The statement's first word, compared without regard to case.
bool startsWithWord(const char* sql, const char* word)
{
    while (QChar::isSpace(static_cast<uchar>(*sql)))
        ++sql;
    const size_t n = std::strlen(word);
    return qstrnicmp(sql, word, n) == 0 && !QChar::isLetterOrNumber(static_cast<uchar>(sql[n]));
}

bool isBlank(const char* p)
{
    for (; *p; ++p)
        if (!QChar::isSpace(static_cast<uchar>(*p)) && *p != ';')
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- errors

EDatabaseError::EDatabaseError(const QString& message) : Exception(message) {}

// SQLite's own text goes to the debug log; the user reads German.
EDatabaseError::EDatabaseError(const QString& nativeMessage, const QString& sqlText, int errorCode)
    : Exception(QStringLiteral("Datenbankfehler: %1\r\n\r\nSQL-Anweisung:\r\n%2")
                    .arg(sqliteText(errorCode, nativeMessage), sqlText.trimmed())),
      NativeMessage(nativeMessage), SqlText(sqlText), ErrorCode(errorCode)
{
    if (errorCode != 0)
        logSqlite(errorCode, nativeMessage, sqlText);
}

namespace qmdb {

void raiseSqlite(sqlite3* db, const QString& sql)
{
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), sql, sqlite3_extended_errcode(db));
}

void raiseFor(const QString& component, const QString& message)
{
    throw EDatabaseError(component.isEmpty() ? message : component + QStringLiteral(": ") + message);
}

QString quoted(const QString& identifier) { return u'[' + identifier + u']'; }

QString fieldNotFound(const QString& name) { return QStringLiteral("Feld '%1' nicht gefunden.").arg(name); }

QStringList splitNames(const QString& names)
{
    QStringList list;
    for (const QString& part : names.split(u';', Qt::SkipEmptyParts))
        if (const QString name = part.trimmed(); !name.isEmpty())
            list << name;
    return list;
}

// ---------------------------------------------------------------- statements

Statement::Statement(TADOConnection& connection, const QString& sql) : connection_(connection), sql_(sql)
{
    stmt_ = connection.impl().acquire(sql, keep_);
}

Statement::~Statement()
{
    if (!keep_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    connection_.impl().release(sql_, stmt_);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    raiseSqlite(connection_.Handle(), sql_);
}

int Statement::changes() const { return sqlite3_changes(connection_.Handle()); }

int bindVariant(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);
    if (isIntegerValue(value))
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    switch (value.typeId()) {
    case QMetaType::Bool: return sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDate: return sqlite3_bind_double(stmt, index, QDateToDateTime(value.toDate()));
    case QMetaType::QDateTime: return sqlite3_bind_double(stmt, index, QDateTimeToDateTime(value.toDateTime()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

void Statement::bind(int index, const QVariant& value)
{
    if (bindVariant(stmt_, index, value) != SQLITE_OK)
        raiseSqlite(connection_.Handle(), sql_);
}

// Text and blob bytes stay in the row store for the statement's run; the
// bindings are cleared before the statement goes back to the cache. An empty
// text or blob is bound as such, never as null (which SQLite makes of a
// missing pointer), so it is stored as the dataset holds it.
void Statement::bind(int index, const RowStore& store, const Cell& cell)
{
    int rc = SQLITE_OK;
    const QUtf8StringView v = cell.kind == Cell::Text || cell.kind == Cell::Blob ? store.utf8(cell) : QUtf8StringView();
    const char* bytes = v.data() ? v.data() : "";
    switch (cell.kind) {
    case Cell::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case Cell::Int: rc = sqlite3_bind_int64(stmt_, index, cell.i); break;
    case Cell::Real: rc = sqlite3_bind_double(stmt_, index, cell.d); break;
    case Cell::Text: rc = sqlite3_bind_text(stmt_, index, bytes, static_cast<int>(v.size()), SQLITE_STATIC); break;
    case Cell::Blob: rc = sqlite3_bind_blob(stmt_, index, bytes, static_cast<int>(v.size()), SQLITE_STATIC); break;
    }
    if (rc != SQLITE_OK)
        raiseSqlite(connection_.Handle(), sql_);
}

void Statement::bind(const char* name, const RowStore& store, const Cell& cell)
{
    const int index = sqlite3_bind_parameter_index(stmt_, name);
    if (index > 0)
        bind(index, store, cell);
}

}  // namespace qmdb

// ---------------------------------------------------------------- statement cache

sqlite3_stmt* TADOConnection::Impl::takeIdle(const QString& sql)
{
    // The program runs the same few statements in turn, mostly from the same
    // text objects: those are found by their buffer before any hashing.
    // Holding a copy keeps the buffer alive, so the same buffer is the same text.
    const auto take = [this](size_t i) {
        sqlite3_stmt* stmt = recent[i].stmt;
        recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(i));
        return stmt;
    };
    for (size_t i = recent.size(); i-- > 0;)
        if (recent[i].sql.constData() == sql.constData() && recent[i].sql.size() == sql.size())
            return take(i);
    if (sqlite3_stmt* stmt = idle.take(sql))
        return stmt;
    size_t hash = 0;
    for (size_t i = recent.size(); i-- > 0;)
        if (recent[i].holds(sql, hash))
            return take(i);
    return nullptr;
}

sqlite3_stmt* TADOConnection::Impl::acquire(const QString& sql, bool& keep)
{
    keep = true;
    if (sqlite3_stmt* cached = takeIdle(sql))
        return cached;
    if (!owner.Connected())
        throw EDatabaseError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    keep = seenBefore(sql);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(owner.Handle(), utf8.constData(), static_cast<int>(utf8.size()) + 1,
                           keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail) != SQLITE_OK)
        qmdb::raiseSqlite(owner.Handle(), sql);
    if (!stmt)
        throw EDatabaseError(QStringLiteral("Die Anweisung ist leer."), sql, SQLITE_MISUSE);
    if (tail && !isBlank(tail)) {
        sqlite3_finalize(stmt);
        throw EDatabaseError(QStringLiteral("Der Text enthält mehr als eine Anweisung."), sql, SQLITE_MISUSE);
    }
    return stmt;
}

// A full cache starts over, so statements the program built once with their
// values written in do not keep the often-used ones out for good. The
// latest few wait outside the hash, each text once; one that waits in the
// hash too (a text run nested in itself) is dropped when it moves there.
void TADOConnection::Impl::release(const QString& sql, sqlite3_stmt* stmt)
{
    size_t hash = 0;
    if (std::any_of(recent.begin(), recent.end(), [&](Recent& entry) { return entry.holds(sql, hash); })) {
        sqlite3_finalize(stmt);
        return;
    }
    if (recent.size() >= kRecentStatements) {
        Recent& oldest = recent.front();
        if (idle.size() >= kStatementCacheSize)
            clearIdle();
        sqlite3_stmt*& slot = idle[oldest.sql];
        if (slot)
            sqlite3_finalize(oldest.stmt);
        else
            slot = oldest.stmt;
        recent.erase(recent.begin());
    }
    recent.push_back({sql, stmt, hash});
}

void TADOConnection::Impl::clearIdle()
{
    for (sqlite3_stmt* stmt : std::as_const(idle))
        sqlite3_finalize(stmt);
    idle.clear();
}

void TADOConnection::Impl::clearStatements()
{
    clearIdle();
    for (const Recent& entry : recent)
        sqlite3_finalize(entry.stmt);
    recent.clear();
}

void TADOConnection::Impl::control(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(owner.Handle(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw EDatabaseError(message, QString::fromUtf8(sql), sqlite3_extended_errcode(owner.Handle()));
    }
}

// A single statement runs through the cache; a text the translator made into
// several (a table and its triggers) runs piece by piece, as a whole or not
// at all: a crash between a table and its triggers would leave a table that
// later starts find present and never complete.
int TADOConnection::Impl::run(const QString& sql, const TParameters* parameters)
{
    sqlite3* db = owner.Handle();
    const QByteArray utf8 = sql.toUtf8();
    const char* rest = utf8.constData();
    int changed = 0;
    bool single = true;
    struct Whole {
        Impl& impl;
        bool open = false;
        ~Whole()
        {
            if (open && !sqlite3_get_autocommit(impl.owner.Handle()))
                sqlite3_exec(impl.owner.Handle(), "ROLLBACK TO qm_statement; RELEASE qm_statement", nullptr, nullptr,
                             nullptr);
        }
    } whole{*this};
    while (rest && !isBlank(rest)) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        bool keep = true;
        if (single && (stmt = takeIdle(sql))) {
            tail = "";
        } else {
            // Only the first statement of a text can be kept.
            keep = single && seenBefore(sql);
            if (sqlite3_prepare_v3(db, rest, -1, keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail) != SQLITE_OK)
                qmdb::raiseSqlite(db, sql);
        }
        if (!stmt)
            break;
        single = single && isBlank(tail);
        if (!single && !whole.open) {
            control("SAVEPOINT qm_statement");
            whole.open = true;
        }
        const char* text = sqlite3_sql(stmt);
        struct Finish {
            sqlite3_stmt* stmt;
            Impl& impl;
            const QString& sql;
            bool cache;
            ~Finish()
            {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                if (cache)
                    impl.release(sql, stmt);
                else
                    sqlite3_finalize(stmt);
            }
        } finish{stmt, *this, sql, single && keep};
        if (parameters)
            parameters->bind(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            qmdb::raiseSqlite(db, QString::fromUtf8(sqlite3_sql(stmt)));
        if (startsWithWord(text, "INSERT") || startsWithWord(text, "UPDATE") || startsWithWord(text, "DELETE") ||
            startsWithWord(text, "REPLACE"))
            changed += sqlite3_changes(db);
        else if (startsWithWord(text, "CREATE") || startsWithWord(text, "ALTER") || startsWithWord(text, "DROP"))
            schemaChanged();
        rest = tail;
    }
    if (whole.open) {
        control("RELEASE qm_statement");
        whole.open = false;
    }
    return changed;
}

namespace {

// SQLite's column affinity of a declared type.
qmdb::TableInfo::Stored::Affinity affinityOf(const QString& declared)
{
    using S = qmdb::TableInfo::Stored;
    const QString type = declared.toUpper();
    if (type.contains(u"INT"))
        return S::Integer;
    if (type.contains(u"CHAR") || type.contains(u"CLOB") || type.contains(u"TEXT"))
        return S::Text;
    if (type.isEmpty() || type.contains(u"BLOB"))
        return S::Blob;
    if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB"))
        return S::Real;
    return S::Numeric;
}

// A column's facts from its declaration; a default other than a plain
// literal is left to the row read back.
qmdb::TableInfo::Stored storedFacts(const QString& declared, bool notNull, const QString& defaultSql)
{
    using S = qmdb::TableInfo::Stored;
    S stored;
    stored.affinity = affinityOf(declared);
    stored.notNull = notNull;
    const QString value = defaultSql.trimmed();
    if (value.isEmpty() || value.compare(u"NULL", Qt::CaseInsensitive) == 0)
        return stored;
    bool ok = false;
    if (const qlonglong i = value.toLongLong(&ok); ok) {
        stored.defaultKind = S::IntDefault;
        stored.intDefault = i;
    } else if (const double d = value.toDouble(&ok);
               ok && std::isfinite(d) && !value.contains(u'x', Qt::CaseInsensitive)) {
        stored.defaultKind = S::RealDefault;
        stored.realDefault = d;
    } else if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'') &&
               !value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QString()).contains(u'\'')) {
        stored.defaultKind = S::TextDefault;
        stored.textDefault = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    } else if (value.compare(u"TRUE", Qt::CaseInsensitive) == 0 || value.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
        stored.defaultKind = S::IntDefault;
        stored.intDefault = value.compare(u"TRUE", Qt::CaseInsensitive) == 0 ? 1 : 0;
    } else {
        stored.defaultKind = S::Unforeseeable;
    }
    return stored;
}

}  // namespace

const qmdb::TableInfo* TADOConnection::Impl::table(const QString& name)
{
    const QString key = name.toLower();
    if (auto it = tables.find(key); it != tables.end())
        return &it->second;
    qmdb::TableInfo info;
    {
        qmdb::Statement st(
            owner, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
        st.bind(1, name);
        if (!st.step())
            return nullptr;
        info.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        const QString ddl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        info.hasRowid = !ddl.simplified().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    }
    {
        qmdb::Statement st(owner, QStringLiteral("SELECT name, type, pk, \"notnull\", dflt_value FROM "
                                                 "pragma_table_info(?1) ORDER BY cid"));
        st.bind(1, info.name);
        std::vector<std::pair<int, QString>> key;
        QString firstKeyType;
        while (st.step()) {
            const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            info.columnIndex.insert(column.toLower(), static_cast<int>(info.columns.size()));
            info.columns << column;
            info.stored.push_back(
                storedFacts(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1))),
                            sqlite3_column_int(st.get(), 3) != 0,
                            sqlite3_column_type(st.get(), 4) == SQLITE_NULL
                                ? QString()
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 4)))));
            if (const int pk = sqlite3_column_int(st.get(), 2); pk > 0) {
                key.emplace_back(pk, column);
                firstKeyType = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
            }
        }
        std::sort(key.begin(), key.end());
        for (const auto& k : key)
            info.primaryKey << k.second;
        if (info.hasRowid && key.size() == 1 && firstKeyType.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
            info.rowidAlias = info.primaryKey.first();
    }
    {
        qmdb::Statement st(
            owner, QStringLiteral(
                       "SELECT il.name, ix.name, ix.desc FROM pragma_index_list(?1) il, pragma_index_xinfo(il.name) ix "
                       "WHERE ix.key=1 ORDER BY il.seq, ix.seqno"));
        st.bind(1, info.name);
        while (st.step()) {
            const QString index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
            if (sqlite3_column_int(st.get(), 2))
                column += QStringLiteral(" DESC");
            if (info.indexes.isEmpty() || info.indexes.last().name != index)
                info.indexes.append({index, {}});
            info.indexes.last().columns << column;
        }
    }
    {
        // The layer's own triggers keep Booleans and dates in Jet's form; it
        // knows when they act. Any other trigger, or a generated column,
        // may store what the layer cannot foresee.
        qmdb::Statement st(owner, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='trigger' AND "
                                                 "tbl_name=?1 COLLATE NOCASE"));
        st.bind(1, info.name);
        // A trigger of the layer's own is named after its table, column and
        // kind, so only that column's texts are made to compare it with
        // (making them for every column was most of a first open).
        while (st.step()) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
            bool known = false;
            for (const bool boolean : {true, false}) {
                const QString kind = boolean ? QStringLiteral("_jetbool") : QStringLiteral("_jetdate");
                QString column;
                for (const char* action : {"_ins", "_upd"}) {
                    const QString end = kind + QLatin1String(action);
                    if (name.size() > info.name.size() + end.size() + 1 && name.startsWith(info.name + u'_') &&
                        name.endsWith(end))
                        column = name.mid(info.name.size() + 1, name.size() - info.name.size() - 1 - end.size());
                }
                const auto c =
                    column.isEmpty() ? info.columnIndex.constEnd() : info.columnIndex.constFind(column.toLower());
                if (c == info.columnIndex.constEnd() || info.columns[*c] != column)
                    continue;
                const QStringList own = JetColumnTriggers(info.name, column, boolean);
                if (sql == own[0] || sql == own[1]) {
                    known = true;
                    if (sql == own[0])
                        info.stored[static_cast<size_t>(*c)].trigger =
                            boolean ? qmdb::TableInfo::Stored::BoolTrigger : qmdb::TableInfo::Stored::DateTrigger;
                    break;
                }
            }
            info.insertForeseeable = info.insertForeseeable && known;
        }
    }
    {
        qmdb::Statement st(owner, QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden>1"));
        st.bind(1, info.name);
        if (!st.step() || sqlite3_column_int(st.get(), 0) > 0)
            info.insertForeseeable = false;
    }
    return &tables.insert_or_assign(key, std::move(info)).first->second;
}

static unsigned fileDataVersion(sqlite3* db)
{
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

bool TADOConnection::Impl::fileChangedSinceCheck() const
{
    return schemaVersion < 0 || fileDataVersion(owner.Handle()) != checkedDataVersion;
}

// The schema can only have changed when the file did: its data version
// moves with every commit, of this connection or another.
bool TADOConnection::Impl::checkSchema()
{
    if (!fileChangedSinceCheck())
        return false;
    qmdb::Statement st(owner, QStringLiteral("PRAGMA schema_version"));
    const int version = st.step() ? sqlite3_column_int(st.get(), 0) : -1;
    checkedDataVersion = fileDataVersion(owner.Handle());
    const bool changed = version != schemaVersion;
    if (changed)
        schemaChanged();
    schemaVersion = version;
    return changed;
}

// ---------------------------------------------------------------- files

QString TemporaryDatabaseFile(const QString& target) { return target + QLatin1String(kTemporarySuffix); }

void RemoveTemporaryDatabaseFiles(const QString& folder)
{
    const QDir dir(folder);
    const QString pattern = u'*' + QLatin1String(kTemporarySuffix);
    for (const QString& name :
         dir.entryList({pattern, pattern + QStringLiteral("-journal")}, QDir::Files | QDir::Hidden))
        removeFile(dir.filePath(name));
}

namespace {

[[noreturn]] void refuseCreate(const QString& path, const QString& why)
{
    throw EDatabaseError(QStringLiteral("Die Datenbank %1 kann nicht angelegt werden: %2").arg(quotedPath(path), why));
}

// The marks of the program's database, and its password.
void writeMeta(const QString& path, const QString& password)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(fileName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Closer closer{db};
    if (rc != SQLITE_OK)
        refuseCreate(path, lastError(db));
    sqlite3_extended_result_codes(db, 1);
    QByteArray saltBytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(saltBytes.data()), 4);
    const QString salt = QString::fromLatin1(saltBytes.toHex());
    const QString sql = QStringLiteral(
                            "PRAGMA application_id=%1; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;"
                            "CREATE TABLE %2 (Name TEXT PRIMARY KEY, Value TEXT);"
                            "INSERT INTO %2 VALUES ('Format', '1');"
                            "INSERT INTO %2 VALUES ('Salt', '%3');"
                            "INSERT INTO %2 VALUES ('PasswordHash', '%4');"
                            "COMMIT;")
                            .arg(kApplicationId)
                            .arg(QLatin1String(kMetaTable), salt, passwordHash(salt, password));
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        refuseCreate(path, lastError(db, sql));
}

}  // namespace

// Built under a temporary name, so a crash or a full disk never leaves a
// half-made file where the program looks for its database.
void CreateDatabaseFile(const QString& path, const QString& password, const std::function<void(TADOConnection&)>& build)
{
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("Die Datei %1 existiert bereits.").arg(quotedPath(path)));
    const QString temp = TemporaryDatabaseFile(path);
    removeDatabaseFiles(temp);
    try {
        writeMeta(temp, password);
        if (build) {
            TADOConnection conn;
            conn.openFile(temp, password);
            TADOTransaction trans(conn);
            build(conn);
            trans.Commit();
        }
        if (!moveInto(temp, path, false)) {
            if (QFileInfo::exists(path))
                throw EDatabaseError(QStringLiteral("Die Datei %1 existiert bereits.").arg(quotedPath(path)));
            refuseCreate(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
    } catch (...) {
        removeDatabaseFiles(temp);
        throw;
    }
}

namespace {

// Opens a file as SQLite sees it, without the checks of the program's
// connection: a copy's source and target. Reading the schema lets SQLite take
// back a change a crash interrupted (its hot journal) first.
sqlite3* openPlain(const QString& path, int flags, int& rc)
{
    sqlite3* db = nullptr;
    rc = sqlite3_open_v2(fileName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = sqlite3_exec(db, "PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    return db;
}

bool unusable(int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; }

[[noreturn]] void raiseCopy(sqlite3* db)
{
    throw EDatabaseError(QStringLiteral("Die Datenbank kann nicht kopiert werden: %1").arg(lastError(db)));
}

// Copies every page of source into dest in one write transaction of dest.
// Answers false when dest turned out to be no database before anything was
// written.
bool backupInto(sqlite3* source, sqlite3* dest)
{
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup)
        raiseCopy(dest);
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return true;
    if (unusable(rc))
        return false;
    raiseCopy(dest);
}

}  // namespace

void CopyDatabaseFile(sqlite3* source, const QString& target, const std::function<void(const QString&)>& check)
{
    const QString temp = TemporaryDatabaseFile(target);
    removeDatabaseFiles(temp);
    try {
        {
            int rc;
            sqlite3* dest = openPlain(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
            Closer closer{dest};
            if (rc != SQLITE_OK || !backupInto(source, dest))
                raiseCopy(dest);
        }
        if (check)
            check(temp);
        {
            // A journal beside the old file belongs to the old file: SQLite
            // takes it back while the old file is still there; what it
            // cannot take back must not meet the new file.
            int rc;
            Closer closer{openPlain(target, SQLITE_OPEN_READWRITE, rc)};
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            if (!removeFile(target + QLatin1String(suffix)))
                throw EDatabaseError(QStringLiteral("Die Datei %1 kann nicht entfernt werden.")
                                         .arg(quotedPath(target + QLatin1String(suffix))));
        if (!moveInto(temp, target, true))
            throw EDatabaseError(QStringLiteral("Die Datei %1 kann nicht ersetzt werden: %2")
                                     .arg(quotedPath(target), QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        removeDatabaseFiles(temp);
        throw;
    }
}

// A journal under the new name belongs to a file that is gone; the renamed
// file must not take it over.
bool RenameDatabaseFile(const QString& from, const QString& to)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (!removeFile(to + QLatin1String(suffix)))
            return false;
    return moveInto(from, to, false);
}

bool CopyIntoDatabase(sqlite3* source, const QString& target)
{
    if (!QFileInfo(target).isFile())
        return false;
    int rc;
    sqlite3* dest = openPlain(target, SQLITE_OPEN_READWRITE, rc);
    Closer closer{dest};
    if (unusable(rc))
        return false;
    if (rc != SQLITE_OK)
        raiseCopy(dest);
    return backupInto(source, dest);
}

// ---------------------------------------------------------------- connection

TADOConnection::TADOConnection() : impl_(std::make_unique<Impl>(*this)) {}

TADOConnection::~TADOConnection()
{
    for (TDataSet* ds : std::vector<TDataSet*>(dataSets_))
        ds->detachFromConnection();
    impl_->clearStatements();
    if (db_)
        sqlite3_close_v2(db_);
}

void TADOConnection::SetConnectionString(const QString& text)
{
    if (Connected())
        Close();
    connectionString_ = text;
}

QString TADOConnection::DataSource() const
{
    QString path = connectionItem(connectionString_, QStringLiteral("Data Source"));
    path.replace(u'\\', u'/');
    return path;
}

void TADOConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void TADOConnection::Open()
{
    if (Connected())
        return;
    if (BeforeConnect)
        BeforeConnect(this);
    const QString path = DataSource();
    if (path.isEmpty())
        raiseFor(name_, QStringLiteral("Die Verbindung nennt keine Datenbankdatei (Data Source)."));
    openFile(path, connectionItem(connectionString_, QStringLiteral("Jet OLEDB:Database Password")));
}

namespace {

// Whether the open file is a complete database of the program with this
// password. Runs in one read transaction: its first read lets SQLite take
// back a change a crash interrupted (a hot journal) before anything here
// looks at the file, and the size is measured on what SQLite then holds.
void checkFile(sqlite3* db, const QString& path, const QString& password)
{
    const QString notOurs = QStringLiteral("Die Datei ist keine Quilmar-Datenbank.");
    const QString damaged = QStringLiteral("Die Datei ist beschädigt oder unvollständig.");
    auto readInt = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        int64_t value = 0;
        if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK && rc != SQLITE_ROW) {
            const int code = sqlite3_extended_errcode(db);
            const QString why = lastError(db, QString::fromLatin1(sql));
            refuseFile(path, (code & 0xff) == SQLITE_NOTADB    ? notOurs
                             : (code & 0xff) == SQLITE_CORRUPT ? damaged
                                                               : why);
        }
        return value;
    };
    struct ReadTransaction {
        sqlite3* db;
        ~ReadTransaction() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    ReadTransaction trans{db};
    if (readInt("PRAGMA application_id") != kApplicationId)
        refuseFile(path, notOurs);
    const int64_t pageSize = readInt("PRAGMA page_size");
    const int64_t pages = readInt("PRAGMA page_count");
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = -1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods)
        file->pMethods->xFileSize(file, &size);
    if (pageSize < 512 || size < pages * pageSize || size % pageSize != 0)
        refuseFile(path, damaged);
    QString salt, hash;
    try {
        salt = metaValue(db, "Salt");
        hash = metaValue(db, "PasswordHash");
    } catch (const EDatabaseError&) {
        refuseFile(path, QStringLiteral("Die Datei ist beschädigt oder keine Quilmar-Datenbank."));
    }
    if (hash.isEmpty() || passwordHash(salt, password) != hash)
        refuseFile(path, QStringLiteral("Das Kennwort ist falsch."));
}

}  // namespace

void TADOConnection::openFile(const QString& path, const QString& password)
{
    const QFileInfo info(path);
    if (info.isDir())
        refuseFile(path, QStringLiteral("An ihrer Stelle liegt ein Ordner, keine Datei."));
    if (!info.exists())
        refuseFile(path, QStringLiteral("Die Datei wurde nicht gefunden."));
    const bool writable = info.isWritable();
    sqlite3* db = nullptr;
    // The program uses its connections from one thread only.
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(fileName(path).constData(), &db, flags, nullptr);
    Closer closer{db};
    if (rc != SQLITE_OK)
        refuseFile(path, lastError(db));
    RegisterJetExtensions(db);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    checkFile(db, path, password);
    closer.db = nullptr;
    db_ = db;
    readOnly_ = !writable;
    // A rollback journal keeps the database one plain file that can be
    // copied as it is; FULL makes every commit survive a power cut.
    impl_->control("PRAGMA foreign_keys=OFF; PRAGMA synchronous=FULL;");
    if (writable)
        impl_->control("PRAGMA journal_mode=DELETE;");
}

void TADOConnection::Close()
{
    if (!Connected())
        return;
    for (TDataSet* ds : std::vector<TDataSet*>(dataSets_))
        ds->Close();
    impl_->clearStatements();
    impl_->schemaChanged();
    impl_->schemaVersion = -1;  // the next file is checked afresh
    sqlite3_close_v2(db_);
    db_ = nullptr;
    transactionLevel_ = 0;
}

int TADOConnection::Execute(const QString& jetSql)
{
    Open();
    return impl_->run(TranslateJetSql(jetSql), nullptr);
}

TADOConnection::TDataVersion TADOConnection::DataVersion() const
{
    TDataVersion version;
    if (!db_)
        return version;
    version.eigene = sqlite3_total_changes64(db_);
    unsigned int datei = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &datei) == SQLITE_OK)
        version.datei = datei;
    return version;
}

void TADOConnection::GetTableNames(QStringList& list) const
{
    list.clear();
    if (!Connected())
        return;
    qmdb::Statement st(
        const_cast<TADOConnection&>(*this),
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND name<>?1"));
    st.bind(1, QString::fromLatin1(kMetaTable));
    while (st.step())
        list << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

int TADOConnection::BeginTrans()
{
    Open();
    if (transactionLevel_ == 0)
        impl_->control("BEGIN IMMEDIATE");
    else
        impl_->control(QStringLiteral("SAVEPOINT qm_trans%1").arg(transactionLevel_ + 1).toUtf8().constData());
    return ++transactionLevel_;
}

// After a full disk, an I/O error or a lock that did not come free, SQLite
// may have rolled back the whole transaction already; the levels that are
// still open then have nothing left to commit or roll back.
bool TADOConnection::transactionLost() const { return transactionLevel_ > 0 && (!db_ || sqlite3_get_autocommit(db_)); }

void TADOConnection::CommitTrans()
{
    if (transactionLevel_ == 0)
        raiseFor(name_, QStringLiteral("Es ist keine Transaktion aktiv."));
    if (transactionLost()) {
        --transactionLevel_;
        raiseFor(name_, QStringLiteral("Die Transaktion wurde nach einem Fehler bereits zurückgenommen; "
                                       "ihre Änderungen sind nicht gespeichert."));
    }
    try {
        if (transactionLevel_ == 1)
            impl_->control("COMMIT");
        else
            impl_->control(QStringLiteral("RELEASE qm_trans%1").arg(transactionLevel_).toUtf8().constData());
    } catch (const EDatabaseError&) {
        try {
            RollbackTrans();
        } catch (const EDatabaseError&) {
            // The commit's error is the one that matters.
        }
        throw;
    }
    --transactionLevel_;
}

// The level ends even when SQLite refuses the rollback, so the levels above
// stay paired with their own Begin.
void TADOConnection::RollbackTrans()
{
    if (transactionLevel_ == 0)
        raiseFor(name_, QStringLiteral("Es ist keine Transaktion aktiv."));
    const bool lost = transactionLost();
    struct LevelDown {
        int& level;
        ~LevelDown() { --level; }
    } down{transactionLevel_};
    if (lost)
        return;
    if (transactionLevel_ == 1)
        impl_->control("ROLLBACK");
    else
        impl_->control(
            QStringLiteral("ROLLBACK TO qm_trans%1; RELEASE qm_trans%1").arg(transactionLevel_).toUtf8().constData());
}

TADOTransaction::TADOTransaction(TADOConnection& conn) : conn_(conn) { conn_.BeginTrans(); }

TADOTransaction::~TADOTransaction()
{
    if (!open_)
        return;
    try {
        conn_.RollbackTrans();
    } catch (...) {
        // Unwinding already carries the error that matters; a failed
        // rollback leaves the level to the connection's own bookkeeping.
    }
}

// A failed commit has ended the level already (rolled back), so the
// destructor has nothing more to do.
void TADOTransaction::Commit()
{
    open_ = false;
    conn_.CommitTrans();
}
