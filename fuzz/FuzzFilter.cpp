// Filter texts and Locate values of any shape against rows of every kind of
// cell: parsing ends with a filter or a German message, evaluating and
// comparing never harm the process.

#include "platform/db/ADODB.h"
#include "platform/db/FilterExpr.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <limits>

using namespace qmdb;

namespace {

// Columns: a number, a text, a Boolean, a blob, a date.
const FilterField kFields[] = {{0, ValueClass::Number},
                               {1, ValueClass::Text},
                               {2, ValueClass::Boolean},
                               {3, ValueClass::Blob},
                               {4, ValueClass::Number}};

FilterField resolve(const QString& name)
{
    static const char* const names[] = {"PTyp", "Bezeichnung", "Disabled", "Foto", "DT1"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return kFields[i];
    throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
}

RowStore& rows()
{
    static RowStore store;
    static bool filled = false;
    if (!filled) {
        filled = true;
        store.reset(5);
        const double numbers[] = {0, -1, 3.5, std::numeric_limits<double>::max(), -0.0};
        const char* const texts[] = {"", "Müller", "12,5", "nan", "ß"};
        for (int r = 0; r < 5; ++r) {
            Cell* row = store.appendRow(5);
            row[0] = r == 4 ? Cell{} : Cell::integer(r * 1000000007LL);
            row[1] = store.text(QString::fromUtf8(texts[r]));
            row[2] = Cell::integer(r % 2 ? -1 : 0);
            row[3] = store.blob(QByteArray("\xff\xd8", r % 3));
            row[4] = Cell::real(numbers[r]);
        }
    }
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RowStore& store = rows();
    try {
        const auto filter = FilterExpr::parse(text, resolve);
        for (int r = 0; r < store.rowCount(); ++r)
            filter->matches(store, store.row(r));
    } catch (const EDatabaseError&) {
    }
    for (const FilterField& f : kFields) {
        const Operand op = operandFor(QVariant(text), f.cls);
        hashOperand(op, f.cls);
        for (int r = 0; r < store.rowCount(); ++r) {
            const Cell& cell = store.row(r)[f.column];
            bool comparable = false;
            compareValue(store, cell, f.cls, op, comparable);
            matchesValue(store, cell, f.cls, op, true);
            if (matchesValue(store, cell, f.cls, op, false) && hashValue(store, cell, f.cls) != hashOperand(op, f.cls))
                __builtin_trap();  // equal values must hash alike, or Locate's index misses rows
        }
    }
    return 0;
}
