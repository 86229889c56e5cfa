/*
 * Implements TField, the typed view of one column in its dataset's current row. Every read goes
 * through cell(), which takes the row the dataset exposes (an override, the edit buffer or the
 * browsed row) at the field's column, and first has calculated and lookup fields computed. The
 * As... readers convert that cell to the requested type and call conversionError where they
 * cannot. Every write ends in store(), which hands a cell to the dataset's writeField. The
 * SetAs... setters convert between the value and the field's declared type, check text length and
 * integer ranges, and route through one another. Text, DisplayText and SetText let OnGetText and
 * OnSetText handlers replace the default conversion.
 */
#include "platform/db/DbPrivate.h"

#include <QDateTime>
#include <QFile>
#include <limits>

using qmdb::Cell;

namespace {

// Returned for reads without a row or without a bound column, so readers see a null value.
const Cell kNullCell{};

bool isText(TFieldType type) { return type == ftString || type == ftWideString || type == ftMemo; }

bool isInteger(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftByte:
    case ftLargeint:
    case ftAutoInc: return true;
    default: return false;
    }
}

// The values an integer field of each type accepts. Largeint and any type not listed take the full
// 64-bit range.
void integerRange(TFieldType type, int64_t& low, int64_t& high)
{
    switch (type) {
    case ftSmallint: low = -32768, high = 32767; break;
    case ftWord: low = 0, high = 65535; break;
    case ftByte: low = 0, high = 255; break;
    case ftInteger:
    case ftAutoInc: low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max(); break;
    default: low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    }
}

}  // namespace

TField::TField(TDataSet* dataSet, const QString& name, TFieldType type, TFieldKind kind, int size)
    : dataSet_(dataSet), fieldName_(name), dataType_(type), fieldKind_(kind), size_(size)
{
}

// Every read of a value passes here: inlined into the readers.
inline const Cell& TField::cell() const
{
    // The dataset decides which row is read, so the same field reads the edit buffer while editing
    // and the cursor row while browsing.
    const Cell* row = dataSet_->readRow();
    if (!row || column_ < 0) [[unlikely]]
        return kNullCell;
    // For calculated and lookup fields, the dataset is asked to fill the row's computed fields
    // before the cell is read.
    if (fieldKind_ != fkData) [[unlikely]]
        dataSet_->ensureComputed(row);
    return row[column_];
}

// Every setter ends here, in the dataset's writeField.
void TField::store(const Cell& value) { dataSet_->writeField(this, value); }

void TField::storeText(const QString& text)
{
    // Only string fields with a declared size are limited; memo fields and size 0 take any length.
    // The count is in UTF-16 units, so size 10 refuses an 11-character text.
    if ((dataType_ == ftWideString || dataType_ == ftString) && size_ > 0 && text.size() > size_)
        throw EDatabaseError(
            QStringLiteral("Der Text für das Feld '%1' ist zu lang: höchstens %2 Zeichen sind erlaubt, "
                           "eingegeben wurden %3.")
                .arg(fieldName_)
                .arg(size_)
                .arg(text.size()));
    // The text is put into the dataset's arena first, and the cell refers to it there.
    store(dataSet_->d->store.text(text));
}

void TField::conversionError(const char* target) const
{
    throw EDatabaseError(QStringLiteral("Der Wert des Feldes '%1' kann nicht als %2 verwendet werden.")
                             .arg(fieldName_, QLatin1String(target)));
}

int TField::Index() const
{
    // A linear search in the dataset's field list gives -1 for a field that is not in it.
    const auto& list = dataSet_->fields_.list_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool TField::IsNull() const { return cell().isNull(); }

void TField::SetDisplayLabel(const QString& label)
{
    // Setting the same label again sends no notification; the same holds for SetVisible.
    if (label == displayLabel_)
        return;
    displayLabel_ = label;
    layoutChanged();
}

void TField::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    layoutChanged();
}

// A grid shows the visible fields under their labels at any time, not only
// from the next change of the rows on.
void TField::layoutChanged() const
{
    // A dataset that is not active sends no event.
    if (dataSet_->Active())
        dataSet_->notify(TDataSource::Event::LayoutChanged);
}

// ---------------------------------------------------------------- reading

QString TField::AsString() const
{
    const Cell& c = cell();
    if (c.isNull())
        return {};
    // A Boolean shows its display word, or True/False, through AsBoolean, whatever kind of cell
    // holds it.
    if (dataType_ == ftBoolean)
        return boolText(AsBoolean());
    // Float and date fields are formatted by the layer's own functions only when the cell holds a
    // number. A text cell is shown as stored, and other numbers appear in SQLite's form.
    if (c.isNumber()) {
        if (dataType_ == ftFloat)
            return FloatToStr(c.number());
        if (dataType_ == ftDateTime)
            return DateTimeToStr(c.number());
    }
    return dataSet_->d->store.string(c);
}

int TField::AsInteger() const
{
    const int64_t v = AsLargeInt();
    // A value outside the int range raises a conversion error rather than being truncated, so
    // 3000000000 fails.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        conversionError("ganze Zahl");
    return static_cast<int>(v);
}

int64_t TField::AsLargeInt() const
{
    const Cell& c = cell();
    int64_t rounded = 0;
    switch (c.kind) {
    case Cell::Null: return 0;
    case Cell::Int: return c.i;
    case Cell::Real:
        // A real is rounded to a whole number, and a failed TryRound raises a conversion error.
        if (!TryRound(c.d, rounded))
            conversionError("ganze Zahl");
        return rounded;
    // Text is parsed by StrToInt; blobs fall through to the conversion error.
    case Cell::Text: return StrToInt(dataSet_->d->store.string(c));
    case Cell::Blob: break;
    }
    conversionError("Zahl");
}

double TField::AsFloat() const
{
    const Cell& c = cell();
    switch (c.kind) {
    // Null reads as 0 here and in AsDateTime, not as an error.
    case Cell::Null: return 0;
    case Cell::Int:
    case Cell::Real: return c.number();
    case Cell::Text: return StrToFloat(dataSet_->d->store.string(c));
    case Cell::Blob: break;
    }
    conversionError("Zahl");
}

TDateTime TField::AsDateTime() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null: return 0;
    case Cell::Int:
    case Cell::Real: return c.number();
    case Cell::Text: return StrToDateTime(dataSet_->d->store.string(c));
    case Cell::Blob: break;
    }
    conversionError("Datum");
}

bool TField::AsBoolean() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null: return false;
    case Cell::Int:
    case Cell::Real: return c.number() != 0;
    case Cell::Text: {
        // Trimmed and compared without regard to case, text is true when it is the first display
        // value, True, Wahr or Ja, or exactly -1 or 1. Any other text, Falsch included, is false
        // rather than an error.
        const QString t = dataSet_->d->store.string(c).trimmed();
        const QString yes = displayValues_.section(u';', 0, 0);
        return (!yes.isEmpty() && t.compare(yes, Qt::CaseInsensitive) == 0) ||
               t.compare(u"True", Qt::CaseInsensitive) == 0 || t.compare(u"Wahr", Qt::CaseInsensitive) == 0 ||
               t.compare(u"Ja", Qt::CaseInsensitive) == 0 || t == u"-1" || t == u"1";
    }
    case Cell::Blob: break;
    }
    conversionError("Wahrheitswert");
}

QByteArray TField::AsBytes() const
{
    const Cell& c = cell();
    if (c.kind == Cell::Text || c.kind == Cell::Blob)
        return dataSet_->d->store.bytes(c);
    // Numbers are turned into their shown text, UTF-8 encoded, and a null gives an empty array.
    return AsString().toUtf8();
}

QVariant TField::AsVariant() const
{
    const Cell& c = cell();
    switch (c.kind) {
    case Cell::Null: return {};
    case Cell::Text: return dataSet_->d->store.string(c);
    case Cell::Blob: return dataSet_->d->store.bytes(c);
    case Cell::Int:
    case Cell::Real: break;
    }
    // Numbers become bool for Boolean fields and double for reals or for float and date fields.
    // They become int only when the value fits and the field is not Largeint: 5 in a Largeint
    // field gives qlonglong, and so does 3000000000 in an Integer field.
    if (dataType_ == ftBoolean)
        return c.number() != 0;
    if (c.kind == Cell::Real || dataType_ == ftFloat || dataType_ == ftDateTime)
        return c.number();
    if (c.i >= std::numeric_limits<int>::min() && c.i <= std::numeric_limits<int>::max() && dataType_ != ftLargeint)
        return static_cast<int>(c.i);
    return static_cast<qlonglong>(c.i);
}

// ---------------------------------------------------------------- writing

void TField::SetAsString(const QString& value)
{
    // Text fields keep the value untrimmed; storeText checks the length.
    if (isText(dataType_)) {
        storeText(value);
        return;
    }
    if (dataType_ == ftBlob) {
        // A blob field takes the text as Latin-1 bytes, the encoding RowStore::string uses to read
        // a blob back.
        store(dataSet_->d->store.blob(value.toLatin1()));
        return;
    }
    // For other types, surrounding blanks are ignored and an empty text clears the field; for a
    // Boolean that stores 0.
    const QString t = value.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    switch (dataType_) {
    case ftBoolean: {
        const QString yes = displayValues_.section(u';', 0, 0);
        const QString no = displayValues_.section(u';', 1, 1);
        const auto is = [&](const QString& word) {
            return !word.isEmpty() && t.compare(word, Qt::CaseInsensitive) == 0;
        };
        // An empty display word never matches, so a field without display values still accepts
        // True/False, Wahr/Falsch, Ja/Nein, -1, 1 and 0.
        if (is(yes) || is(QStringLiteral("True")) || is(QStringLiteral("Wahr")) || is(QStringLiteral("Ja")) ||
            t == u"-1" || t == u"1")
            SetAsBoolean(true);
        else if (is(no) || is(QStringLiteral("False")) || is(QStringLiteral("Falsch")) || is(QStringLiteral("Nein")) ||
                 t == u"0")
            SetAsBoolean(false);
        else
            throw EConvertError(
                QStringLiteral("'%1' ist kein gültiger Wahrheitswert für das Feld '%2'.").arg(value, fieldName_));
        return;
    }
    case ftFloat: SetAsFloat(StrToFloat(t)); return;
    case ftDateTime: SetAsDateTime(StrToDateTime(t)); return;
    // Any other type parses an integer, and SetAsInteger then checks its range.
    default: SetAsInteger(StrToInt(t));
    }
}

void TField::SetAsInteger(int64_t value)
{
    if (isText(dataType_)) {
        storeText(QString::number(value));
        return;
    }
    switch (dataType_) {
    // Any non-zero value is stored as -1.
    case ftBoolean: store(Cell::integer(value != 0 ? -1 : 0)); return;
    case ftFloat:
    case ftDateTime: store(Cell::real(static_cast<double>(value))); return;
    // conversionError throws, so a blob never reaches the range check.
    case ftBlob: conversionError("Zahl");
    default: break;
    }
    int64_t low = 0, high = 0;
    integerRange(dataType_, low, high);
    // For example, 300 for an ftByte field is refused, naming the range 0 to 255.
    if (value < low || value > high)
        throw EDatabaseError(QStringLiteral("%1 ist kein gültiger Wert für das Feld '%2'. Erlaubt sind %3 bis %4.")
                                 .arg(value)
                                 .arg(fieldName_)
                                 .arg(low)
                                 .arg(high));
    store(Cell::integer(value));
}

void TField::SetAsFloat(double value)
{
    // Integer and Boolean fields take the rounded value, so the integer range check applies to it
    // as well.
    if (isInteger(dataType_) || dataType_ == ftBoolean)
        SetAsInteger(Round(value));
    else if (isText(dataType_))
        storeText(FloatToStr(value));
    else if (dataType_ == ftBlob)
        conversionError("Zahl");
    else
        store(Cell::real(value));
}

void TField::SetAsDateTime(TDateTime value)
{
    // Non-text fields get the TDateTime number through SetAsFloat, which rounds it for integer
    // types.
    if (isText(dataType_))
        storeText(DateTimeToStr(value));
    else
        SetAsFloat(value);
}

void TField::SetAsBoolean(bool value)
{
    // A text field gets the display word, or True/False when there are no display values.
    if (isText(dataType_))
        storeText(boolText(value));
    else
        SetAsInteger(value ? -1 : 0);
}

void TField::SetAsBytes(const QByteArray& value)
{
    // Other fields decode the bytes as UTF-8 and convert the text like any typed-in value.
    if (dataType_ == ftBlob)
        store(dataSet_->d->store.blob(value));
    else
        SetAsString(QString::fromUtf8(value));
}

void TField::SetAsVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    // Integer types of every width are checked first, so a char or a short is not converted as
    // text.
    if (qmdb::isIntegerValue(value)) {
        SetAsInteger(value.toLongLong());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: SetAsBoolean(value.toBool()); return;
    case QMetaType::Double:
    case QMetaType::Float: SetAsFloat(value.toDouble()); return;
    case QMetaType::QDate: SetAsDateTime(QDateToDateTime(value.toDate())); return;
    case QMetaType::QDateTime: SetAsDateTime(QDateTimeToDateTime(value.toDateTime())); return;
    case QMetaType::QByteArray: SetAsBytes(value.toByteArray()); return;
    // Anything else, QString included, goes through the text conversion.
    default: SetAsString(value.toString());
    }
}

// Booleans are never null in the database.
void TField::Clear() { store(dataType_ == ftBoolean ? Cell::integer(0) : Cell()); }

void TField::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
    // The whole file is read, and a non-blob field receives it as UTF-8 text.
    SetAsBytes(file.readAll());
}

void TField::SaveToFile(const QString& path) const
{
    QFile file(path);
    // The field's bytes are read before the file is opened with truncation. A write of fewer bytes
    // than asked counts as a failure.
    const QByteArray bytes = AsBytes();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EDatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path));
}

// ---------------------------------------------------------------- text for controls

QString TField::boolText(bool value) const
{
    if (displayValues_.isEmpty())
        return value ? QStringLiteral("True") : QStringLiteral("False");
    // Display values take the form "Ja;Nein": the first section is used for true, the second for
    // false.
    return displayValues_.section(u';', value ? 0 : 1, value ? 0 : 1);
}

QString TField::defaultText(bool display) const
{
    if (IsNull())
        return {};
    // Only the display text hides a blob's content behind a placeholder; Text returns its full
    // string.
    if (display && dataType_ == ftBlob)
        return QStringLiteral("(BLOB)");
    return AsString();
}

QString TField::DisplayText() const
{
    QString text;
    // A handler takes over the text completely. It gets an empty string and a flag telling it
    // whether display text is wanted, and the const_cast lets it receive a non-const field.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    else
        text = defaultText(true);
    return text;
}

QString TField::Text() const
{
    QString text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, false);
    else
        text = defaultText(false);
    return text;
}

void TField::SetText(const QString& text)
{
    // A handler replaces the conversion; without one, the text is parsed as SetAsString does.
    if (OnSetText)
        OnSetText(this, text);
    else
        SetAsString(text);
}
