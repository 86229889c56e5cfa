#include "platform/DBGrids.h"

#include "platform/DateTyping.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Windows.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kIndicatorWidth = 11;

// Characters a column needs for the field's values, as the platform sizes them.
int displayChars(const TField* f)
{
    switch (f->DataType()) {
    case ftString:
    case ftWideString: return f->Size() > 0 ? f->Size() : 20;
    case ftByte: return 3;
    case ftWord:
    case ftBoolean: return 5;
    case ftSmallint: return 6;
    case ftLargeint: return 15;
    case ftDateTime: return 18;
    default: return 10;
    }
}

bool isCheckField(const TField* f) { return f && f->DataType() == ftBoolean; }

bool isNumberField(const TField* f)
{
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftByte:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat: return true;
    default: return false;
    }
}

bool singleLine(const QString& text) { return !text.contains(u'\n') && !text.contains(u'\r'); }

// A memo shows its first line. One of a single line is typed into the cell
// like text; one of several lines is not, since a cell editor of one line
// would lose the others.
bool editableInCell(const TField* f)
{
    if (!f || isCheckField(f))
        return false;
    if (f->DataType() == ftMemo)
        return f->DataSet() && f->DataSet()->Active() && singleLine(f->AsString());
    return !f->IsBlob();
}

QString cellText(const TField* f)
{
    const QString text = f->DisplayText();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

}  // namespace

// ---------------------------------------------------------------- columns

void TColumn::SetFieldName(const QString& name)
{
    fieldName_ = name;
    grid_->columnsChanged();
}

TField* TColumn::Field() const
{
    const TDataSet* ds = grid_->activeDataSet();
    return ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

QString TColumn::Title() const
{
    if (!title_.isEmpty())
        return title_;
    const TField* f = Field();
    return f ? f->DisplayLabel() : fieldName_;
}

void TColumn::SetTitle(const QString& caption)
{
    title_ = caption;
    grid_->viewport()->update();
}

int TColumn::Width() const { return width_ >= 0 ? width_ : defaultWidth(); }

void TColumn::SetWidth(int width)
{
    width_ = width;
    grid_->columnsChanged();
}

void TColumn::SetVisible(bool visible)
{
    visible_ = visible;
    grid_->columnsChanged();
}

void TColumn::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    grid_->applyOptions(grid_->Col());
}

int TColumn::defaultWidth() const
{
    const QFontMetrics metrics(grid_->Font.ToQFont());
    const TField* f = Field();
    const int values = f ? displayChars(f) * metrics.averageCharWidth() + 4 : grid_->DefaultColWidth();
    const int title = (grid_->Options() & dgTitles) ? metrics.horizontalAdvance(Title()) + 4 : 0;
    return std::max(values, title);
}

TColumn* TDBGridColumns::Add()
{
    if (!customized_) {
        items_.clear();
        customized_ = true;
    }
    items_.push_back(std::make_unique<TColumn>(grid_));
    grid_->columnsChanged();
    return items_.back().get();
}

void TDBGridColumns::Clear()
{
    items_.clear();
    customized_ = false;
    grid_->buildDefaultColumns();
}

// ---------------------------------------------------------------- link

void TDBGrid::Link::ActiveChanged()
{
    grid_->discardEdit();
    grid_->fieldsChanged();
    grid_->dataSetChanged();
}

void TDBGrid::Link::DataSetChanged()
{
    grid_->fieldsChanged();
    grid_->dataSetChanged();
}

void TDBGrid::Link::DataSetScrolled(int)
{
    // Whether the cell takes typing may depend on the row (a memo's lines).
    grid_->applyOptions(grid_->Col());
    grid_->syncCursor();
    grid_->readVisibleRows();
    grid_->viewport()->update();
}

void TDBGrid::Link::RecordChanged(TField*) { grid_->viewport()->update(); }

void TDBGrid::Link::EditingChanged() { grid_->editingChanged(); }

void TDBGrid::Link::UpdateData() { grid_->commitEdit(true); }

void TDBGrid::Link::LayoutChanged() { grid_->layoutChanged(); }

// ---------------------------------------------------------------- grid

TDBGrid::TDBGrid(QWidget* parent, const QString& name) : TDrawGrid(parent, name)
{
    SetDefaultRowHeight(QFontMetrics(Font.ToQFont()).height() + 4);
    layoutColumns();
    layoutRows();
    applyOptions(Col());
}

TDataSet* TDBGrid::activeDataSet() const { return link_.Active() ? link_.DataSet() : nullptr; }

int TDBGrid::columnOf(int col) const
{
    const int index = col - fixedCols();
    return index >= 0 && index < columns_.Count() ? index : -1;
}

TColumn* TDBGrid::columnAt(int col) const
{
    const int index = columnOf(col);
    return index >= 0 ? columns_[index] : nullptr;
}

bool TDBGrid::inserting() const
{
    const TDataSet* ds = activeDataSet();
    return ds && ds->State() == dsInsert;
}

int TDBGrid::dataRowCount() const
{
    const TDataSet* ds = activeDataSet();
    return ds ? ds->RecordCount() + (inserting() ? 1 : 0) : 0;
}

int TDBGrid::currentDataRow() const
{
    const TDataSet* ds = activeDataSet();
    if (!ds)
        return 0;
    if (inserting())
        return ds->InsertRecNo() - 1;
    return std::max(ds->RecNo() - 1, 0);
}

void TDBGrid::SetOptions(TDBGridOptions options)
{
    dbOptions_ = options;
    layoutColumns();
    layoutRows();
    applyOptions(Col());
    syncCursor();
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    applyOptions(Col());
}

int TDBGrid::SelectedIndex() const { return columnOf(Col()); }

void TDBGrid::SetSelectedIndex(int index)
{
    if (index >= 0 && index < columns_.Count())
        SetCol(fixedCols() + index);
}

TField* TDBGrid::SelectedField() const
{
    const TColumn* c = columnAt(Col());
    return c ? c->Field() : nullptr;
}

QString TDBGrid::CellText(int col, int row)
{
    newReadPass();
    const int column = columnOf(col);
    if (column < 0)
        return {};
    if (row < fixedRows())
        return columns_[column]->Title();
    const int dataRow = row - fixedRows();
    return dataRow < dataRowCount() ? value(dataRow, column).text : QString();
}

// ---------------------------------------------------------------- following the dataset

QStringList TDBGrid::visibleFields() const
{
    QStringList names;
    if (const TDataSet* ds = activeDataSet())
        for (const TField* f : ds->Fields())
            if (f->Visible())
                names << f->FieldName();
    return names;
}

void TDBGrid::fieldsChanged()
{
    if (columns_.Customized())
        layoutColumns();
    else if (visibleFields() != defaultFields_)
        buildDefaultColumns();
}

// A field shown, hidden or relabelled: the default columns follow the
// fields, and every column sizes itself to its title again.
void TDBGrid::layoutChanged()
{
    if (!columns_.Customized() && visibleFields() != defaultFields_)
        buildDefaultColumns();
    else
        columnsChanged();
}

void TDBGrid::buildDefaultColumns()
{
    columns_.items_.clear();
    defaultFields_.clear();
    if (const TDataSet* ds = activeDataSet())
        for (const TField* f : ds->Fields())
            if (f->Visible()) {
                auto column = std::make_unique<TColumn>(this);
                column->fieldName_ = f->FieldName();
                columns_.items_.push_back(std::move(column));
                defaultFields_ << f->FieldName();
            }
    columnsChanged();
}

void TDBGrid::columnsChanged()
{
    rowCache_.assign(rowCache_.size(), {});
    layoutColumns();
    applyOptions(Col());
    readVisibleRows();
    viewport()->update();
}

void TDBGrid::dataSetChanged()
{
    const TDataSet* ds = activeDataSet();
    rowCache_.assign(ds ? static_cast<size_t>(ds->RecordCount()) : 0, {});
    layoutRows();
    syncCursor();
    readVisibleRows();
    applyOptions(Col());
    viewport()->update();
}

void TDBGrid::editingChanged()
{
    if (!link_.Editing())
        discardEdit();
    layoutRows();
    syncCursor();
    applyOptions(Col());
    viewport()->update();
}

void TDBGrid::layoutColumns()
{
    const int fixed = fixedCols();
    SetColCount(fixed + std::max(1, columns_.Count()));
    if (FixedCols() != fixed)
        SetFixedCols(fixed);
    if (fixed > 0)
        SetColWidths(0, kIndicatorWidth);
    for (int i = 0; i < columns_.Count(); ++i) {
        const TColumn* c = columns_[i];
        SetColWidths(fixed + i, c->Visible() ? c->Width() : -1);
    }
    if (columns_.Count() == 0)
        SetColWidths(fixed, DefaultColWidth());
}

void TDBGrid::layoutRows()
{
    const int fixed = fixedRows();
    SetRowCount(fixed + std::max(1, dataRowCount()));
    if (FixedRows() != fixed)
        SetFixedRows(fixed);
}

// The current row stays in view when the grid gets its size: a grid made or
// moved while the user could not see it kept its place until now.
bool TDBGrid::viewportEvent(QEvent* event)
{
    const bool handled = TDrawGrid::viewportEvent(event);
    if (event->type() == QEvent::Resize && Row() >= FixedRows()) {
        // The scroll bars the move brings take room from the view.
        const QSize before = viewport()->size();
        showRow(Row());
        if (viewport()->size() != before)
            showRow(Row());
    }
    return handled;
}

// Puts the grid's current row on the dataset's and scrolls it into view,
// without the events of a move by the user.
void TDBGrid::syncCursor()
{
    const int row = fixedRows() + currentDataRow();
    if (row >= RowCount())
        return;
    if (row != Row()) {
        discardEdit();
        SetSelection({Col(), row, Col(), row});
    }
    showRow(row);
}

// The cell editor opens only where the field can be written in one line.
void TDBGrid::applyOptions(int col)
{
    TGridOptions options = 0;
    if (dbOptions_ & dgColLines)
        options |= goVertLine | goFixedVertLine;
    if (dbOptions_ & dgRowLines)
        options |= goHorzLine | goFixedHorzLine;
    if (dbOptions_ & dgColumnResize)
        options |= goColSizing;
    if (dbOptions_ & dgTabs)
        options |= goTabs;
    if (dbOptions_ & dgRowSelect)
        options |= goRowSelect;
    const TColumn* c = columnAt(col);
    if (cellWritable(col) && editableInCell(c->Field()))
        options |= goEditing;
    TDrawGrid::SetOptions(options);
}

bool TDBGrid::canModify() const
{
    const TDataSet* ds = activeDataSet();
    return ds && !readOnly_ && ds->CanModify();
}

bool TDBGrid::cellWritable(int col) const
{
    if (!(dbOptions_ & dgEditing) || (dbOptions_ & dgRowSelect) || !canModify())
        return false;
    if (!link_.Editing() && !DataSource()->AutoEdit())
        return false;
    const TColumn* c = columnAt(col);
    const TField* f = c && !c->ReadOnly() ? c->Field() : nullptr;
    return f && f->FieldKind() == fkData && !f->ReadOnly();
}

// ---------------------------------------------------------------- reading rows

TDBGrid::CellValue TDBGrid::liveValue(const TColumn* column) const
{
    const TField* f = column->Field();
    if (!f)
        return {};
    return {cellText(f), isCheckField(f) && f->AsBoolean()};
}

// The row being edited or inserted comes from the fields, the others are
// read in place; a new row shows where it will be once posted.
TDBGrid::CellValue TDBGrid::value(int dataRow, int column)
{
    const TDataSet* ds = activeDataSet();
    if (!ds)
        return {};
    if (inserting()) {
        const int insertedAt = currentDataRow();
        if (dataRow == insertedAt)
            return liveValue(columns_[column]);
        if (dataRow > insertedAt)
            --dataRow;
    } else if (ds->State() == dsEdit && dataRow == ds->RecNo() - 1) {
        return liveValue(columns_[column]);
    }
    const RowValues* row = storedRow(dataRow);
    return row && column < static_cast<int>(row->cells.size()) ? row->cells[static_cast<size_t>(column)] : CellValue{};
}

const TDBGrid::RowValues* TDBGrid::storedRow(int record)
{
    TDataSet* ds = activeDataSet();
    if (!ds || record < 0 || record >= static_cast<int>(rowCache_.size()))
        return nullptr;
    RowValues& row = rowCache_[static_cast<size_t>(record)];
    const bool readable =
        (ds->State() == dsBrowse || link_.Editing()) && !ds->ControlsDisabled() && record < ds->RecordCount();
    if (readable && row.pass != readPass_) {
        TRecordView view(ds, record + 1);
        row.cells.resize(static_cast<size_t>(columns_.Count()));
        for (int i = 0; i < columns_.Count(); ++i)
            row.cells[static_cast<size_t>(i)] = liveValue(columns_[i]);
        row.pass = readPass_;
    }
    return row.pass ? &row : nullptr;
}

// Pass 0 marks a row never read.
void TDBGrid::newReadPass()
{
    if (++readPass_ == 0)
        ++readPass_;
}

// Keeps the rows in view known, so they still show while the dataset's
// controls are disabled.
void TDBGrid::readVisibleRows()
{
    const int first = TopRow() - fixedRows();
    const int last = std::min(first + VisibleRowCount() + 1, static_cast<int>(rowCache_.size()));
    for (int record = first; record < last; ++record)
        if (!rowCache_[static_cast<size_t>(record)].pass)
            storedRow(record);
}

// ---------------------------------------------------------------- moving

bool TDBGrid::SelectCell(int col, int row)
{
    bool moved = false;
    Application->Guard([&] {
        commitEdit(true);
        moved = moveToRow(row - fixedRows());
    });
    if (!moved)
        return false;
    applyOptions(col);
    return TDrawGrid::SelectCell(col, row);
}

// Moves the dataset to the row; answers whether the grid may show it as
// current. Leaving a new row that was never changed drops it, so the rows
// after it move up by one.
bool TDBGrid::moveToRow(int dataRow)
{
    TDataSet* ds = activeDataSet();
    if (!ds || dataRow == currentDataRow())
        return true;
    const bool wasInserting = inserting();
    const int insertedAt = currentDataRow();
    const int before = ds->RecordCount();
    ds->CheckBrowseMode();
    int record = dataRow;
    if (wasInserting && ds->RecordCount() == before && dataRow > insertedAt)
        --record;
    ds->SetRecNo(record + 1);
    if (currentDataRow() == dataRow)
        return true;
    syncCursor();
    return false;
}

// ---------------------------------------------------------------- cell editor

QString TDBGrid::GetEditText(int col, int row)
{
    InplaceEditor()->installEventFilter(this);
    const TColumn* c = columnAt(col);
    editField_ = c ? c->Field() : nullptr;
    editOriginal_ = editField_ ? editField_->Text() : QString();
    editText_ = editOriginal_;
    editPending_ = false;
    return editOriginal_;
}

// Called for every change while the editor is open, and once more with the
// final text when it closes.
void TDBGrid::SetEditText(int col, int row, const QString& value)
{
    if (discarding_)
        return;
    editText_ = value;
    if (!EditorMode()) {
        if (!closingByClick_)
            commitEdit(false);
        return;
    }
    if (editPending_)
        return;
    bool editing = false;
    try {
        editing = link_.Editing() || link_.Edit();
    } catch (...) {
        discardEdit();
        throw;
    }
    if (!editing) {
        discardEdit();
        return;
    }
    editPending_ = true;
}

// A click on another cell takes the focus from the editor before the grid
// hears of the click; the text is written when the grid moves to that cell,
// so a refused value is reported once and keeps the grid where it is. What
// the click did not write is written once it is over.
bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == InplaceEditor() && editingDate() && typeDate(event))
        return true;
    if (watched == InplaceEditor() && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason && QApplication::focusWidget() == this) {
        closingByClick_ = true;
        QTimer::singleShot(0, this, [this] {
            closingByClick_ = false;
            if (editPending_ && !EditorMode())
                commitEdit(false);
        });
    }
    return TDrawGrid::eventFilter(watched, event);
}

// A cell of a date field without a time of day, as the absences' dates.
bool TDBGrid::editingDate() const
{
    TDateTime unused = 0;
    return EditorMode() && editField_ && editField_->DataType() == ftDateTime &&
           (editOriginal_.isEmpty() || TryStrToDate(editOriginal_, unused));
}

// A date is typed into its cell by the rules of every date field.
bool TDBGrid::typeDate(QEvent* event)
{
    QLineEdit* editor = InplaceEditor();
    switch (event->type()) {
    case QEvent::KeyPress: return TypeDateKeyInto(editor, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonDblClick:
        SelectDatePartIn(editor, editor->cursorPositionAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    case QEvent::MouseButtonRelease:
        static_cast<QObject*>(editor)->event(event);
        if (!editor->hasSelectedText())
            SelectDatePartIn(editor, editor->cursorPosition());
        return true;
    default: return false;
    }
}

// Writes the editor's text into the field. A refused value opens the editor
// again with the typed text, and raises or shows the error box.
void TDBGrid::commitEdit(bool raise)
{
    if (!editPending_)
        return;
    if (!editField_ || !link_.Editing() || editText_ == editOriginal_) {
        editPending_ = false;
        return;
    }
    try {
        editField_->SetText(editText_);
        editOriginal_ = editText_;
        editPending_ = false;
    } catch (const std::exception& e) {
        if (!EditorMode())
            reopenEditor(editText_);
        if (raise)
            throw;
        Application->HandleException(e);
    }
}

void TDBGrid::reopenEditor(QString text)
{
    SetEditorMode(true);
    if (!EditorMode())
        return;
    InplaceEditor()->setText(text);
    Q_EMIT InplaceEditor()->textEdited(text);
}

void TDBGrid::discardEdit()
{
    editPending_ = false;
    if (!EditorMode())
        return;
    QScopedValueRollback<bool> discarding(discarding_, true);
    SetEditorMode(false);
}

// ---------------------------------------------------------------- keys and mouse

void TDBGrid::toggleCheck()
{
    TField* f = SelectedField();
    if (!isCheckField(f) || !cellWritable(Col()) || !link_.Edit())
        return;
    f->SetAsBoolean(!f->AsBoolean());
}

void TDBGrid::deleteRow()
{
    TDataSet* ds = activeDataSet();
    if (ds->IsEmpty())
        return;
    if ((dbOptions_ & dgConfirmDelete) &&
        MessageDlg(QStringLiteral("Datensatz löschen?"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    ds->Delete();
}

bool TDBGrid::handleKey(int vk, TShiftState shift)
{
    TDataSet* ds = activeDataSet();
    if (!ds)
        return false;
    const bool mayInsert = (dbOptions_ & dgEditing) && canModify();
    switch (vk) {
    case VK_INSERT:
        if (!mayInsert || (shift & ssCtrl))
            return false;
        ds->Insert();
        return true;
    case VK_DELETE:
        if (!(shift & ssCtrl) || !canModify())
            return false;
        deleteRow();
        return true;
    case VK_ESCAPE:
        if (!link_.Editing())
            return false;
        ds->Cancel();
        return true;
    case VK_DOWN:
        // Below the last row comes a new one, unless the new row is still untouched.
        if (shift || !mayInsert || Row() != RowCount() - 1 || (inserting() && !ds->Modified()))
            return false;
        ds->Append();
        return true;
    case VK_SPACE:
        if (!isCheckField(SelectedField()) || !cellWritable(Col()))
            return false;
        toggleCheck();
        return true;
    default: return false;
    }
}

// The handler hears the key first, as on the platform; the grid's own keys
// follow, then the moving and editing keys of the grid underneath.
void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    Word key = VirtualKeyFromQt(event->key());
    TShiftState shift = ShiftStateOf(event->modifiers());
    if (OnKeyDown && key != 0) {
        OnKeyDown(this, key, shift);
        if (key == 0)
            return;
    }
    bool handled = false;
    Application->Guard([&] { handled = handleKey(key, shift); });
    if (handled)
        return;
    QScopedValueRollback<decltype(OnKeyDown)> heard(OnKeyDown, nullptr);
    TDrawGrid::keyPressEvent(event);
}

// A click on the current cell of a Boolean column toggles it; the first
// click on another cell only selects it.
void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    int col = -1;
    int row = -1;
    MouseToCell(p.x(), p.y(), col, row);
    const bool onCurrent = event->button() == Qt::LeftButton && col == Col() && row == Row();
    TDrawGrid::mousePressEvent(event);
    if (onCurrent && isCheckField(SelectedField()))
        Application->Guard([this] { toggleCheck(); });
}

// Dragging a column's edge gives the column its new width.
void TDBGrid::mouseMoveEvent(QMouseEvent* event)
{
    TDrawGrid::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    for (int i = 0; i < columns_.Count(); ++i) {
        TColumn* c = columns_[i];
        const int width = ColWidths(fixedCols() + i);
        if (c->Visible() && width != c->Width())
            c->width_ = width;
    }
}

// Leaving the grid drops a new row nobody has typed into.
void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    TDrawGrid::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (!(dbOptions_ & dgCancelOnExit) || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        isAncestorOf(QApplication::focusWidget()))
        return;
    TDataSet* ds = activeDataSet();
    if (ds && ds->State() == dsInsert && !ds->Modified())
        Application->Guard([ds] { ds->Cancel(); });
}

// ---------------------------------------------------------------- drawing

// Each paint reads the rows in view afresh, once.
void TDBGrid::paintEvent(QPaintEvent* event)
{
    newReadPass();
    TDrawGrid::paintEvent(event);
}

void TDBGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    TCanvas* canvas = Canvas();
    if (row < fixedRows()) {
        if (const TColumn* c = columnAt(col))
            canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, c->Title());
        return;
    }
    const int dataRow = row - fixedRows();
    if (col < fixedCols()) {
        if (activeDataSet() && dataRow == currentDataRow())
            drawIndicator(rect);
        return;
    }
    const int column = columnOf(col);
    if (column < 0 || dataRow >= dataRowCount())
        return;
    const bool focused = hasFocus() || (InplaceEditor() && InplaceEditor()->hasFocus());
    if ((state & gdSelected) && !focused && !(dbOptions_ & dgAlwaysShowSelection)) {
        canvas->Brush.SetColor(Color());
        canvas->Font.SetColor(Font.Color());
        canvas->FillRect(rect);
    }
    const CellValue v = value(dataRow, column);
    const TField* f = columns_[column]->Field();
    if (isCheckField(f)) {
        drawCheck(rect, v.checked);
    } else if (f && isNumberField(f)) {
        canvas->TextRect(rect, rect.Right - 2 - canvas->TextWidth(v.text), rect.Top + 2, v.text);
    } else {
        canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, v.text);
    }
}

// The platform's row marks: an arrow for the current row, an I-beam while it
// is edited, a star for a new row.
void TDBGrid::drawIndicator(const TRect& rect)
{
    QPainter* p = Canvas()->Painter();
    const QRect r = rect.ToQRect();
    const int cx = r.center().x();
    const int cy = r.center().y();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (activeDataSet()->State()) {
    case dsEdit:
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(cx, cy - 4, cx, cy + 4);
        p->drawLine(cx - 2, cy - 4, cx + 2, cy - 4);
        p->drawLine(cx - 2, cy + 4, cx + 2, cy + 4);
        break;
    case dsInsert:
        p->setPen(Qt::black);
        p->drawText(r, Qt::AlignCenter, QStringLiteral("*"));
        break;
    default:
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        p->drawPolygon(QPolygon({QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4)}));
    }
    p->restore();
}

void TDBGrid::drawCheck(const TRect& rect, bool checked)
{
    QStyleOptionButton option;
    const int side = std::min({13, rect.Width() - 2, rect.Height() - 2});
    option.rect = QRect(0, 0, side, side);
    option.rect.moveCenter(rect.ToQRect().center());
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, Canvas()->Painter(), this);
}
