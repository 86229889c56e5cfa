#pragma once
// Row storage of the datasets and the value comparisons Jet makes.
//
// A dataset keeps its rows as one flat vector of 16-byte cells (row-major)
// and one byte arena holding the text (UTF-8, as SQLite hands it out) and the
// blob bytes. Reading a result thus allocates nothing per number and appends
// to the arena once per text; a text becomes a QString only when a field is
// asked for it. Cells of the same store refer into the same arena, so copying
// a cell between rows or into the edit buffer copies no bytes.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace qmdb {

struct Cell {
    enum Kind : uint8_t { Null, Int, Real, Text, Blob };
    union {
        int64_t i;
        double d;
        struct {
            uint32_t off;
            uint32_t len;
        } s;
    };
    Kind kind;

    // Trivial, so rows grow by plain copies; Cell() or {} is null.
    static Cell integer(int64_t v)
    {
        Cell c;
        c.kind = Int;
        c.i = v;
        return c;
    }
    static Cell real(double v)
    {
        Cell c;
        c.kind = Real;
        c.d = v;
        return c;
    }
    bool isNull() const { return kind == Null; }
    bool isNumber() const { return kind == Int || kind == Real; }
    double number() const { return kind == Int ? static_cast<double>(i) : kind == Real ? d : 0.0; }
};
static_assert(sizeof(Cell) == 16 && std::is_trivial_v<Cell>);

// Rows live in chunks of 256 KB, so a growing result is never moved; the
// chunks of a closed dataset are kept for the next result (the program
// closes and re-opens its datasets all the time), up to a limit.
class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();
    void reset(int width);
    int width() const { return width_; }
    int rowCount() const { return rows_; }
    Cell* row(int r) { return chunks_[static_cast<size_t>(r) >> shift_].get() + (r & mask_) * width_; }
    const Cell* row(int r) const { return chunks_[static_cast<size_t>(r) >> shift_].get() + (r & mask_) * width_; }
    // Appends a row of null cells and returns its index.
    int appendRow();
    // Appends a row whose first `written` cells the caller fills at once;
    // the rest are null.
    Cell* appendRow(int written);

    Cell textUtf8(const char* data, int len) { return stored(Cell::Text, data, len); }
    Cell text(QStringView s);
    Cell blob(const char* data, int len) { return stored(Cell::Blob, data, len); }
    Cell blob(const QByteArray& bytes) { return blob(bytes.constData(), static_cast<int>(bytes.size())); }

    QUtf8StringView utf8(const Cell& c) const { return {arena_.data() + c.s.off, static_cast<qsizetype>(c.s.len)}; }
    QString string(const Cell& c) const;    // text of any kind of cell; numbers in SQLite's form
    QByteArray bytes(const Cell& c) const;  // raw bytes of a text or blob cell

private:
    Cell stored(Cell::Kind kind, const char* data, int len);

    using Chunk = std::unique_ptr<Cell[]>;
    static Chunk takeChunk(size_t cells);
    void releaseChunks();

    std::vector<Chunk> chunks_;
    size_t chunkCells_ = 0;
    std::vector<char> arena_;
    int width_ = 0;
    int rows_ = 0;
    int shift_ = 0;
    int mask_ = 0;
};

// How Jet compares a field's values: numbers (Booleans, dates and integers
// alike) by value, text without regard to case, blobs not at all.
enum class ValueClass : uint8_t { Number, Boolean, Text, Blob };

// A search or filter value, converted once for the field it is compared with.
struct Operand {
    enum Kind : uint8_t { Null, Number, Text, Invalid };
    Kind kind = Null;
    double number = 0;
    QString text;
};

// A value of the program (a Locate key, a filter literal) for a field of the
// class: numbers from numeric text (decimal comma or point), text from
// numbers; what cannot be converted matches nothing.
Operand operandFor(const QVariant& value, ValueClass cls);

// -1, 0, 1; `comparable` is false when either side is null or they cannot be
// compared (a text that is no number against a number field).
int compareValue(const RowStore& store, const Cell& cell, ValueClass cls, const Operand& op, bool& comparable);
// Locate's equality: null matches null only; partial matches a text prefix.
bool matchesValue(const RowStore& store, const Cell& cell, ValueClass cls, const Operand& op, bool partial);
// A hash that agrees with matchesValue (non-partial): equal values hash alike.
size_t hashValue(const RowStore& store, const Cell& cell, ValueClass cls);
size_t hashOperand(const Operand& op, ValueClass cls);

}  // namespace qmdb
