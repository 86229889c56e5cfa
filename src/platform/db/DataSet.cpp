/*
 * Holds a query result in memory as rows of cells and shows them through a filtered view and a
 * cursor, with one row at a time edited in a separate buffer before it is written back. Opening
 * plans and loads the rows, binds fields to the result's columns, compiles the filter and builds
 * the view, in that order, because the filter and the view need the bound columns. Moves, edits,
 * posts and deletes then update the position and the Bof/Eof flags and notify every attached data
 * source. Computed fields live in extra columns after the data columns and are filled lazily, row
 * by row. ReadScope and TRecordView briefly change which row the fields read from, and MasterLink
 * lets a detail dataset follow its master.
 */
#include "platform/db/DbPrivate.h"
#include "platform/db/FilterExpr.h"

#include <algorithm>
#include <atomic>
#include <numeric>

using qmdb::Cell;
using qmdb::ColumnInfo;

namespace {

// Raised by writeField and Post when the state is neither edit nor insert.
const QString kNotEditing = QStringLiteral("Datenmenge befindet sich nicht im Editier- oder Einfügemodus");

// Restores the row the fields read from and the state after a calculation,
// a filter test or a look at another row.
class ReadScope {
public:
    // Takes the slot and the state by reference and swaps in the new row and state. The destructor
    // puts back exactly what it found, so scopes can nest, and the old row and state come back
    // even when a handler throws. The scope must not outlive the dataset whose members it refers
    // to.
    ReadScope(const Cell*& slot, const Cell* row, TDataSetState& state, TDataSetState during)
        : slot_(slot), previousRow_(slot), state_(state), previousState_(state)
    {
        slot_ = row;
        state_ = during;
    }
    ~ReadScope()
    {
        slot_ = previousRow_;
        state_ = previousState_;
    }

private:
    const Cell*& slot_;
    const Cell* previousRow_;
    TDataSetState& state_;
    TDataSetState previousState_;
};

}  // namespace

// Follows the master's current row for a detail dataset.
struct TDataSet::MasterLink : TDataLink {
    // Every master event becomes a call to masterChanged. Only a change in the master's active
    // state passes true.
    explicit MasterLink(TDataSet& detail) : detail(detail) {}
    TDataSet& detail;

protected:
    void ActiveChanged() override { detail.masterChanged(true); }
    void DataSetChanged() override { detail.masterChanged(false); }
    void DataSetScrolled(int) override { detail.masterChanged(false); }
    void RecordChanged(TField*) override { detail.masterChanged(false); }
    void CheckBrowseMode() override
    {
        // Forwarded only to an open detail, because CheckBrowseMode fails through checkActive on a
        // closed dataset.
        if (detail.Active())
            detail.CheckBrowseMode();
    }
};

TDataSet::Impl::Impl() = default;
TDataSet::Impl::~Impl() = default;

// The new dataset is inactive, so the checkInactive inside SetConnection passes.
TDataSet::TDataSet(TADOConnection* connection) : d(std::make_unique<Impl>()) { SetConnection(connection); }

TDataSet::~TDataSet()
{
    // The master link goes first, before the data sources and the connection are let go.
    d->master.reset();
    // A copy is walked, so the source list may change while the loop runs.
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        source->dataSet_ = nullptr;
    if (connection_)
        std::erase(connection_->dataSets_, this);
}

void TDataSet::SetConnection(TADOConnection* connection)
{
    // Setting the same connection again does nothing, even while the dataset is open. Any real
    // change requires a closed dataset, and the registration moves from the old connection's
    // dataSets_ list to the new one's.
    if (connection == connection_)
        return;
    checkInactive("die Verbindung wechseln");
    if (connection_)
        std::erase(connection_->dataSets_, this);
    connection_ = connection;
    if (connection_)
        connection_->dataSets_.push_back(this);
}

// Closes the dataset without hooks or notifications: the rows, the view and the position are
// dropped and the connection pointer is cleared.
void TDataSet::detachFromConnection()
{
    state_ = dsInactive;
    d->store.reset(0);
    d->view.clear();
    d->pos = -1;
    connection_ = nullptr;
}

// Callers rely on this not returning. FieldByName, for one, has no return after it.
void TDataSet::fail(const QString& message) const { qmdb::raiseFor(name_, message); }

void TDataSet::checkActive() const
{
    if (!Active())
        fail(QStringLiteral("Die Operation ist bei geschlossener Datenmenge nicht möglich."));
}

void TDataSet::checkInactive(const char* what) const
{
    if (Active())
        fail(QStringLiteral("Bei geöffneter Datenmenge kann man nicht %1.").arg(QString::fromUtf8(what)));
}

// ---------------------------------------------------------------- notifications

void TDataSet::notify(TDataSource::Event event, TField* field, int distance)
{
    // While controls are disabled, every event except CheckBrowseMode is dropped, so controls can
    // still hand in a pending edit before it is posted.
    if (disableCount_ > 0 && event != TDataSource::Event::CheckBrowseMode)
        return;
    // A handler may detach sources during the loop, so a source no longer in sources_ is skipped
    // instead of called.
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end())
            source->dataEvent(event, field, distance);
}

void TDataSet::setState(TDataSetState state)
{
    // Only a real change of state notifies.
    if (state_ == state)
        return;
    state_ = state;
    notify(TDataSource::Event::StateChanged);
}

void TDataSet::DisableControls()
{
    // The calls nest. The state at the outermost call is kept to compare against in
    // EnableControls.
    if (disableCount_++ == 0)
        stateWhenDisabled_ = state_;
}

void TDataSet::EnableControls()
{
    // An unmatched call is ignored. Only the outermost call sends events, and it sends one summary
    // instead of the events that were dropped.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // If the dataset opened or closed in between, only ActiveChanged is sent. Otherwise
    // StateChanged is sent if the state differs, then DataSetChanged while the dataset is open.
    // Close plus Open (browse to browse) therefore yields a single DataSetChanged.
    if ((stateWhenDisabled_ == dsInactive) != (state_ == dsInactive)) {
        notify(TDataSource::Event::ActiveChanged);
        return;
    }
    if (state_ != stateWhenDisabled_)
        notify(TDataSource::Event::StateChanged);
    if (Active())
        notify(TDataSource::Event::DataSetChanged);
}

// ---------------------------------------------------------------- fields

namespace {

// A hash that agrees with QString::compare(Qt::CaseInsensitive) on names of
// the same length: each unit folded, and whatever does not fold to ASCII
// counted alike (a folded surrogate never equals a folded BMP character).
inline size_t foldedUnit(char16_t u)
{
    // ASCII capitals are lowered by adding 32. Any other unit is case-folded by Qt, and whatever
    // does not fold into ASCII maps to the one value 0xFFFF. Names that compare equal therefore
    // always hash equal, while names that differ only in non-ASCII letters collide and are told
    // apart by the name test in probeField.
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    const char16_t folded = QChar::toCaseFolded(u);
    return folded < 0x80 ? folded : 0xFFFF;
}

constexpr size_t kNameHashSeed = 0xcbf29ce484222325ULL;

// One xor-then-multiply step per folded UTF-16 unit.
inline size_t mixName(size_t h, size_t unit) { return (h ^ unit) * 0x100000001b3ULL; }

size_t nameHash(QStringView name)
{
    size_t h = kNameHashSeed;
    for (QChar c : name)
        h = mixName(h, foldedUnit(c.unicode()));
    return h;
}

}  // namespace

void TDataSet::indexFieldNames()
{
    // The counter is shared by all datasets, so each rebuild of any dataset gets a stamp no other
    // rebuild has.
    static std::atomic<uint64_t> stamps{0};
    fieldsStamp_ = ++stamps;
    const size_t count = fields_.list_.size();
    // The table size is a power of two, at least 8 and at least twice the field count, so it is
    // never more than half full and every probe ends at an empty slot. For example, 3 fields give
    // 8 slots and 5 fields give 16.
    size_t size = 8;
    while (size < count * 2)
        size *= 2;
    // Each slot holds a (full hash, field index) pair, and an index of -1 marks an empty slot.
    d->nameSlots.assign(size, {0, -1});
    const size_t mask = size - 1;
    for (size_t i = 0; i < count; ++i) {
        const size_t h = nameHash(fields_.list_[i]->fieldName_);
        size_t slot = h & mask;
        // Linear probing: colliding and duplicate names each take the next free slot, and a lookup
        // returns the first one it meets.
        while (d->nameSlots[slot].second >= 0)
            slot = (slot + 1) & mask;
        d->nameSlots[slot] = {h, static_cast<int>(i)};
    }
}

namespace {

// The first field along the probe sequence of hash that sameName accepts.
template <typename SameName>
TField* probeField(const std::vector<std::pair<size_t, int>>& table, const TFields& fields, size_t hash,
                   SameName sameName)
{
    // Before any index exists, nothing is found.
    if (table.empty())
        return nullptr;
    const size_t mask = table.size() - 1;
    // The scan stops at the first empty slot. The stored full hash is compared before the costlier
    // name test.
    for (size_t slot = hash & mask; table[slot].second >= 0; slot = (slot + 1) & mask)
        if (table[slot].first == hash)
            if (TField* f = fields[table[slot].second]; sameName(f->FieldName()))
                return f;
    return nullptr;
}

}  // namespace

TField* TDataSet::FindField(const QString& name) const
{
    // The same-length requirement matches the condition under which nameHash agrees with the
    // case-insensitive compare.
    return probeField(d->nameSlots, fields_, nameHash(name), [&](const QString& candidate) {
        return candidate.size() == name.size() && candidate.compare(name, Qt::CaseInsensitive) == 0;
    });
}

TField* TDataSet::FindField(const char* name) const
{
    // Hashes the bytes directly, without building a QString. For ASCII, n counts both bytes and
    // UTF-16 units.
    size_t h = kNameHashSeed;
    qsizetype n = 0;
    for (const char* p = name; *p; ++p, ++n) {
        // Any byte above 0x7F sends the lookup through the UTF-8 QString overload.
        if (static_cast<unsigned char>(*p) >= 0x80)
            return FindField(QString::fromUtf8(name));
        h = mixName(h, foldedUnit(static_cast<unsigned char>(*p)));
    }
    return probeField(d->nameSlots, fields_, h, [&](const QString& candidate) {
        if (candidate.size() != n)
            return false;
        const QChar* c = candidate.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t a = c[i].unicode();
            const auto b = static_cast<unsigned char>(name[i]);
            if (a == b)
                continue;
            // A non-ASCII candidate unit may still fold to an ASCII letter, so Qt's comparison
            // decides.
            if (a >= 0x80)  // a character that folds to ASCII, as the Kelvin sign does
                return candidate.compare(QLatin1StringView(name, n), Qt::CaseInsensitive) == 0;
            // Two ASCII units match when they differ only in bit 0x20 and are letters. The range
            // check keeps pairs such as '@' (0x40) and '`' (0x60) from matching.
            const char16_t lower = b | 0x20;
            if ((a | 0x20) != lower || lower < 'a' || lower > 'z')
                return false;
        }
        return true;
    });
}

TField* TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return f;
    fail(qmdb::fieldNotFound(name));
}

TField* TDataSet::FieldByName(const char* name) const
{
    if (TField* f = FindField(name))
        return f;
    fail(qmdb::fieldNotFound(QString::fromUtf8(name)));
}

TField* TDataSet::AddField(const QString& name, TFieldType type, TFieldKind kind, int size)
{
    // Only allowed while the dataset is closed. Names must be unique, case-insensitively, among
    // declared fields; fields left from an earlier opening do not count.
    checkInactive("Felder hinzufügen");
    for (const auto& f : d->owned)
        if (f->declared_ && f->fieldName_.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Das Feld '%1' ist bereits vorhanden.").arg(name));
    auto field = std::unique_ptr<TField>(new TField(this, name, type, kind, size));
    field->declared_ = true;
    TField* f = field.get();
    d->owned.push_back(std::move(field));
    // Lookup and calculated fields join the computed list, which gives them columns after the data
    // columns when the fields are bound.
    if (kind != fkData)
        d->computed.push_back(f);
    fields_.list_.push_back(f);  // found by name while the dataset is closed, as declared fields are
    // Rebuilt at once, so FindField sees the new field before the dataset opens.
    indexFieldNames();
    return f;
}

// Data fields follow the result's columns; a field of the same name keeps its
// object (and what code set on it) from one opening to the next.
void TDataSet::bindFields()
{
    // Columns must agree in hidden flag, size, name, origin table and origin column. The types may
    // differ, and the fast path refreshes them.
    const auto sameLayout = [](const qmdb::Description* a, const qmdb::Description* b) {
        if (a == b)
            return true;
        if (!a || !b || a->columns.size() != b->columns.size())
            return false;
        for (size_t i = 0; i < a->columns.size(); ++i) {
            const ColumnInfo &x = a->columns[i], &y = b->columns[i];
            if (x.hidden != y.hidden || x.size != y.size || x.name != y.name || x.table != y.table ||
                x.origin != y.origin)
                return false;
        }
        return true;
    };
    // Another statement with the same columns (the calendar's two, say)
    // binds as the last one did.
    if (d->boundOwned == d->owned.size() && sameLayout(d->bindings.get(), d->columns.description.get())) {
        d->bindings = d->columns.description;
        // The same columns and fields as the last time: the same bindings,
        // with the types of this result.
        for (TField* f : fields_.list_)
            if (f->fieldKind_ == fkData) {
                const auto c = static_cast<size_t>(f->column_);
                f->dataType_ = d->types[c];
                // A column with no origin table (an expression) or an auto-number cannot be
                // written through the field.
                f->computedReadOnly_ = d->columns[c].table.isEmpty() || d->types[c] == ftAutoInc;
            }
        return;
    }
    // With no field made since, the field a name chose the last time is the
    // one it chooses again; results alike in their columns find it in place.
    const bool sameFields = d->boundOwned == d->owned.size();
    // Lets the k-th visible column try the k-th field of the last list first. This is cheap when
    // the names come in the same order as before.
    const std::vector<TField*> previous = sameFields ? fields_.list_ : std::vector<TField*>();
    d->bindings.reset();
    // A column of -1 marks a field as unclaimed, so each field binds to at most one column.
    for (const auto& f : d->owned)
        if (f->fieldKind_ == fkData)
            f->column_ = -1;
    std::vector<TField*> list;
    for (int c = 0; c < d->dataColumns; ++c) {
        const ColumnInfo& col = d->columns[static_cast<size_t>(c)];
        if (col.hidden)
            continue;
        TField* field = nullptr;
        if (const size_t k = list.size(); k < previous.size()) {
            TField* f = previous[k];
            if (f->fieldKind_ == fkData && f->column_ < 0 && f->fieldName_.size() == col.name.size() &&
                f->fieldName_.compare(col.name, Qt::CaseInsensitive) == 0)
                field = f;
        }
        // A field declared by code before one left from an earlier opening.
        if (!field)
            for (const auto& f : d->owned)
                if (f->fieldKind_ == fkData && f->column_ < 0 &&
                    f->fieldName_.compare(col.name, Qt::CaseInsensitive) == 0 && (!field || f->declared_))
                    field = f.get();
        const TFieldType type = d->types[static_cast<size_t>(c)];
        // An unmatched column gets a new, undeclared field that is kept for later openings.
        if (!field) {
            d->owned.push_back(std::unique_ptr<TField>(new TField(this, col.name, type, fkData, col.size)));
            field = d->owned.back().get();
        }
        field->column_ = c;
        field->dataType_ = type;
        field->size_ = col.size;
        field->originTable_ = col.table;
        field->originColumn_ = col.origin;
        field->computedReadOnly_ = col.table.isEmpty() || type == ftAutoInc;
        list.push_back(field);
    }
    // A field declared by code whose name the result lacks makes the bind fail.
    for (const auto& f : d->owned)
        if (f->declared_ && f->fieldKind_ == fkData && f->column_ < 0)
            fail(qmdb::fieldNotFound(f->fieldName_));
    // Computed fields take the columns right after the data columns, in the order they were added.
    int column = d->dataColumns;
    for (TField* f : d->computed) {
        f->column_ = column++;
        list.push_back(f);
    }
    fields_.list_ = std::move(list);
    indexFieldNames();
    // Remembered for the next bind's fast path and the pairing by position.
    d->boundOwned = d->owned.size();
    d->bindings = d->columns.description;
}

// ---------------------------------------------------------------- reading rows

static Cell cellFor(qmdb::RowStore& store, const QVariant& value)
{
    // Invalid and null values both become the empty cell. True is stored as -1. Unsigned 64-bit
    // values go through toLongLong. Byte arrays and everything else are kept in the store as a
    // blob or as text.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool: return Cell::integer(value.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return Cell::integer(value.toLongLong());
    case QMetaType::Double: return Cell::real(value.toDouble());
    case QMetaType::QByteArray: return store.blob(value.toByteArray());
    default: return store.text(value.toString());
    }
}

// Lookup values first, then OnCalcFields, when a row is first read (the
// current one at once), each time the cursor comes to it and as it is
// changed; not for every row at opening, of which a program may read few.
void TDataSet::computeRow(Cell* row)
{
    // When computedMark is set, a 1 in that column records that the row's computed fields are
    // filled, so ensureComputed skips the row next time.
    if (d->computed.empty())
        return;
    if (d->computedMark >= 0)
        row[d->computedMark] = Cell::integer(1);
    // Field reads now come from this row, and the dsCalcFields state lets writeField store
    // computed values into it.
    ReadScope scope(d->readOverride, row, state_, dsCalcFields);
    // Computed columns are cleared first, so a lookup without a match, or one skipped because its
    // dataset is closed, leaves null. OnCalcFields also starts from empty values.
    for (TField* f : d->computed)
        row[f->column_] = Cell();
    for (TField* f : d->computed) {
        if (f->fieldKind_ != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active())
            continue;
        QVariantList keys;
        for (const QString& name : qmdb::splitNames(f->KeyFields))
            keys << FieldByName(name)->AsVariant();
        const QVariant value = f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
        row[f->column_] = cellFor(d->store, value);
    }
    if (OnCalcFields)
        OnCalcFields(this);
}

void TDataSet::ensureComputed(const Cell* row)
{
    // A null mark means the row was never computed. The row lives in the store and may be written.
    if (d->computedMark >= 0 && row[d->computedMark].isNull())
        computeRow(const_cast<Cell*>(row));
}

bool TDataSet::rowAccepted(int storageRow)
{
    const Cell* row = d->store.row(storageRow);
    if (d->filter)
        ensureComputed(row);  // the filter may name a computed field
    if (d->filter && !d->filter->matches(d->store, row))
        return false;
    if (!OnFilterRecord)
        return true;
    ReadScope scope(d->readOverride, row, state_, dsFilter);
    bool accept = true;
    OnFilterRecord(this, accept);
    return accept;
}

void TDataSet::buildView()
{
    const int rows = d->store.rowCount();
    // The view holds storage row indexes, starting as 0..n-1 in stored order. It is narrowed only
    // while Filtered is on and there is an expression or a handler.
    d->view.resize(static_cast<size_t>(rows));
    std::iota(d->view.begin(), d->view.end(), 0);
    if (filtered_ && (d->filter || OnFilterRecord))
        std::erase_if(d->view, [this](int r) { return !rowAccepted(r); });
    invalidateIndexes();
}

void TDataSet::compileFilter()
{
    // Blank or whitespace-only text means no filter.
    if (filterText_.trimmed().isEmpty()) {
        d->filter.reset();
        return;
    }
    // Field names are resolved to columns at compile time, so this must follow bindFields. An
    // unknown name makes FieldByName fail, and so does the parse.
    d->filter = qmdb::FilterExpr::parse(filterText_, [this](const QString& name) {
        const TField* f = FieldByName(name);
        return qmdb::FilterField{f->column_, qmdb::valueClass(f->dataType_)};
    });
}

void TDataSet::clearRows()
{
    d->store.reset(0);
    d->view.clear();
    d->pos = -1;
    bof_ = eof_ = true;
    // A new generation makes every earlier bookmark invalid.
    ++d->generation;
    invalidateIndexes();
}

// Reads the result into memory: the rows, then their computed fields, then
// the view the filter lets through.
void TDataSet::openRows()
{
    try {
        // A schema that changes again and again between plan and read is
        // read, the third time, as SQLite prepared the statement.
        for (int attempt = 0; attempt < 3; ++attempt) {
            connection_->impl().checkSchema();
            // Loading and binding are repeated as a whole while loadRows reports that the rows it
            // read did not fit the plan.
            if (loadRows(planOpen(), attempt < 2))
                break;
        }
        bindFields();
        compileFilter();
        buildView();
        // The cursor starts on the first row of the view, or at -1 when the view is empty.
        d->pos = d->view.empty() ? -1 : 0;
        bof_ = true;
        eof_ = d->view.empty();
        ++d->generation;
        afterMove();
    } catch (...) {
        // Any failure leaves no rows behind before the exception goes on.
        clearRows();
        throw;
    }
}

// ---------------------------------------------------------------- open and close

void TDataSet::Open()
{
    if (Active())
        return;
    // The BeforeOpen hook and the connection's own Open come after this check, so a dataset
    // without a connection fails before either.
    if (!connection_)
        fail(QStringLiteral("Es ist keine Verbindung zur Datenbank angegeben."));
    if (BeforeOpen)
        BeforeOpen(this);
    connection_->Open();
    // Inside OnCalcFields and OnFilterRecord the dataset already counts as open.
    state_ = dsBrowse;
    try {
        openRows();
    } catch (...) {
        state_ = dsInactive;
        throw;
    }
    notify(TDataSource::Event::ActiveChanged);
    if (AfterOpen)
        AfterOpen(this);
    // AfterScroll fires only when the open dataset has a current row.
    if (!IsEmpty() && AfterScroll)
        AfterScroll(this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    // A pending edit is discarded, not posted.
    resetEditing();
    state_ = dsInactive;
    clearRows();
    notify(TDataSource::Event::ActiveChanged);
    if (AfterClose)
        AfterClose(this);
}

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::reopenEvents()
{
    // With controls disabled, the close and the open reach data sources as one summary when
    // EnableControls runs. EnableControls also runs on failure, so the disable count stays
    // balanced.
    DisableControls();
    try {
        Close();
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// The column that tells a row again after re-reading: the rowid a table
// carries, else an auto-number.
int TDataSet::keyColumn() const
{
    // Only the first auto-number column counts.
    if (d->rowidColumn >= 0)
        return d->rowidColumn;
    for (int c = 0; c < d->dataColumns; ++c)
        if (d->types[static_cast<size_t>(c)] == ftAutoInc)
            return c;
    return -1;
}

void TDataSet::reload(bool keepPosition)
{
    const int oldPos = d->pos;
    Cell oldKey{};
    // The current row's key is remembered only when the position is to be kept and the row has a
    // key column.
    if (const int key = keyColumn(); keepPosition && key >= 0 && oldPos >= 0)
        oldKey = d->store.row(d->view[static_cast<size_t>(oldPos)])[key];
    try {
        openRows();
    } catch (...) {
        state_ = dsInactive;
        notify(TDataSource::Event::ActiveChanged);
        throw;
    }
    const int key = keyColumn();
    if (keepPosition && !d->view.empty()) {
        // The old position, clamped into the new view, is the fallback. For example, old position
        // 9 in a new view of 5 rows gives 4. A row whose integer key equals the old one takes
        // precedence.
        int pos = std::clamp(oldPos, 0, static_cast<int>(d->view.size()) - 1);
        if (oldKey.kind == Cell::Int && key >= 0)
            for (size_t p = 0; p < d->view.size(); ++p) {
                const Cell& c = d->store.row(d->view[p])[key];
                if (c.kind == Cell::Int && c.i == oldKey.i) {
                    pos = static_cast<int>(p);
                    break;
                }
            }
        d->pos = pos;
        // Without keepPosition, openRows has already placed the cursor on the first row.
        reportEnds();
        afterMove();
    }
    notify(TDataSource::Event::DataSetChanged);
}

void TDataSet::Refresh()
{
    checkActive();
    // A pending edit is posted or cancelled before the rows are read again.
    CheckBrowseMode();
    reload(true);
}

// ---------------------------------------------------------------- cursor

void TDataSet::afterMove()
{
    // The current row's computed fields are recomputed each time the cursor arrives, so they
    // reflect the other rows and datasets as they are then.
    if (d->pos >= 0 && !d->computed.empty())
        computeRow(d->store.row(d->view[static_cast<size_t>(d->pos)]));
}

// A move that only reaches an end is told too: a navigator greys its buttons
// by Bof and Eof.
void TDataSet::moveTo(int pos, bool bof, bool eof)
{
    const int old = d->pos;
    // Moves that only reach an end still send Scrolled, with distance 0. AfterScroll runs on every
    // call, even when nothing changed.
    const bool endsChanged = bof != bof_ || eof != eof_;
    d->pos = pos;
    bof_ = bof;
    eof_ = eof;
    if (pos != old) {
        afterMove();
        notify(TDataSource::Event::Scrolled, nullptr, pos - old);
    } else if (endsChanged) {
        notify(TDataSource::Event::Scrolled);
    }
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::reportEnds()
{
    const int last = static_cast<int>(d->view.size()) - 1;
    // For an empty view, last is -1 and pos is -1, so both flags come out true.
    bof_ = d->pos <= 0;
    eof_ = d->pos == last;
}

void TDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    // In an empty view the cursor goes to -1 and both ends are flagged.
    moveTo(d->view.empty() ? -1 : 0, true, d->view.empty());
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    moveTo(static_cast<int>(d->view.size()) - 1, d->view.empty(), true);
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    // A move away from an end already flagged does nothing. Otherwise the target is clamped into
    // the view, and the flag for that end is set when the clamp cut the move short. For example,
    // with 5 rows at position 3, MoveBy(3) stops at 4, moves 1 instead of 3, and sets Eof. The
    // return value is the distance actually moved.
    const int count = static_cast<int>(d->view.size());
    int pos = d->pos;
    bool bof = bof_, eof = eof_;
    if (count == 0) {
        bof = eof = true;
    } else if (distance > 0 && !eof_) {
        pos = std::min(d->pos + distance, count - 1);
        eof = pos - d->pos < distance;
        bof = bof && pos == d->pos;
    } else if (distance < 0 && !bof_) {
        pos = std::max(d->pos + distance, 0);
        bof = pos - d->pos > distance;
        eof = eof && pos == d->pos;
    }
    const int moved = pos - d->pos;
    moveTo(pos, bof, eof);
    return moved;
}

int TDataSet::RecNo() const
{
    // Record numbers count from 1. Both an insert and a closed dataset report 0.
    if (state_ == dsInsert || state_ == dsInactive)
        return 0;
    return d->pos + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    const int count = static_cast<int>(d->view.size());
    if (count == 0)
        return;
    // Out-of-range numbers are clamped into 1..count, and the current record is left without any
    // event.
    const int target = std::clamp(recNo, 1, count);
    if (target == RecNo())
        return;
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    moveTo(target - 1, false, false);
}

int TDataSet::InsertRecNo() const { return state_ == dsInsert ? d->insertPos + 1 : 0; }

// Counts the rows of the filtered view, not the stored ones.
int TDataSet::RecordCount() const { return Active() ? static_cast<int>(d->view.size()) : 0; }

// ---------------------------------------------------------------- locate and lookup

// The view position of the first row whose fields equal the values. A search
// on the same fields twice without a change in between builds a hash index,
// so repeated locates cost a lookup instead of a scan.
int TDataSet::findRow(const QString& keyFields, const QVariantList& values, TLocateOptions options)
{
    // The list of names must be non-empty and as long as the list of values.
    const QStringList names = qmdb::splitNames(keyFields);
    if (names.isEmpty() || names.size() != values.size())
        fail(QStringLiteral("Die Anzahl der Suchwerte passt nicht zu den Feldern '%1'.").arg(keyFields));
    std::vector<int> columns;
    std::vector<qmdb::ValueClass> classes;
    std::vector<qmdb::Operand> ops;
    for (int i = 0; i < names.size(); ++i) {
        const TField* f = FieldByName(names[i]);
        columns.push_back(f->column_);
        classes.push_back(qmdb::valueClass(f->dataType_));
        ops.push_back(qmdb::operandFor(values[i], classes.back()));
    }
    const bool partial = options & loPartialKey;
    // Computed fields are filled on demand only when a key column lies past the data columns.
    const bool computedKey = std::any_of(columns.begin(), columns.end(), [&](int c) { return c >= d->dataColumns; });
    const auto matches = [&](int storageRow) {
        const Cell* row = d->store.row(storageRow);
        if (computedKey)
            ensureComputed(row);
        for (size_t i = 0; i < columns.size(); ++i)
            if (!qmdb::matchesValue(d->store, row[columns[i]], classes[i], ops[i], partial))
                return false;
        return true;
    };
    // Folds each column's hash into the running value with shifts and a fixed odd constant, so the
    // order of the columns matters.
    const auto combine = [](size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
    // Partial-key searches always scan and never build an index.
    if (!partial) {
        LocateIndex* index = nullptr;
        for (LocateIndex& ix : d->indexes)
            if (ix.columns == columns && ix.version == viewVersion_)
                index = &ix;
        if (!index && d->lastScanColumns == columns && d->lastScanVersion == viewVersion_) {
            // At most four indexes are kept, and the oldest is dropped to make room for a new one.
            if (d->indexes.size() >= 4)
                d->indexes.erase(d->indexes.begin());
            LocateIndex& ix = d->indexes.emplace_back();
            ix.columns = columns;
            ix.version = viewVersion_;
            ix.entries.reserve(d->view.size());
            for (size_t p = 0; p < d->view.size(); ++p) {
                const Cell* row = d->store.row(d->view[p]);
                if (computedKey)
                    ensureComputed(row);
                size_t h = 0;
                for (size_t i = 0; i < columns.size(); ++i)
                    h = combine(h, qmdb::hashValue(d->store, row[columns[i]], classes[i]));
                ix.entries.emplace_back(h, static_cast<int>(p));
            }
            // Entries are sorted as (hash, view position) pairs. Searching for (h, -1) then lands
            // on the first entry with hash h, because positions are never negative.
            std::sort(ix.entries.begin(), ix.entries.end());
            index = &ix;
        }
        if (index) {
            size_t h = 0;
            for (size_t i = 0; i < ops.size(); ++i)
                h = combine(h, qmdb::hashOperand(ops[i], classes[i]));
            auto it = std::lower_bound(index->entries.begin(), index->entries.end(), std::make_pair(h, -1));
            for (; it != index->entries.end() && it->first == h; ++it)
                if (matches(d->view[static_cast<size_t>(it->second)]))
                    return it->second;
            return -1;
        }
        // Remembers this scan, so the same search repeated without a change builds an index.
        d->lastScanColumns = columns;
        d->lastScanVersion = viewVersion_;
    }
    for (size_t p = 0; p < d->view.size(); ++p)
        if (matches(d->view[p]))
            return static_cast<int>(p);
    return -1;
}

// The values of a Locate or Lookup: a list as it is, a single value as a list of one.
static QVariantList keyList(const QVariant& keyValues)
{
    // Only a QVariantList is spread into several values. Every other value, even an invalid one,
    // becomes a list of one.
    if (keyValues.typeId() == QMetaType::QVariantList)
        return keyValues.toList();
    return {keyValues};
}

bool TDataSet::Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    // BeforeScroll fires even when no row is found, and then the cursor stays where it was.
    if (BeforeScroll)
        BeforeScroll(this);
    const int pos = findRow(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    moveTo(pos, false, false);
    return true;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    return Locate(keyFields, keyList(keyValues), options);
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields)
{
    checkActive();
    // Searches with no options, so a lookup is always an exact match on the full key.
    const int pos = findRow(keyFields, keyValues, 0);
    if (pos < 0)
        return {};
    const QStringList names = qmdb::splitNames(resultFields);
    // The scope is handed a local copy of the state, so state_ itself is untouched. Fields read
    // from the found row while the cursor stays put.
    TDataSetState state = state_;
    ReadScope scope(d->readOverride, d->store.row(d->view[static_cast<size_t>(pos)]), state, state);
    // No match gives an invalid QVariant. One result name gives the value itself, and several give
    // a list in the order named.
    if (names.size() == 1)
        return FieldByName(names.first())->AsVariant();
    QVariantList result;
    for (const QString& name : names)
        result << FieldByName(name)->AsVariant();
    return result;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    return Lookup(keyFields, keyList(keyValues), resultFields);
}

TBookmark TDataSet::GetBookmark() const
{
    // A bookmark pairs the generation with a storage row. A closed dataset or an empty view gives
    // row -1, which is never valid.
    if (!Active() || d->pos < 0)
        return {d->generation, -1};
    return {d->generation, d->view[static_cast<size_t>(d->pos)]};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    // A bookmark is valid only within the same generation, and only while its row is still in the
    // view; a filter may have dropped it.
    return Active() && bookmark.generation == d->generation && bookmark.row >= 0 &&
           std::find(d->view.begin(), d->view.end(), bookmark.row) != d->view.end();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    checkActive();
    if (!BookmarkValid(bookmark))
        fail(QStringLiteral("Der Datensatz des Lesezeichens ist nicht mehr vorhanden."));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    const auto it = std::find(d->view.begin(), d->view.end(), bookmark.row);
    moveTo(static_cast<int>(it - d->view.begin()), false, false);
}

// ---------------------------------------------------------------- filter

void TDataSet::refilter()
{
    buildView();
    // After refiltering, the cursor goes back to the first row of the new view.
    d->pos = d->view.empty() ? -1 : 0;
    bof_ = true;
    eof_ = d->view.empty();
    afterMove();
    notify(TDataSource::Event::DataSetChanged);
}

void TDataSet::SetFilter(const QString& text)
{
    if (text == filterText_)
        return;
    // While the dataset is closed, the text is only stored. openRows compiles it.
    if (!Active()) {
        filterText_ = text;
        return;
    }
    CheckBrowseMode();
    const QString previous = filterText_;
    filterText_ = text;
    try {
        compileFilter();
    } catch (...) {
        // Text that fails to compile is rolled back, and the previous filter is compiled again
        // before the error goes on.
        filterText_ = previous;
        compileFilter();
        throw;
    }
    // A new filter text changes the rows only while Filtered is on.
    if (filtered_)
        refilter();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (Active())
        CheckBrowseMode();
    filtered_ = filtered;
    if (Active())
        refilter();
}

// ---------------------------------------------------------------- editing

bool TDataSet::CanModify() const
{
    if (!Active() || !connection_ || connection_->ReadOnly())
        return false;
    // A dataset is modifiable if at least one data column comes from a table.
    for (int c = 0; c < d->dataColumns; ++c)
        if (!d->columns[static_cast<size_t>(c)].table.isEmpty())
            return true;
    return false;
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        fail(QStringLiteral("Die Datenmenge kann nicht geändert werden."));
}

void TDataSet::resetEditing()
{
    d->editRow.clear();
    d->assigned.clear();
    d->editStorageRow = -1;
    d->insertPos = -1;
    modified_ = false;
}

void TDataSet::writeField(TField* field, const Cell& value)
{
    checkActive();
    // Two modes. While computed fields are calculated, a lookup or calculated field is written
    // into the row under calculation. Any other write needs edit or insert state and goes into the
    // edit buffer.
    const bool calculating = state_ == dsCalcFields && field->fieldKind_ != fkData;
    if (!calculating) {
        if (!IsEditing())
            fail(kNotEditing);
        if (field->fieldKind_ == fkData && field->ReadOnly())
            fail(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(field->fieldName_));
    }
    if (field->column_ < 0)
        fail(qmdb::fieldNotFound(field->fieldName_));
    Cell* row = calculating ? const_cast<Cell*>(d->readOverride) : d->editRow.data();
    row[field->column_] = value;
    // Only a data field set while editing marks its column as assigned and the record as modified.
    // Computed fields are then recalculated from the buffer before RecordChanged and OnChange.
    if (calculating || field->fieldKind_ != fkData)
        return;
    d->assigned[static_cast<size_t>(field->column_)] = 1;
    modified_ = true;
    computeRow(d->editRow.data());
    notify(TDataSource::Event::RecordChanged, field);
    if (field->OnChange)
        field->OnChange(field);
}

void TDataSet::Edit()
{
    checkActive();
    if (IsEditing())
        return;
    // Editing an empty view starts an insert instead.
    if (d->view.empty()) {
        Insert();
        return;
    }
    checkCanModify();
    if (BeforeEdit)
        BeforeEdit(this);
    const int storageRow = d->view[static_cast<size_t>(d->pos)];
    const Cell* row = d->store.row(storageRow);
    // The edit buffer is a copy of the stored row, so the stored row stays as it was until Post.
    d->editRow.assign(row, row + d->store.width());
    d->assigned.assign(static_cast<size_t>(d->store.width()), 0);
    d->editStorageRow = storageRow;
    modified_ = false;
    setState(dsEdit);
    notify(TDataSource::Event::RecordChanged);
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::Insert() { beginInsert(false); }

void TDataSet::Append() { beginInsert(true); }

void TDataSet::beginInsert(bool append)
{
    checkActive();
    // A pending edit is posted or cancelled before the new row begins.
    CheckBrowseMode();
    checkCanModify();
    if (BeforeInsert)
        BeforeInsert(this);
    if (BeforeScroll)
        BeforeScroll(this);
    d->editRow.assign(static_cast<size_t>(d->store.width()), Cell());
    d->assigned.assign(static_cast<size_t>(d->store.width()), 0);
    d->editStorageRow = -1;
    // Append places the new row after the last one. Insert places it at the cursor, or at 0 in an
    // empty view.
    d->insertPos = append ? static_cast<int>(d->view.size()) : std::max(d->pos, 0);
    setState(dsInsert);
    try {
        fillFromMaster();
        computeRow(d->editRow.data());
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        resetEditing();
        setState(dsBrowse);
        throw;
    }
    // Cleared only after the master values and OnNewRecord, so their defaults do not count as
    // changes. CheckBrowseMode therefore cancels a new row nobody touched.
    modified_ = false;
    bof_ = eof_ = false;
    notify(TDataSource::Event::DataSetChanged);
    if (AfterInsert)
        AfterInsert(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::Post()
{
    checkActive();
    if (!IsEditing())
        fail(kNotEditing);
    // Lets controls write what they hold into the fields before the row is posted.
    notify(TDataSource::Event::UpdateData);
    postRecord();
}

// Writes the row, then takes it into the stored rows, which so remember what
// was written; a failing write leaves the dataset editing with everything
// typed, except that a row another user changed meanwhile is read again.
void TDataSet::postRecord()
{
    if (BeforePost)
        BeforePost(this);
    const bool inserting = state_ == dsInsert;
    // An insert always writes. An edit writes only if some field was changed.
    try {
        if (inserting)
            writeInsert();
        else if (modified_)
            writeUpdate();
    } catch (const ERowChanged&) {
        // Only a row changed by another user is read again. Any other failure leaves the edit
        // buffer and the state as they were.
        rereadAfterConflict();
        throw;
    }
    int storageRow = d->editStorageRow;
    if (inserting) {
        storageRow = d->store.appendRow();
        // The new row enters the view at the position chosen when the insert began, and the cursor
        // moves to it.
        d->view.insert(d->view.begin() + d->insertPos, storageRow);
        d->pos = d->insertPos;
    }
    // The buffer is copied into the stored row before it is reset, so the stored row holds what
    // was written.
    std::copy(d->editRow.begin(), d->editRow.end(), d->store.row(storageRow));
    resetEditing();
    reportEnds();
    invalidateIndexes();
    setState(dsBrowse);
    afterMove();
    notify(TDataSource::Event::DataSetChanged);
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    if (!IsEditing())
        return;
    // The inserted row never entered the view, so nothing needs removing and the cursor stays
    // where it was.
    if (BeforeCancel)
        BeforeCancel(this);
    resetEditing();
    reportEnds();
    setState(dsBrowse);
    notify(TDataSource::Event::DataSetChanged);
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::CheckBrowseMode()
{
    checkActive();
    // Sent even while controls are disabled. An edit with changes is then posted, and one without
    // changes is cancelled.
    notify(TDataSource::Event::CheckBrowseMode);
    if (!IsEditing())
        return;
    notify(TDataSource::Event::UpdateData);
    if (modified_)
        postRecord();
    else
        Cancel();
}

void TDataSet::Delete()
{
    checkActive();
    // Deleting a row that is still being inserted just cancels it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (d->view.empty())
        fail(QStringLiteral("Die Operation ist bei einer leeren Datenmenge nicht möglich."));
    checkCanModify();
    // Controls are told to check, but an open edit is not posted. Its buffer is dropped after the
    // delete.
    notify(TDataSource::Event::CheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(this);
    if (BeforeScroll)
        BeforeScroll(this);
    try {
        writeDelete();
    } catch (const ERowChanged&) {
        rereadAfterConflict();
        throw;
    }
    resetEditing();
    const bool wasLast = d->pos == static_cast<int>(d->view.size()) - 1;
    d->view.erase(d->view.begin() + d->pos);
    // The cursor keeps its index, which now holds the following row, or steps back when the last
    // row went. For example, with 3 rows at position 2 it goes to 1 with Eof set. Deleting the
    // only row gives -1.
    d->pos = std::min(d->pos, static_cast<int>(d->view.size()) - 1);
    bof_ = d->pos <= 0;
    eof_ = wasLast;
    invalidateIndexes();
    setState(dsBrowse);
    afterMove();
    notify(TDataSource::Event::DataSetChanged);
    if (AfterDelete)
        AfterDelete(this);
    if (AfterScroll)
        AfterScroll(this);
}

// ---------------------------------------------------------------- master and detail

void TDataSet::setMasterSource(TDataSource* source)
{
    if (source == masterSource())
        return;
    // Choosing its own source as master is refused.
    if (source && source->DataSet() == this)
        fail(QStringLiteral("Eine Datenmenge kann nicht ihr eigener Master sein."));
    // The link is created on first use and kept, even after the source is cleared.
    if (!d->master)
        d->master = std::make_unique<MasterLink>(*this);
    d->master->SetDataSource(source);
}

TDataSource* TDataSet::masterSource() const { return d->master ? d->master->DataSource() : nullptr; }

TDataSet* TDataSet::masterDataSet() const { return d->master ? d->master->DataSet() : nullptr; }

// ---------------------------------------------------------------- record view

TRecordView::TRecordView(TDataSet* dataSet, int recNo) : dataSet_(dataSet), previous_(dataSet->d->readOverride)
{
    const TDataSetState state = dataSet->State();
    // Reads record recNo, counted from 1 in the view, without moving the cursor. Only browse and
    // editing states allow it. In edit state the record being edited is read from the edit buffer,
    // so unposted values show.
    const bool readable = state == dsBrowse || IsEditing(state);
    if (!readable || recNo < 1 || recNo > dataSet->RecordCount())
        dataSet->fail(QStringLiteral("Datensatz %1 ist nicht vorhanden.").arg(recNo));
    TDataSet::Impl& d = *dataSet->d;
    const int storageRow = d.view[static_cast<size_t>(recNo - 1)];
    d.readOverride = state == dsEdit && storageRow == d.editStorageRow ? d.editRow.data() : d.store.row(storageRow);
}

// Puts back the override found at construction, so views nested inside each other or inside a
// ReadScope unwind in order.
TRecordView::~TRecordView() { dataSet_->d->readOverride = previous_; }
