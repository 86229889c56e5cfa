#pragma once
// Internals shared by the database layer's sources: prepared statements and
// their cache, table descriptions, the dataset's row state.

#include "platform/db/ADODB.h"

#include <QHash>
#include <array>
#include <map>
#include <sqlite3.h>

namespace qmdb {

class FilterExpr;

// Raises the connection's last SQLite error for the statement text.
[[noreturn]] void raiseSqlite(sqlite3* db, const QString& sql);
// The layer's own refusal, prefixed with the component's name when it has one.
[[noreturn]] void raiseFor(const QString& component, const QString& message);

// Jet names a bracketed identifier [Name]; so does SQLite.
QString quoted(const QString& identifier);
QString fieldNotFound(const QString& name);

// Binds a program value: null, Booleans -1/0, dates as TDateTime, numbers,
// bytes as a blob, anything else as text. Returns SQLite's result code.
int bindVariant(sqlite3_stmt* stmt, int index, const QVariant& value);

// "PTyp;Sort" as names, blanks dropped.
QStringList splitNames(const QString& names);

// Whether a program value is a whole number of any width.
inline bool isIntegerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

inline ValueClass valueClass(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftWideString:
    case ftMemo: return ValueClass::Text;
    case ftBlob: return ValueClass::Blob;
    case ftBoolean: return ValueClass::Boolean;
    default: return ValueClass::Number;
    }
}

// One prepared statement, taken from the connection's cache and given back
// (reset, bindings cleared) when it goes out of scope; a text run for the
// first time is finalized then instead.
class Statement {
public:
    // sql is SQLite SQL (already translated); it must hold one statement.
    Statement(TADOConnection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    const QString& sql() const { return sql_; }
    // true while a row is ready; raises EDatabaseError on failure.
    bool step();
    void bind(int index, const QVariant& value);
    void bind(int index, const RowStore& store, const Cell& cell);
    void bind(const char* name, const RowStore& store, const Cell& cell);
    int changes() const;

private:
    TADOConnection& connection_;
    QString sql_;
    sqlite3_stmt* stmt_ = nullptr;
    bool keep_ = false;  // back into the cache when done
};

// The columns and keys of a table, read once per schema version.
struct TableInfo {
    QString name;  // with the case the schema gives
    QStringList columns;
    QStringList primaryKey;  // declared key columns in key order
    QString rowidAlias;      // the INTEGER PRIMARY KEY column, if any
    bool hasRowid = true;    // false for WITHOUT ROWID tables
    struct Index {
        QString name;
        QStringList columns;  // "Col" or "Col DESC"
    };
    QList<Index> indexes;

    // What an INSERT stores in a column besides the value it is given.
    struct Stored {
        enum Affinity : uint8_t { Integer, Numeric, Real, Text, Blob };
        enum Default : uint8_t { NoDefault, IntDefault, RealDefault, TextDefault, Unforeseeable };
        enum Trigger : uint8_t { NoTrigger, BoolTrigger, DateTrigger };
        Affinity affinity = Blob;
        Default defaultKind = NoDefault;
        Trigger trigger = NoTrigger;
        bool notNull = false;
        int64_t intDefault = 0;
        double realDefault = 0;
        QString textDefault;
    };
    std::vector<Stored> stored;       // by column, in the order of columns
    QHash<QString, int> columnIndex;  // lower-case name to its place in columns
    // False when a trigger the layer does not know or a generated column can
    // make a new row differ from what was inserted and the defaults.
    bool insertForeseeable = true;
};

// How a result column maps to storage and to the database.
struct ColumnInfo {
    QString name;    // field name, qualified ("s.KID") where the result repeats it
    QString table;   // origin table; empty for an expression
    QString origin;  // origin column
    TFieldType type = ftUnknown;
    int size = 0;
    bool hidden = false;  // the rowid a table dataset carries for its updates
};

// The columns of a statement's result as SQLite describes them, before any
// type is guessed from values: the same text on the same schema has the
// same columns, whichever dataset opens it.
struct Description {
    int schemaVersion = -1;
    int rowidColumn = -1;
    uint64_t serial = 0;  // tells descriptions apart, also across a change of schema
    std::vector<ColumnInfo> columns;
};

// Reads the value of a result column into a cell of the store. The cell is
// written member by member: a Cell returned by value makes the compiler
// build it on the stack in pieces and read it back whole, which stalls on
// every null, and a result is mostly nulls and numbers.
inline void readColumn(RowStore& store, sqlite3_stmt* stmt, int column, Cell& out)
{
    sqlite3_value* v = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.i = sqlite3_value_int64(v);
        out.kind = Cell::Int;
        return;
    case SQLITE_FLOAT:
        out.d = sqlite3_value_double(v);
        out.kind = Cell::Real;
        return;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        out = store.textUtf8(text, sqlite3_value_bytes(v));
        return;
    }
    case SQLITE_BLOB: {
        const auto* blob = static_cast<const char*>(sqlite3_value_blob(v));
        out = store.blob(blob, sqlite3_value_bytes(v));
        return;
    }
    default:
        out.i = 0;
        out.kind = Cell::Null;
        return;
    }
}

}  // namespace qmdb

struct TADOConnection::Impl {
    explicit Impl(TADOConnection& owner) : owner(owner) {}
    ~Impl() { clearStatements(); }

    // A prepared statement for the text; keep tells whether it goes back
    // into the cache when done (release) or is to be finalized.
    sqlite3_stmt* acquire(const QString& sql, bool& keep);
    void release(const QString& sql, sqlite3_stmt* stmt);
    // Whether the text was prepared lately (and notes it if not). A text is
    // kept prepared from its second run on: many of the program's texts carry
    // their values and run once, and keeping those would only cost.
    bool seenBefore(const QString& sql)
    {
        const size_t hash = qHash(sql);
        size_t& slot = seen[hash & (seen.size() - 1)];
        if (slot == hash)
            return true;
        slot = hash;
        return false;
    }
    void clearStatements();
    sqlite3_stmt* takeIdle(const QString& sql);  // nullptr when none waits
    void clearIdle();
    // Runs translated SQL, statement by statement; returns the rows changed.
    int run(const QString& sql, const TParameters* parameters);
    // Runs one of the layer's own control statements (savepoints, pragmas).
    void control(const char* sql);
    const qmdb::TableInfo* table(const QString& name);
    // Prepared statements of the old schema would describe their columns as
    // they were until their next step; they are dropped with the descriptions.
    void schemaChanged()
    {
        tables.clear();
        ++tablesGeneration;
        descriptions[0].clear();
        descriptions[1].clear();
        clearStatements();
    }
    // Forgets the table descriptions when the schema changed behind the
    // layer. Asks the file only when its content changed since the last
    // check; answers whether the schema changed.
    bool checkSchema();
    // Whether the file changed since the last check, as this connection's
    // latest read saw it.
    bool fileChangedSinceCheck() const;

    TADOConnection& owner;
    QHash<QString, sqlite3_stmt*> idle;
    std::array<size_t, 1024> seen{};  // hashes of texts prepared, one slot per hash
    // Released last, the latest at the back. Texts of one length (the many
    // that differ in a value) are told apart by their hashes, made when
    // first needed, before they are compared.
    struct Recent {
        QString sql;
        sqlite3_stmt* stmt;
        size_t hash = 0;  // 0: not made yet
        bool holds(const QString& text, size_t& textHash)
        {
            if (sql.size() != text.size())
                return false;
            if (sql.constData() == text.constData())
                return true;
            if (textHash == 0)
                textHash = qHash(text);
            if (hash == 0)
                hash = qHash(sql);
            return hash == textHash && sql == text;
        }
    };
    std::vector<Recent> recent;
    std::map<QString, qmdb::TableInfo> tables;  // by lower-case name; entries keep their address
    uint64_t tablesGeneration = 1;              // counts the times tables was emptied
    // Result descriptions by statement text; [1] for those with the rowid last.
    QHash<QString, std::shared_ptr<const qmdb::Description>> descriptions[2];
    uint64_t descriptionSerial = 0;
    int schemaVersion = -1;
    unsigned checkedDataVersion = 0;
};

struct TDataSet::LocateIndex {
    std::vector<int> columns;
    uint64_t version = 0;
    std::vector<std::pair<size_t, int>> entries;  // (hash, view position), sorted
};

struct TDataSet::Impl {
    qmdb::RowStore store;
    std::vector<int> view;  // storage rows in cursor order
    int pos = -1;           // index into view; -1 without rows
    int dataColumns = 0;    // result columns, the hidden rowid included
    int rowidColumn = -1;
    int computedMark = -1;  // the cell that is set once a row's computed fields are; -1 without such fields
    // The result's columns as described, shared with every dataset that
    // opens the same text; their types as this result has them, those
    // SQLite leaves open guessed from the values.
    struct Columns {
        std::shared_ptr<const qmdb::Description> description;
        const qmdb::ColumnInfo& operator[](size_t i) const { return description->columns[i]; }
        size_t size() const { return description ? description->columns.size() : 0; }
        uint64_t serial() const { return description ? description->serial : 0; }
    } columns;
    std::vector<TFieldType> types;
    std::shared_ptr<const qmdb::Description> bindings;  // the description the fields are bound to
    size_t boundOwned = 0;                              // fields owned then
    std::vector<std::unique_ptr<TField>> owned;         // every field ever made, never freed early
    // Fields by name: (hash of the folded name, position in Fields) with
    // linear probing; a name that occurs twice is found first where the
    // list has it first.
    std::vector<std::pair<size_t, int>> nameSlots;
    std::vector<TField*> computed;  // calculated and lookup fields in order
    uint64_t generation = 0;

    std::vector<qmdb::Cell> editRow;
    std::vector<uint8_t> assigned;
    int editStorageRow = -1;  // the stored row being edited; -1 while inserting
    int insertPos = -1;
    const qmdb::Cell* readOverride = nullptr;

    QHash<QByteArray, QString> writeSql;  // generated statements of this result's layout
    struct InsertPlan {
        uint64_t tablesGeneration = 0;
        const qmdb::TableInfo* info = nullptr;
        std::vector<int> columns;  // the result's columns from the table
        std::vector<int> stored;   // their places in the table's columns (or rowid, or not foreseen)
    };
    // The statement of an insert into one table, with where its values go.
    struct InsertGroup {
        QString table;
        std::vector<int> columns;  // the given columns of the table, in the statement's order
        QString sql;
        InsertPlan plan;
    };
    QHash<QByteArray, std::vector<InsertGroup>> insertShapes;  // by the columns given (a byte each)
    std::vector<qmdb::Cell> foreseen;

    std::unique_ptr<qmdb::FilterExpr> filter;
    std::unique_ptr<MasterLink> master;
    std::vector<LocateIndex> indexes;
    std::vector<int> lastScanColumns;
    uint64_t lastScanVersion = ~uint64_t(0);

    Impl();
    ~Impl();
};

// The row the fields read: a row looked at, the row being edited, or the
// current one. Inline, as every field read asks for it.
inline const qmdb::Cell* TDataSet::readRow() const
{
    if (d->readOverride)
        return d->readOverride;
    switch (state_) {
    case dsEdit:
    case dsInsert: return d->editRow.data();
    case dsBrowse: return d->pos >= 0 ? d->store.row(d->view[static_cast<size_t>(d->pos)]) : nullptr;
    default: return nullptr;
    }
}
