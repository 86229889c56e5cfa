#pragma once
// The database components the program is written against: a connection to one
// SQLite file, tables, queries and commands, fields, data sources and the link
// through which data-aware controls follow a dataset.
//
// Datasets read their whole result into memory when they open (a static,
// client-side cursor): moving, locating and filtering never touch the file.
// Editing goes through the current row; Post writes it with a prepared,
// parameter-bound INSERT or UPDATE into the table each edited column comes
// from, Delete with a DELETE. Every SQL text the program gives is Jet SQL and is translated by
// TranslateJetSql before SQLite sees it.
//
// Errors raise EDatabaseError. A Before... handler may call Abort(): the
// operation is then abandoned, nothing has changed, and the EAbort travels on
// to the caller (as the platform's Abort always does), so the code after the
// call does not run; the event loop's handler ignores EAbort silently.
//
// Storage contract: Booleans are stored -1 and 0 and never NULL, dates as REAL
// days since 1899-12-30 (TDateTime), text columns are VARCHAR(n) (refused
// when longer) or MEMO, binary columns BLOB, auto-numbers INTEGER PRIMARY KEY
// AUTOINCREMENT.

#include "platform/SysUtils.h"
#include "platform/db/DbStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TADOConnection;
class TDataSet;
class TDataSource;
class TField;

// A failing statement or a refused operation. For a statement, NativeMessage
// is SQLite's message and SqlText the statement as SQLite saw it; Message
// joins both for the error box.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const QString& message);
    EDatabaseError(const QString& nativeMessage, const QString& sqlText, int errorCode);
    QString NativeMessage;
    QString SqlText;
    int ErrorCode = 0;  // SQLite's extended result code; 0 for the layer's own refusals
};

// An update or delete refused because another user changed or deleted the
// row after it was read: nothing was written.
class ERowChanged : public EDatabaseError {
public:
    ERowChanged();
    static QString Text();  // the message the user reads
};

enum TFieldType {
    ftUnknown,
    ftString,      // text of a calculated or lookup field
    ftWideString,  // VARCHAR(n): Size is n
    ftSmallint,
    ftInteger,
    ftWord,
    ftByte,
    ftLargeint,
    ftAutoInc,
    ftBoolean,
    ftFloat,
    ftDateTime,
    ftMemo,
    ftBlob,
};

enum TFieldKind { fkData, fkCalculated, fkLookup };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

// Whether a dataset in this state holds a row being edited or inserted.
inline bool IsEditing(TDataSetState state) { return state == dsEdit || state == dsInsert; }

// Locate options. Text always compares without regard to case, as Jet does.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// ---------------------------------------------------------------- fields

// One column of a dataset: a data column of the result, or a calculated or
// lookup field declared by code (TDataSet::AddField). Field objects belong
// to their dataset and stay valid as long as it lives, also across Close and
// Open; a field that a re-opened result no longer has answers null.
//
// Values are read from the dataset's current row (or, inside OnCalcFields,
// OnFilterRecord and a TRecordView, from the row being looked at). Setting a
// value needs the dataset in edit or insert state.
class TField {
public:
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    const QString& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    int Size() const { return size_; }  // characters of a VARCHAR field, else 0
    int Index() const;                  // position in the dataset's Fields, -1 when not in it
    bool IsBlob() const { return dataType_ == ftBlob || dataType_ == ftMemo; }
    bool IsNull() const;

    // The table and column a data field comes from; empty for an expression.
    const QString& OriginTable() const { return originTable_; }
    const QString& OriginColumn() const { return originColumn_; }

    // Changing either on an open dataset tells the data links (LayoutChanged).
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString& label);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Expression columns and auto-numbers are always read-only; others can be made so.
    bool ReadOnly() const { return readOnly_ || computedReadOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Booleans: "true text;false text", e.g. "M;W" or "JA;NEIN".
    const QString& DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QString& values) { displayValues_ = values; }

    QString AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    // Null as an invalid QVariant; numbers as int, qlonglong or double (a
    // date is its TDateTime), text as QString, blobs as QByteArray.
    QVariant AsVariant() const;
    QVariant Value() const { return AsVariant(); }

    void SetAsString(const QString& value);
    void SetAsInteger(int64_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void SetAsBytes(const QByteArray& value);
    void SetAsVariant(const QVariant& value);
    void SetValue(const QVariant& value) { SetAsVariant(value); }
    void Clear();  // null; a Boolean becomes false
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;

    // The text a user sees (German formats, DisplayValues or "True"/"False",
    // a memo's whole text, "(BLOB)" for binary data; OnGetText replaces it)
    // and the text an editor shows and writes back (OnSetText, else SetAsString).
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString& text);

    std::function<void(TField* sender)> OnChange;
    std::function<void(TField* sender, QString& text, bool displayText)> OnGetText;
    std::function<void(TField* sender, const QString& text)> OnSetText;

    // Lookup fields: the value of LookupResultField in the row of
    // LookupDataSet whose LookupKeyFields equal this dataset's KeyFields
    // (null while LookupDataSet is closed; it must outlive this dataset).
    TDataSet* LookupDataSet = nullptr;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

private:
    friend class TDataSet;
    TField(TDataSet* dataSet, const QString& name, TFieldType type, TFieldKind kind, int size);
    const qmdb::Cell& cell() const;
    void store(const qmdb::Cell& value);
    void storeText(const QString& text);
    QString defaultText(bool display) const;
    QString boolText(bool value) const;
    [[noreturn]] void conversionError(const char* target) const;
    void layoutChanged() const;

    TDataSet* dataSet_;
    QString fieldName_;
    TFieldType dataType_;
    TFieldKind fieldKind_;
    int size_;
    int column_ = -1;  // cell in the row; -1 while the field has no column
    QString originTable_;
    QString originColumn_;
    QString displayLabel_;
    QString displayValues_;
    bool visible_ = true;
    bool readOnly_ = false;
    bool computedReadOnly_ = false;
    bool declared_ = false;  // added by code, survives re-opening
};

// The dataset's fields in order.
class TFields {
public:
    int Count() const { return static_cast<int>(list_.size()); }
    TField* Fields(int index) const { return list_.at(static_cast<size_t>(index)); }
    TField* operator[](int index) const { return Fields(index); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

private:
    friend class TDataSet;
    friend class TField;
    std::vector<TField*> list_;
};

// ---------------------------------------------------------------- data sources and links

// The observer interface of data-aware controls (and of detail datasets).
// Derive, override what you need, and SetDataSource. Notifications:
//  ActiveChanged      the dataset was opened or closed, or the link's source,
//                     the source's dataset or its Enabled changed: look at Active()
//  DataSetChanged     the rows changed as a whole (open, refresh, post, cancel, insert, delete)
//  DataSetScrolled    the cursor moved to another row, or (distance 0) stayed
//                     at an end that Bof or Eof now reports
//  RecordChanged      a field of the current row changed (field), or the row as a whole (nullptr)
//  EditingChanged     the dataset entered or left edit or insert state
//  UpdateData         Post is about to write: write pending editor text into the field now
//  CheckBrowseMode    the dataset is about to move, refresh or delete (details post their edits)
//  LayoutChanged      a field was shown, hidden or relabelled
// While the dataset's controls are disabled (DisableControls) nothing but
// CheckBrowseMode arrives; EnableControls then sends DataSetChanged once.
// A grid reads rows other than the current one through TRecordView.
class TDataLink {
public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    virtual ~TDataLink();

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;   // the source is enabled and its dataset open
    bool Editing() const;  // the dataset is in edit or insert state
    // Puts the dataset into edit state when the source allows it (AutoEdit);
    // returns whether the dataset is now editing.
    bool Edit();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled(int distance) {}
    virtual void RecordChanged(TField* field) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void LayoutChanged() {}

private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
};

class TDataSource {
public:
    TDataSource() = default;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    ~TDataSource();

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    TDataSetState State() const;  // dsInactive without an open dataset or when disabled
    void Edit();                  // Edit on the dataset when AutoEdit and browsing

    // field is null when the cursor moved or the rows changed as a whole.
    std::function<void(TDataSource* sender, TField* field)> OnDataChange;
    std::function<void(TDataSource* sender)> OnStateChange;
    std::function<void(TDataSource* sender)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    friend class TField;
    enum class Event {
        ActiveChanged,
        DataSetChanged,
        Scrolled,
        RecordChanged,
        StateChanged,
        UpdateData,
        CheckBrowseMode,
        LayoutChanged
    };
    void dataEvent(Event event, TField* field, int distance);

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
    bool enabled_ = true;
    bool autoEdit_ = true;
};

// ---------------------------------------------------------------- SQL text and parameters

// A query's SQL as lines. Changing it closes the query and re-reads its
// parameters (a parameter keeps its value when its name stays).
class TSQLStrings {
public:
    class LineRef {
    public:
        LineRef& operator=(const QString& text)
        {
            owner_->SetStrings(index_, text);
            return *this;
        }
        operator QString() const { return owner_->Strings(index_); }

    private:
        friend class TSQLStrings;
        LineRef(TSQLStrings* owner, int index) : owner_(owner), index_(index) {}
        TSQLStrings* owner_;
        int index_;
    };

    int Count() const { return static_cast<int>(lines_.size()); }
    QString Strings(int index) const;  // raises EDatabaseError for a line that does not exist
    void SetStrings(int index, const QString& text);
    LineRef operator[](int index) { return LineRef(this, index); }
    QString operator[](int index) const { return Strings(index); }
    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear();
    QString Text() const;  // lines joined by "\r\n"
    void SetText(const QString& text);
    const QStringList& Lines() const { return lines_; }

private:
    friend class TADOQuery;
    void changed();
    QStringList lines_;
    mutable QString text_;  // Text(), made once per change
    mutable bool textValid_ = false;
    std::function<void()> onChange_;
};

// A parameter ":Name" of a query or command. Value is bound as given: null
// when invalid, Booleans as -1/0, QDate and QDateTime as TDateTime.
class TParameter {
public:
    explicit TParameter(QString name) : Name(std::move(name)) {}
    const QString Name;
    QVariant Value;
};

class TParameters {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParameter* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TParameter* operator[](int index) const { return Items(index); }
    TParameter* FindParam(const QString& name) const;    // nullptr when missing
    TParameter* ParamByName(const QString& name) const;  // raises EDatabaseError when missing

private:
    friend class TADOQuery;
    friend class TADOCommand;
    friend class TADOConnection;
    friend class TDataSet;
    // Re-reads the names from Jet SQL text: ":Name" outside literals and
    // comments; a name used twice is one parameter.
    void parse(const QString& jetSql);
    void bind(sqlite3_stmt* stmt) const;
    std::vector<std::unique_ptr<TParameter>> items_;
};

// ---------------------------------------------------------------- connection

// ---------------------------------------------------------------- database files
//
// A crash or a failing disk at any moment leaves every database file with its
// old or its new content: SQLite's journal makes each transaction whole, and
// a file written outside one is written under a temporary name beside its
// place (TemporaryDatabaseFile) and renamed into it only when complete.

// Creates a new database file of the program, protected by password; build
// fills it through a connection, in one transaction. The file appears under
// its name only when complete. Raises EDatabaseError (the file exists
// already, cannot be written, build failed) and leaves nothing behind.
void CreateDatabaseFile(const QString& path, const QString& password,
                        const std::function<void(TADOConnection&)>& build = {});
// Copies the database open on source (consistent while the program uses
// it) to target under the temporary name, lets check (which may raise) see
// the copy, and only then replaces target; a journal left beside the old
// target is rolled back into it or removed first, so the new file never
// adopts it. On failure target stays as it was.
void CopyDatabaseFile(sqlite3* source, const QString& target,
                      const std::function<void(const QString& copy)>& check = {});
// Overwrites the database target with the database open on source in one
// SQLite transaction of target, so its own journal makes it all or nothing.
// Answers false, having changed nothing, when target is missing or no
// database SQLite can write into; raises EDatabaseError on other failures.
bool CopyIntoDatabase(sqlite3* source, const QString& target);
// Gives the closed database file from the name to, which must be free; what
// SQLite left beside to (a journal of a file that is gone) is removed first.
bool RenameDatabaseFile(const QString& from, const QString& to);
// The temporary name of a file being built for target.
QString TemporaryDatabaseFile(const QString& target);
// Removes what an interrupted copy or creation left in folder.
void RemoveTemporaryDatabaseFiles(const QString& folder);

class TADOConnection {
public:
    TADOConnection();
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;
    ~TADOConnection();

    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // The Jet connection string; of its items "Data Source=" names the file
    // and "Jet OLEDB:Database Password=" the password, the rest is kept.
    const QString& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& text);
    QString DataSource() const;  // the file named by the connection string
    bool LoginPrompt = false;    // kept for the program's settings; never prompts

    // Opens the file: it must exist, be a database of the program and carry
    // the password of the connection string; anything else raises
    // EDatabaseError and leaves the file as it was. A read-only file is
    // opened read-only.
    void Open();
    void Close();  // closes the connection's datasets first
    bool Connected() const { return db_ != nullptr; }
    void SetConnected(bool connected);
    bool ReadOnly() const { return readOnly_; }

    // Runs Jet SQL (one statement, or what the translator makes of it);
    // returns the rows inserted, changed or deleted.
    int Execute(const QString& jetSql);
    // Table names with their case, without SQLite's and the layer's own.
    void GetTableNames(QStringList& list) const;

    // Transactions nest; the outermost commit makes the changes durable.
    // CommitTrans and RollbackTrans end the innermost level, also when they
    // fail (a failed commit rolls the level back). A level SQLite already
    // rolled back after a failure (full disk, I/O error) rolls back quietly
    // and refuses to commit.
    int BeginTrans();  // returns the new nesting level
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return transactionLevel_ > 0; }

    // Differs from an earlier answer whenever the file's content may have
    // changed since: a row written through this connection, or a commit of
    // another one, noticed by this connection's next read. What a cache read
    // from the file stays valid while it is the same. Not connected: 0.
    struct TDataVersion {
        int64_t eigene = 0;  // rows written through this connection
        uint32_t datei = 0;  // the file's commits as this connection last saw them
        bool operator==(const TDataVersion&) const = default;
    };
    TDataVersion DataVersion() const;

    sqlite3* Handle() const { return db_; }  // for the backup code

    // Runs before the file is opened and may change ConnectionString.
    std::function<void(TADOConnection* sender)> BeforeConnect;

    struct Impl;  // statement cache and table descriptions, for the datasets
    Impl& impl() const { return *impl_; }

private:
    friend class TDataSet;
    friend void CreateDatabaseFile(const QString&, const QString&, const std::function<void(TADOConnection&)>&);
    void openFile(const QString& path, const QString& password);
    bool transactionLost() const;

    QString name_;
    QString connectionString_;
    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    int transactionLevel_ = 0;
    std::vector<TDataSet*> dataSets_;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- datasets

// A group of statements that must happen together: begins in the constructor
// and rolls back on destruction unless Commit was called.
class TADOTransaction {
public:
    explicit TADOTransaction(TADOConnection& conn);
    ~TADOTransaction();
    TADOTransaction(const TADOTransaction&) = delete;
    TADOTransaction& operator=(const TADOTransaction&) = delete;
    void Commit();

private:
    TADOConnection& conn_;
    bool open_ = true;
};

// A position in a dataset, valid until the dataset is closed or re-read.
struct TBookmark {
    uint64_t generation = 0;
    int row = -1;  // the row in the dataset's storage
    bool operator==(const TBookmark&) const = default;
};

class TDataSet {
public:
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    virtual ~TDataSet();

    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection);

    // Opening connects the connection when needed.
    void Open();
    void Close();  // discards an edit in progress, as closing always did
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return state_; }
    bool IsEditing() const { return ::IsEditing(state_); }
    // Reads the rows again (parameters and master values included) and keeps
    // the current row by its key, or by its number when it has none.
    void Refresh();
    void Requery() { Refresh(); }

    // ---- cursor
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the rows moved
    // Opening and First set Bof, Last sets Eof, and a move sets the one whose
    // end it ran into, as the old components did: after Open or a Next onto
    // the last row, Eof is still false, so `while (!Eof())` loops see every
    // row. Cancel, Post and Refresh leave the cursor where it is and report
    // it: Bof on the first row, Eof on the last. Delete puts the cursor on the
    // next row and sets Eof only when there was none, so `while (!Eof())
    // { if (...) Delete(); else Next(); }` sees every row. Without rows both
    // are true.
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const;  // 1-based; 0 without a current row (also while inserting)
    // While inserting, the RecNo the new row will have once posted: the
    // current row's for Insert, RecordCount() + 1 for Append. 0 otherwise.
    int InsertRecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0 && state_ != dsInsert; }
    // Finds the first row whose key fields ("PTyp;Sort") equal the values (a
    // QVariantList for several fields) and moves there; stays put when none.
    bool Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options = 0);
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    // The result field(s) of the first matching row without moving: null when
    // none; a QVariantList for several result fields.
    QVariant Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& bookmark) const;
    void GotoBookmark(const TBookmark& bookmark);  // raises EDatabaseError when not valid

    // Nested; while above zero no data source hears of moves and changes.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- fields
    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    // An equal stamp means the same fields in the same places: it changes
    // whenever the field list is made again or a field is added.
    uint64_t FieldsStamp() const { return fieldsStamp_; }
    // Names compare without regard to case, as Jet's do. The const char*
    // forms (UTF-8) make no QString for the usual ASCII name, so a loader
    // may look fields up by name in every row.
    TField* FieldByName(const QString& name) const;  // raises EDatabaseError
    TField* FindField(const QString& name) const;    // nullptr when missing
    TField* FieldByName(const char* name) const;
    TField* FindField(const char* name) const;
    // Declares a field before Open: a calculated or lookup field, or a data
    // field to be configured ahead (it must then be in the result).
    TField* AddField(const QString& name, TFieldType type, TFieldKind kind, int size = 0);

    // ---- editing
    void Edit();    // on an empty dataset: Insert
    void Insert();  // a new row before the current one
    void Append();  // a new row at the end
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified row, cancels an unmodified one.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }
    bool CanModify() const;

    // ---- filter: the program's Jet filter texts (comparisons of fields with
    // numbers, 'texts', TRUE/FALSE and NULL, AND, OR, NOT, parentheses) and
    // OnFilterRecord, both applied while Filtered.
    const QString& Filter() const { return filterText_; }
    void SetFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // ---- events
    using NotifyEvent = std::function<void(TDataSet*)>;
    NotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    NotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    NotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost;
    NotifyEvent BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    NotifyEvent BeforeScroll, AfterScroll;
    NotifyEvent OnCalcFields;
    std::function<void(TDataSet*, bool& accept)> OnFilterRecord;

    struct Impl;

protected:
    explicit TDataSet(TADOConnection* connection);

    // What Open runs: translated SQL with its parameters; the values of
    // generated SQL bind to :m1, :m2 ...
    struct OpenPlan {
        QString sql;
        const TParameters* parameters = nullptr;
        std::vector<QVariant> values;
        bool rowidLast = false;  // the last column is the table's rowid, carried hidden
    };
    virtual OpenPlan planOpen() = 0;
    // The master opened, closed, moved or changed (force: opened or closed).
    virtual void masterChanged(bool force) = 0;
    // Fields of a new row taken from the master.
    virtual void fillFromMaster() {}
    void setMasterSource(TDataSource* source);
    TDataSource* masterSource() const;
    TDataSet* masterDataSet() const;
    void checkInactive(const char* what) const;
    // Re-reads the rows, on the same row again when keepPosition, else on the first.
    void reload(bool keepPosition);
    // Close and Open with their events, the controls told once.
    void reopenEvents();
    [[noreturn]] void fail(const QString& message) const;

private:
    friend class TField;
    friend class TDataSource;
    friend class TADOConnection;
    friend class TRecordView;
    struct MasterLink;
    struct LocateIndex;

    void checkActive() const;
    void checkCanModify() const;
    void openRows();
    // false when the schema changed under the plan and replanOnChange
    bool loadRows(const OpenPlan& plan, bool replanOnChange);
    void describeColumns(sqlite3_stmt* stmt, const OpenPlan& plan);
    void bindFields();
    void indexFieldNames();
    void compileFilter();
    void computeRow(qmdb::Cell* row);
    void ensureComputed(const qmdb::Cell* row);
    bool rowAccepted(int storageRow);
    void buildView();
    void refilter();
    void clearRows();
    int keyColumn() const;
    void moveTo(int pos, bool bof, bool eof);
    void reportEnds();
    void afterMove();
    void beginInsert(bool append);
    void postRecord();
    void writeInsert();
    void writeUpdate();
    void writeDelete();
    QString keyCondition(const QString& table, const qmdb::Cell* original,
                         std::vector<std::pair<QByteArray, qmdb::Cell>>& binds);
    QString unchangedCondition(const QString& table, const qmdb::Cell* original,
                               std::vector<std::pair<QByteArray, qmdb::Cell>>& binds) const;
    void rereadAfterConflict();
    void writeField(TField* field, const qmdb::Cell& value);
    void notify(TDataSource::Event event, TField* field = nullptr, int distance = 0);
    void setState(TDataSetState state);
    void resetEditing();
    const qmdb::Cell* readRow() const;
    int findRow(const QString& keyFields, const QVariantList& values, TLocateOptions options);
    void invalidateIndexes() { ++viewVersion_; }
    void detachFromConnection();

    QString name_;
    TADOConnection* connection_ = nullptr;
    TDataSetState state_ = dsInactive;
    bool eof_ = true;
    bool bof_ = true;
    bool modified_ = false;
    int disableCount_ = 0;
    TDataSetState stateWhenDisabled_ = dsInactive;
    QString filterText_;
    bool filtered_ = false;
    uint64_t viewVersion_ = 0;
    TFields fields_;
    uint64_t fieldsStamp_ = 0;
    std::vector<TDataSource*> sources_;
    std::unique_ptr<Impl> d;
};

class TADOTable : public TDataSet {
public:
    explicit TADOTable(TADOConnection* connection = nullptr);
    ~TADOTable() override;

    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& name);
    // Order: a field list "ThID;R" or "DT1 DESC"; IndexName names an index of
    // the table (or is read as such a field list). Setting either on an open
    // table re-reads it in the new order.
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString& names);
    const QString& IndexName() const { return indexName_; }
    void SetIndexName(const QString& name);
    // Detail of another dataset: the rows whose first IndexFieldNames (or,
    // without those, MasterFields' own names) equal the master's MasterFields.
    TDataSource* MasterSource() const { return masterSource(); }
    void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& fields);

protected:
    OpenPlan planOpen() override;
    void masterChanged(bool force) override;
    void fillFromMaster() override;

private:
    void setOrder(QString& setting, const QString& value);
    QStringList detailFieldNames() const;
    std::vector<QVariant> masterValues() const;
    QString orderBy() const;
    QString tableName_;
    QString indexFieldNames_;
    QString indexName_;
    QString masterFields_;
    std::vector<QVariant> lastMasterValues_;
};

class TADOQuery : public TDataSet {
public:
    explicit TADOQuery(TADOConnection* connection = nullptr);
    ~TADOQuery() override;

    TSQLStrings SQL;
    TParameters Parameters;
    // Parameters named like a field of this source's dataset take that
    // field's value of the current row whenever the query opens, and the
    // query re-opens when that row changes.
    TDataSource* DataSource() const { return masterSource(); }
    void SetDataSource(TDataSource* source) { setMasterSource(source); }
    int ExecSQL();  // runs a statement that returns no rows; the rows affected

protected:
    OpenPlan planOpen() override;
    void masterChanged(bool force) override;

private:
    std::vector<QVariant> masterValues() const;
    std::vector<QVariant> lastMasterValues_;
};

class TADOCommand {
public:
    explicit TADOCommand(TADOConnection* connection = nullptr) : connection_(connection) {}
    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection) { connection_ = connection; }
    const QString& CommandText() const { return commandText_; }
    void SetCommandText(const QString& text);
    TParameters Parameters;
    int Execute();  // the rows affected

private:
    TADOConnection* connection_;
    QString commandText_;
};

// Some columns of a row as they were read, so that a later save can tell
// whether another user has changed the row since: the values compare exactly
// as stored (numbers to the last bit, text with its case, blobs byte for
// byte, null only with null). Columns are named by the table they come from,
// so the row may be read through a join and saved through the table.
class TRowImage {
public:
    // Takes the named columns of table from the dataset's current row; a
    // column the dataset does not read from that table is left out.
    void Take(const TDataSet& dataSet, const QString& table, const QStringList& columns);
    // Whether the dataset's current row holds the taken values in the
    // columns it reads from the table.
    bool Matches(const TDataSet& dataSet) const;
    bool IsEmpty() const { return values_.empty(); }
    void Clear() { values_.clear(); }

private:
    QString table_;
    std::vector<std::pair<QString, QVariant>> values_;
};

// Lets a grid read another row than the current one: while a TRecordView
// lives, the dataset's fields answer from row recNo (1-based, numbered as
// RecNo numbers them) and nothing moves. In edit state the row being edited
// answers with its edits; in insert state the stored rows keep their numbers
// and the new row is read through the fields outside any view.
class TRecordView {
public:
    TRecordView(TDataSet* dataSet, int recNo);
    ~TRecordView();
    TRecordView(const TRecordView&) = delete;
    TRecordView& operator=(const TRecordView&) = delete;

private:
    TDataSet* dataSet_;
    const qmdb::Cell* previous_;
};
