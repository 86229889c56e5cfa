/*
 * Keeps a dataset's rows in fixed-size chunks of cells plus one byte arena, and compares and
 * hashes those cells the way Jet does. reset fixes the row width and how many rows fit in a chunk.
 * appendRow takes a new chunk each time a row starts one, and text or blob cells are appended to
 * the arena and referred to by offset and length. Chunks of the standard size go back to a
 * process-wide pool on reset or destruction, and takeChunk hands them out again. operandFor
 * converts a program value once for a field's class, and compareValue, matchesValue and the hash
 * functions then judge cells against it.
 */
#include "platform/db/DbStore.h"

#include "platform/SysUtils.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

namespace qmdb {

namespace {

// 16384 cells of 16 bytes make a 256 KB chunk. A row wider than this gets a chunk of its own
// width, and the pool does not take such chunks.
constexpr size_t kChunkCells = 16384;
// The pool keeps at most this many chunks; any further ones are freed when a store lets them go.
constexpr size_t kPooledChunks = 256;

// Outlives every dataset, also those destroyed at program exit.
struct ChunkPool {
    std::mutex mutex;
    std::vector<std::unique_ptr<Cell[]>> chunks;
};

ChunkPool& chunkPool()
{
    // The pool is allocated and never deleted, so it still exists when the last stores return
    // their chunks at program exit.
    static ChunkPool* pool = new ChunkPool;
    return *pool;
}

}  // namespace

RowStore::~RowStore() { releaseChunks(); }

RowStore::Chunk RowStore::takeChunk(size_t cells)
{
    // Only chunks of the standard size are pooled. Any other size, or an empty pool, allocates
    // fresh memory that is left uninitialized; appendRow makes up for that by nulling the cells
    // the caller does not write.
    if (cells == kChunkCells) {
        ChunkPool& pool = chunkPool();
        const std::lock_guard lock(pool.mutex);
        if (!pool.chunks.empty()) {
            Chunk chunk = std::move(pool.chunks.back());
            pool.chunks.pop_back();
            return chunk;
        }
    }
    return std::make_unique_for_overwrite<Cell[]>(cells);
}

void RowStore::releaseChunks()
{
    // Chunks of a wide-row store differ in size and are not pooled. Chunks past the pool's limit
    // are freed by the clear below, together with the rest.
    if (chunkCells_ == kChunkCells && !chunks_.empty()) {
        ChunkPool& pool = chunkPool();
        const std::lock_guard lock(pool.mutex);
        for (Chunk& chunk : chunks_)
            if (pool.chunks.size() < kPooledChunks)
                pool.chunks.push_back(std::move(chunk));
    }
    chunks_.clear();
}

void RowStore::reset(int width)
{
    releaseChunks();
    arena_.clear();
    width_ = width;
    rows_ = 0;
    const size_t w = static_cast<size_t>(std::max(width, 1));
    // Rows per chunk is the largest power of two that fits in kChunkCells, so row() finds the
    // chunk by shift and the place in it by mask. Width 10: 16384/10 = 1638, bit_width 11, shift
    // 10, 1024 rows per chunk. Width 20000: the quotient 0 is raised to 1, shift 0, one row per
    // chunk of 20000 cells. Width 0 counts as 1.
    shift_ = std::bit_width(std::max<size_t>(kChunkCells / w, 1)) - 1;
    mask_ = (1 << shift_) - 1;
    chunkCells_ = std::max(kChunkCells, w);
}

Cell* RowStore::appendRow(int written)
{
    // A row count with no bits under the mask is the first row of a new chunk, which includes the
    // very first row after reset.
    if ((rows_ & mask_) == 0)
        chunks_.push_back(takeChunk(chunkCells_));
    Cell* r = row(rows_++);
    // Chunks come uninitialized, so every cell past `written` is set to null here.
    std::fill(r + written, r + width_, Cell{});
    return r;
}

int RowStore::appendRow()
{
    appendRow(0);
    return rows_ - 1;
}

Cell RowStore::stored(Cell::Kind kind, const char* data, int len)
{
    Cell c;
    c.kind = kind;
    // Cells hold an offset rather than a pointer, so the arena can reallocate as it grows and
    // earlier cells stay valid.
    c.s.off = static_cast<uint32_t>(arena_.size());
    c.s.len = static_cast<uint32_t>(len);
    arena_.insert(arena_.end(), data, data + len);
    return c;
}

Cell RowStore::text(QStringView s)
{
    const QByteArray utf8 = s.toUtf8();
    return textUtf8(utf8.constData(), static_cast<int>(utf8.size()));
}

QString RowStore::string(const Cell& c) const
{
    switch (c.kind) {
    case Cell::Null: return {};
    case Cell::Int: return QString::number(c.i);
    // Seventeen significant digits give back the same double when the text is parsed again.
    case Cell::Real: return QString::number(c.d, 'g', 17);
    case Cell::Text: return QString::fromUtf8(arena_.data() + c.s.off, c.s.len);
    // Blob bytes map one to one to characters. This matches SetAsString, which stores a blob
    // field's text as Latin-1.
    case Cell::Blob: return QString::fromLatin1(arena_.data() + c.s.off, c.s.len);
    }
    return {};
}

QByteArray RowStore::bytes(const Cell& c) const
{
    // Null and number cells give an empty array.
    if (c.kind != Cell::Text && c.kind != Cell::Blob)
        return {};
    return QByteArray(arena_.data() + c.s.off, c.s.len);
}

// ---------------------------------------------------------------- comparisons

namespace {

// Finite numbers only: "nan" or "inf" is text that is no number.
bool parseNumber(const QString& text, double& value) { return TryStrToFloat(text, value); }

// The number a cell holds for a numeric field; false for text that is none.
bool cellNumber(const RowStore& store, const Cell& cell, double& value)
{
    if (cell.isNumber()) {
        value = cell.number();
        return true;
    }
    // Text is parsed, so a number stored as text still compares as a number. Blobs never do.
    if (cell.kind == Cell::Text)
        return parseNumber(store.string(cell), value);
    return false;
}

// Any non-zero value becomes Jet's True, -1, so 1 and -1 are equal as Booleans.
double truth(double v) { return v != 0 ? -1.0 : 0.0; }

QAnyStringView textView(const RowStore& store, const Cell& cell, QString& scratch)
{
    // A text cell is viewed in the arena as UTF-8 without conversion. Other kinds are turned into
    // a string held in the caller's scratch, which must live as long as the view.
    if (cell.kind == Cell::Text)
        return store.utf8(cell);
    scratch = store.string(cell);
    return scratch;
}

}  // namespace

Operand operandFor(const QVariant& value, ValueClass cls)
{
    Operand op;
    // An invalid or null value stays a Null operand, which only a null cell matches.
    if (!value.isValid() || value.isNull())
        return op;
    switch (cls) {
    case ValueClass::Number:
    case ValueClass::Boolean: {
        op.kind = Operand::Number;
        switch (value.typeId()) {
        case QMetaType::Bool: op.number = value.toBool() ? -1 : 0; break;
        case QMetaType::QDate: op.number = QDateToDateTime(value.toDate()); break;
        case QMetaType::QDateTime: op.number = QDateTimeToDateTime(value.toDateTime()); break;
        case QMetaType::QString:
            if (!parseNumber(value.toString(), op.number))
                op.kind = Operand::Invalid;
            break;
        default: {
            bool ok = false;
            op.number = value.toDouble(&ok);
            if (!ok || !std::isfinite(op.number))
                op.kind = Operand::Invalid;
        }
        }
        // A Boolean operand is brought to -1 or 0 like the cells it meets, so a search for 1 finds
        // rows holding -1.
        if (cls == ValueClass::Boolean && op.kind == Operand::Number)
            op.number = truth(op.number);
        return op;
    }
    case ValueClass::Text:
        op.kind = Operand::Text;
        // Doubles are formatted by FloatToStr, the same function AsString uses for a float field.
        op.text = value.typeId() == QMetaType::Double ? FloatToStr(value.toDouble()) : value.toString();
        return op;
    // Blobs are never compared, so any value for a blob field matches nothing.
    case ValueClass::Blob: op.kind = Operand::Invalid; return op;
    }
    return op;
}

int compareValue(const RowStore& store, const Cell& cell, ValueClass cls, const Operand& op, bool& comparable)
{
    comparable = false;
    // A null or unconvertible side leaves comparable false, so the 0 returned does not mean
    // equality.
    if (cell.isNull() || op.kind == Operand::Null || op.kind == Operand::Invalid)
        return 0;
    switch (cls) {
    case ValueClass::Number:
    case ValueClass::Boolean: {
        double v = 0;
        if (op.kind != Operand::Number || !cellNumber(store, cell, v))
            return 0;
        if (cls == ValueClass::Boolean)
            v = truth(v);
        comparable = true;
        return v < op.number ? -1 : v > op.number ? 1 : 0;
    }
    case ValueClass::Text: {
        if (op.kind != Operand::Text)
            return 0;
        QString scratch;
        comparable = true;
        // The arena's UTF-8 is compared with the operand's UTF-16 directly, ignoring case.
        const int r = QAnyStringView::compare(textView(store, cell, scratch), op.text, Qt::CaseInsensitive);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case ValueClass::Blob: return 0;
    }
    return 0;
}

bool matchesValue(const RowStore& store, const Cell& cell, ValueClass cls, const Operand& op, bool partial)
{
    if (op.kind == Operand::Null)
        return cell.isNull();
    // A partial text match is a case-insensitive prefix test, and a null cell never matches one.
    if (partial && cls == ValueClass::Text) {
        if (cell.isNull() || op.kind != Operand::Text)
            return false;
        return store.string(cell).startsWith(op.text, Qt::CaseInsensitive);
    }
    bool comparable = false;
    // Equality needs both a 0 result and comparable, so null against a value, or text that is no
    // number against a number, is no match.
    return compareValue(store, cell, cls, op, comparable) == 0 && comparable;
}

namespace {

constexpr size_t kNullHash = 0x6e756c6cU;

size_t hashNumber(double v)
{
    if (v == 0)
        v = 0;  // -0 and 0 are one key
    return qHash(v);
}

}  // namespace

size_t hashValue(const RowStore& store, const Cell& cell, ValueClass cls)
{
    // Nulls share one fixed hash. The offsets below give non-numeric text in a number field, blobs
    // and invalid operands hashes of their own, and matchesValue finds none of these equal to
    // anything.
    if (cell.isNull())
        return kNullHash;
    switch (cls) {
    case ValueClass::Number:
    case ValueClass::Boolean: {
        double v = 0;
        if (!cellNumber(store, cell, v))
            return kNullHash + 1;
        return hashNumber(cls == ValueClass::Boolean ? truth(v) : v);
    }
    // Case folding gives texts that differ only in case the same hash.
    case ValueClass::Text: return qHash(store.string(cell).toCaseFolded());
    case ValueClass::Blob: return kNullHash + 2;
    }
    return 0;
}

size_t hashOperand(const Operand& op, ValueClass cls)
{
    switch (op.kind) {
    case Operand::Null: return kNullHash;
    case Operand::Number: return hashNumber(op.number);
    case Operand::Text: return qHash(op.text.toCaseFolded());
    case Operand::Invalid: return kNullHash + 3;
    }
    return 0;
}

}  // namespace qmdb
