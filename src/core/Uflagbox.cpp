/*
 * A string grid that owns one object per cell, and a button that picks a date for an edit. TMatrix
 * stores its owned objects row by row in a vector of vectors that SetCellObject grows on demand.
 * GetCellObject and ExtractCellObject read or release them, and ClearObjects and FreeObjects free
 * them all. InsertCol moves the texts, the grid's object values and the owned slots together.
 * TDateButton does nothing until SetDateEdit is called; a click opens a modal picker seeded by
 * startDate, and store writes an accepted date back.
 */
#include "core/Uflagbox.h"

#include "core/uFrmDate.h"
#include "platform/db/ADODB.h"

#include <QGuiApplication>
#include <algorithm>

// ---------------------------------------------------------------------- matrix

TMatrix::TMatrix(QWidget* parent, const QString& name) : TStringGrid(parent, name) {}

bool TMatrix::SetCellObject(int col, int row, TObject* obj)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return false;
    // Rows are grown only up to row and padded to the current ColCount, so the rows are ragged:
    // setting cell (1,3) first leaves rows 0 to 2 as empty vectors.
    if (static_cast<int>(objects_.size()) <= row)
        objects_.resize(row + 1);
    auto& line = objects_[row];
    if (static_cast<int>(line.size()) < ColCount())
        line.resize(ColCount());
    // Resetting a unique_ptr to the pointer it already holds would delete the object that stays
    // stored, so the same pointer is left alone.
    if (line[col].get() != obj)
        line[col].reset(obj);
    return true;
}

TObject* TMatrix::GetCellObject(int col, int row) const
{
    // Rows never grown, and columns past a row's length, answer nullptr instead of indexing out of
    // range.
    if (row < 0 || col < 0 || row >= static_cast<int>(objects_.size()))
        return nullptr;
    const auto& line = objects_[row];
    return col < static_cast<int>(line.size()) ? line[col].get() : nullptr;
}

TObject* TMatrix::ExtractCellObject(int col, int row)
{
    // The range check goes through GetCellObject; release leaves a null slot and hands ownership
    // to the caller.
    if (!GetCellObject(col, row))
        return nullptr;
    return objects_[row][col].release();
}

void TMatrix::ClearObjects()
{
    // Every slot is blanked, not only the filled ones: one object set in row 3 of a 5-column grid
    // empties all five texts of row 3.
    for (int r = static_cast<int>(objects_.size()) - 1; r >= 0; --r) {
        auto& line = objects_[r];
        for (int c = static_cast<int>(line.size()) - 1; c >= 0; --c) {
            line[c].reset();
            SetCells(c, r, QString());
        }
    }
    objects_.clear();
}

std::vector<QPoint> TMatrix::FreeObjects()
{
    std::vector<QPoint> cells;
    // The reserve counts every slot, because a point is added for each slot whether or not it held
    // an object.
    size_t count = 0;
    for (const auto& line : objects_)
        count += line.size();
    cells.reserve(count);
    for (int r = static_cast<int>(objects_.size()) - 1; r >= 0; --r) {
        auto& line = objects_[r];
        for (int c = static_cast<int>(line.size()) - 1; c >= 0; --c) {
            line[c].reset();
            cells.emplace_back(c, r);
        }
    }
    objects_.clear();
    return cells;
}

// The last column is never a fixed one: a grid keeps a column right of its
// fixed columns.
bool TMatrix::IsLastColEmpty() const
{
    const int last = ColCount() - 1;
    for (int r = 0; r < RowCount(); ++r)
        if (!Cells(last, r).isEmpty())
            return false;
    return true;
}

void TMatrix::SelectRowOf(int id)
{
    // The scan starts at row 1 even without fixed rows, and the selection stays unchanged when no
    // row matches.
    for (int r = std::max(1, FixedRows()); r < RowCount(); ++r) {
        if (IntObject(0, r) == id) {
            SetRow(r);
            return;
        }
    }
}

void TMatrix::SetReadOnly(bool on)
{
    // Turning read-only off on a locked grid leaves editing off, while turning it on always
    // removes editing.
    if (on)
        SetOptions(Options() & ~goEditing);
    else if (!locked_)
        SetOptions(Options() | goEditing);
}

void TMatrix::InsertCol(int index)
{
    // The count grows first so that the loop can copy each cell from its left neighbour. For 3
    // columns and index 1, column 3 gets column 2, column 2 gets column 1, and column 1 is
    // blanked.
    SetColCount(ColCount() + 1);
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = ColCount() - 1; c > index; --c) {
            SetCells(c, r, Cells(c - 1, r));
            SetObjectValue(c, r, ObjectValue(c - 1, r));
        }
        SetCells(index, r, QString());
        SetObjectValue(index, r, 0);
    }
    // Rows shorter than index hold nothing at or right of it, so they keep their slots unchanged.
    for (auto& line : objects_)
        if (static_cast<int>(line.size()) >= index)
            line.insert(line.begin() + index, nullptr);
}

int TMatrix::TotalColWidth() const
{
    int total = 0;
    for (int c = 0; c < ColCount(); ++c)
        total += ColWidths(c);
    return total;
}

void TMatrix::EditorNotify(int code)
{
    if (OnChnge)
        OnChnge(this, code);
}

// ----------------------------------------------------------------- date button

namespace {

// Above the button, its right edge a little right of the button's left
// edge; kept on the screen at the left and at the top, where it drops below
// the button instead.
QPoint pickerPosition(const QPoint& buttonTopLeft, int buttonHeight, const QSize& picker)
{
    // Example: a button at (300,200), 20 high, with a 250×180 picker gives (55,15); a button at y
    // 100 gives top -85, so the picker drops to 125.
    int left = buttonTopLeft.x() - picker.width() + 5;
    int top = buttonTopLeft.y() - picker.height() - 5;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = buttonTopLeft.y() + buttonHeight + 5;
    return {left, top};
}

}  // namespace

TDateButton::TDateButton(QWidget* parent, const QString& name) : TButton(parent, name, QStringLiteral("..."))
{
    setToolTip(QStringLiteral("Datum auswählen..."));
    const int side = sizeHint().height();
    setFixedSize(side, side);
    OnClick = [this] { ButtonClick(); };
}

void TDateButton::SetDateEdit(QLineEdit* edit, TField* field)
{
    dateEdit_ = edit;
    dateField_ = field;
}

void TDateButton::ButtonClick()
{
    if (!dateEdit_)
        return;
    TfrmDate picker;
    const QPoint pos = pickerPosition(mapToGlobal(QPoint(0, 0)), height(), picker.size());
    picker.SetLeft(pos.x());
    picker.SetTop(pos.y());
    picker.SetDate(startDate());
    // Only an accepted picker writes; cancelling leaves the edit or field untouched.
    if (picker.ShowModal() == mrOk)
        store(picker.GetDate());
}

// The edit's date, today when it shows none.
TDateTime TDateButton::startDate() const
{
    if (dateField_)
        return dateField_->IsNull() ? Date() : dateField_->AsDateTime();
    TDateTime date = 0;
    // Text that does not parse as a date falls back to today, just as an empty field does.
    return TryStrToDate(dateEdit_->text(), date) ? date : Date();
}

// A field is put into edit for the new date and posted when it was not
// being edited already.
void TDateButton::store(TDateTime date)
{
    if (!dateField_) {
        dateEdit_->setText(DateToStr(date));
        return;
    }
    TDataSet* ds = dateField_->DataSet();
    // Post only when this call started the edit, so that an edit the caller already had open stays
    // open for the caller to post or cancel.
    const bool editHere = !ds->IsEditing();
    if (editHere)
        ds->Edit();
    dateField_->SetAsDateTime(date);
    if (editHere)
        ds->Post();
}
