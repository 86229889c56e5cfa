/*
 * Implements a scrolling cell grid on a QAbstractScrollArea. TDrawGrid keeps columns and rows as
 * two Axis records (count, fixed cells, first scrollable index, per-line sizes), turns them into
 * pixel spans for painting, hit testing and scrolling, and keeps a current cell plus an anchor
 * cell whose box is the selection. Scroll bars mirror each axis's first index and report user
 * moves back through scrolled, with updatingScrollBars_ filtering out the values the grid sets
 * itself. Editing uses one TInplaceEdit created on first use and laid over the cell: showEditor
 * loads text through GetEditText, every edit is written through SetEditText, and hideEditor ends
 * the session. TStringGrid stores a text and a pointer-sized value per cell and serves them
 * through those same hooks.
 */
#include "platform/Grids.h"

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Windows.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <utility>

namespace {

const QString kIndexOutOfRange = QStringLiteral("Gitterindex außerhalb des gültigen Bereichs");

// Every range and count check in this file ends here, so the caller never continues past a failed
// check.
[[noreturn]] void invalidOp(const QString& text) { throw EInvalidGridOperation(text); }

// Keys such as Delete and Escape come with a control character as their
// text; none of them is typed into a cell.
bool isControl(QChar c) { return c.category() == QChar::Other_Control; }

// Takes the string by value so the caller still holds the text as typed; editorTextEdited compares
// the two to decide whether to rewrite the editor.
QString withoutControls(QString text)
{
    text.removeIf(isControl);
    return text;
}

// With a fixed cell's edge at x = 64, presses from x = 61 to 67 start sizing that column.
constexpr int kSizingZone = 3;  // pixels either side of a line where sizing starts
// Rows moved per 120-unit wheel notch.
constexpr int kWheelRows = 3;

}  // namespace

// -------------------------------------------------------------- in-place edit

TInplaceEdit::TInplaceEdit(TDrawGrid* grid) : QLineEdit(grid->viewport()), grid_(grid)
{
    // The editor is a child of the viewport, so the viewport-relative rectangles from CellRect
    // place it directly; it stays hidden until showEditor.
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    hide();
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    // editorKey returns true for keys the grid consumed (navigation, Escape, Enter, a character
    // replaced by OnKeyPress), which the line edit then never sees.
    if (!grid_->editorKey(event))
        QLineEdit::keyPressEvent(event);
}

void TInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A message box or a menu over the grid leaves the editing alone.
    const Qt::FocusReason r = event->reason();
    // Any other reason, such as a click in another control, ends the editing and writes the typed
    // text back.
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
        grid_->hideEditor(false);
}

// ---------------------------------------------------------------- draw grid

TDrawGrid::TDrawGrid(QWidget* parent, const QString& name) : QAbstractScrollArea(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    viewport()->setMouseTracking(true);
    // Between paints the canvas measures against the viewport; paintEvent attaches a painter only
    // for the paint.
    canvas_.SetDevice(viewport());
    // A font change is passed on to an open editor and repaints every cell.
    Font.OnChange = [this] {
        if (editor_)
            editor_->setFont(Font.ToQFont());
        viewport()->update();
    };
    // With tracking off, valueChanged arrives only when the thumb is released; SetOptions turns
    // tracking on for goThumbTracking.
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    // The vertical bar's value is the first scrollable row; the lambda keeps the current first
    // column.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { scrolled(cols_.first, v); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { scrolled(v, rows_.first); });
    updateScrollBars();
}

TDrawGrid::~TDrawGrid()
{
    // The editor's focus-out must not reach a grid that is half destroyed.
    editCol_ = editRow_ = -1;
    // editCol_ is already -1, so the editor's focus-out reaches hideEditor, which returns at once.
    delete editor_;
    Font.OnChange = nullptr;
}

// ----------------------------------------------------------------- geometry

void TDrawGrid::setCount(Axis& a, int count)
{
    // Each axis keeps at least one line, so count - 1 is always a valid index for the clamps in
    // sizeChanged.
    count = std::max(1, count);
    if (count == a.count)
        return;
    // The fixed count stays below the count: shrinking to 3 lines with 3 fixed leaves 2 fixed.
    if (count <= a.fixed)
        a.fixed = count - 1;
    a.count = count;
    // Existing sizes are kept; new lines get defaultSize and lines past the new count are dropped.
    a.sizes.resize(count, a.defaultSize);
    sizeChanged();
}

void TDrawGrid::setFixed(Axis& a, int count, const QString& tooMany)
{
    if (count < 0)
        invalidOp(kIndexOutOfRange);
    if (count >= a.count)
        invalidOp(tooMany);
    // Editing ends first, because the edited cell may become fixed.
    hideEditor(false);
    a.fixed = count;
    // The view scrolls back so the first scrollable line follows the fixed ones; callers run
    // sizeChanged after setting the current cell.
    a.first = count;
}

void TDrawGrid::setSize(Axis& a, int index, int size)
{
    if (index < 0 || index >= a.count)
        invalidOp(kIndexOutOfRange);
    // An unchanged size returns without a repaint.
    if (a.sizes[index] == size)
        return;
    // A negative size hides the line: spans leaves it out, and next, firstShown and lastShown skip
    // it.
    a.sizes[index] = size;
    updateScrollBars();
    placeEditor();
    viewport()->update();
}

void TDrawGrid::setDefaultSize(Axis& a, int size)
{
    a.defaultSize = size;
    // Overwrites every individual size, including those set through SetColWidths.
    std::fill(a.sizes.begin(), a.sizes.end(), size);
    sizeChanged();
}

void TDrawGrid::SetColCount(int count) { setCount(cols_, count); }

void TDrawGrid::SetRowCount(int count) { setCount(rows_, count); }

void TDrawGrid::SetFixedCols(int count)
{
    setFixed(cols_, count, QStringLiteral("Die Anzahl fester Spalten muss kleiner sein als die Spaltenanzahl"));
    // The current cell and the anchor move to the first scrollable column.
    col_ = anchorCol_ = count;
    // In row-select mode the anchor stays on the last column, so Selection spans whole rows.
    if (options_ & goRowSelect)
        anchorCol_ = cols_.count - 1;
    sizeChanged();
}

void TDrawGrid::SetFixedRows(int count)
{
    setFixed(rows_, count, QStringLiteral("Die Anzahl fester Zeilen muss kleiner sein als die Zeilenanzahl"));
    row_ = anchorRow_ = count;
    sizeChanged();
}

void TDrawGrid::SetColWidths(int col, int width) { setSize(cols_, col, width); }

void TDrawGrid::SetRowHeights(int row, int height) { setSize(rows_, row, height); }

void TDrawGrid::SetDefaultColWidth(int width) { setDefaultSize(cols_, width); }

void TDrawGrid::SetDefaultRowHeight(int height) { setDefaultSize(rows_, height); }

// Keeps the current cell, the selection and the scroll position inside the
// grid after its size changed.
void TDrawGrid::sizeChanged()
{
    // The edit ends (its text written back) if the edited cell no longer exists.
    if (EditorMode() && (editCol_ >= cols_.count || editRow_ >= rows_.count))
        hideEditor(false);
    // Clamped into [fixed, count - 1]; setCount keeps fixed below count, so this range is never
    // empty.
    col_ = std::clamp(col_, cols_.fixed, cols_.count - 1);
    row_ = std::clamp(row_, rows_.fixed, rows_.count - 1);
    anchorCol_ = std::clamp(anchorCol_, cols_.fixed, cols_.count - 1);
    anchorRow_ = std::clamp(anchorRow_, rows_.fixed, rows_.count - 1);
    // The first scrollable line is clamped alike; moveTopLeft runs only if it changed, and so
    // raises OnTopLeftChanged only then.
    const int left = std::clamp(cols_.first, cols_.fixed, cols_.count - 1);
    const int top = std::clamp(rows_.first, rows_.fixed, rows_.count - 1);
    if (left != cols_.first || top != rows_.first)
        moveTopLeft(left, top);
    updateScrollBars();
    placeEditor();
    viewport()->update();
}

void TDrawGrid::SetGridLineWidth(int width)
{
    // A negative width becomes 0, which removes the lines.
    gridLineWidth_ = std::max(0, width);
    sizeChanged();
}

void TDrawGrid::SetOptions(TGridOptions options)
{
    if (options == options_)
        return;
    options_ = options;
    // Turning off editing, or turning on row select, closes the editor and writes its text back.
    if (!canEdit())
        hideEditor(false);
    if (options_ & goRowSelect)
        anchorCol_ = cols_.count - 1;
    verticalScrollBar()->setTracking(options_ & goThumbTracking);
    horizontalScrollBar()->setTracking(options_ & goThumbTracking);
    // goAlwaysShowEditor opens the editor on the current cell at once.
    if ((options_ & goAlwaysShowEditor) && canEdit() && !EditorMode())
        showEditor(nullptr);
    sizeChanged();
}

void TDrawGrid::SetScrollBars(TScrollStyle style)
{
    scrollBars_ = style;
    updateScrollBars();
}

void TDrawGrid::SetBorder(bool on)
{
    setFrameStyle(on ? QFrame::WinPanel | QFrame::Sunken : QFrame::NoFrame);
    updateScrollBars();
}

void TDrawGrid::SetColor(TColor color)
{
    color_ = color;
    viewport()->update();
}

void TDrawGrid::SetFixedColor(TColor color)
{
    fixedColor_ = color;
    viewport()->update();
}

// The line right of each column, below each row, while its option is on.
int TDrawGrid::lineWidth(const Axis& a) const
{
    // The axis is told apart by its address: columns carry the vertical lines, rows the horizontal
    // ones.
    const TGridOption option = &a == &cols_ ? goVertLine : goHorzLine;
    return (options_ & option) ? gridLineWidth_ : 0;
}

// Size plus the line after it: size 64 with a 1-pixel line gives 65; a hidden line of size -1
// gives max(0, 0) = 0 and takes no room.
int TDrawGrid::extent(const Axis& a, int i) const { return std::max(0, a.size(i) + lineWidth(a)); }

int TDrawGrid::fixedExtent(const Axis& a) const
{
    int total = 0;
    for (int i = 0; i < a.fixed; ++i)
        total += extent(a, i);
    return total;
}

int TDrawGrid::viewLength(const Axis& a) const { return &a == &cols_ ? viewport()->width() : viewport()->height(); }

int TDrawGrid::scrollLength(const Axis& a) const { return viewLength(a) - fixedExtent(a); }

// The fixed cells, then those from first on, as far as limit.
std::vector<TDrawGrid::Span> TDrawGrid::spans(const Axis& a, int first, int limit) const
{
    // pos sums extents, so a hidden line adds no span and no room.
    std::vector<Span> result;
    int pos = 0;
    auto add = [&](int i) {
        if (a.size(i) >= 0)
            result.push_back({i, pos, a.size(i)});
        pos += extent(a, i);
    };
    // Fixed lines always come first from position 0, then scrollable lines from first; the loop
    // stops once pos reaches limit, so the last span may run past the view edge. Example: one
    // fixed column of 64, lines of 1, first = 3, columns of 50 give spans at 0, 65 and 116.
    for (int i = 0; i < a.fixed && pos < limit; ++i)
        add(i);
    for (int i = first; i < a.count && pos < limit; ++i)
        add(i);
    return result;
}

// The cell in view at pos; a line belongs to the cell before it.
int TDrawGrid::hit(const Axis& a, int pos) const
{
    // The range includes the line after the cell, so a point on a line counts as the cell before
    // it; a point past the last cell gives -1.
    for (const Span& s : spans(a, a.first, viewLength(a)))
        if (pos >= s.pos && pos < s.pos + extent(a, s.index))
            return s.index;
    return -1;
}

// Scrollable cells wholly in view.
int TDrawGrid::visibleCount(const Axis& a) const
{
    const int avail = scrollLength(a);
    int pos = 0;
    int count = 0;
    // A cell counts only if its size fits whole, its line may be cut off. With 200 pixels and
    // cells of 64 plus a 1-pixel line: ends at 64, 129 and 194 fit, 259 does not, so 3.
    for (int i = a.first; i < a.count && pos + std::max(0, a.size(i)) <= avail; ++i) {
        pos += extent(a, i);
        ++count;
    }
    return count;
}

// The lowest first cell that shows index whole, scrolling no further than
// needed from the current one.
int TDrawGrid::firstShowing(const Axis& a, int index) const
{
    // Deliberately: a grid the user cannot see keeps its position. Its view
    // has no size worth the name, so it would scroll the cell to its top,
    // and grids that scroll together would follow it and hide rows that fit.
    if (index < a.fixed || !(isWindow() || isVisibleTo(window())))
        return a.first;
    // A cell above the view becomes the first scrollable one.
    if (index < a.first)
        return index;
    // Walks back from index while the extents still fit. With 200 pixels, rows of 64 plus a
    // 1-pixel line and index 10: 64, then 129 with row 9, 194 with row 8, 259 with row 7 is too
    // much, so 8.
    const int avail = scrollLength(a);
    int total = std::max(0, a.size(index));
    int lowest = index;
    for (int i = index - 1; i >= a.fixed && total + extent(a, i) <= avail; --i) {
        total += extent(a, i);
        lowest = i;
    }
    // Never below the current first, so a cell already in view does not scroll it: first 5 and
    // index 6 give max(5, 4) = 5.
    return std::max(a.first, lowest);
}

// The highest first cell that still fills the view.
int TDrawGrid::maxFirst(const Axis& a) const
{
    // The same walk back from the last line gives the first index that puts the last line at the
    // view's end.
    const int last = a.count - 1;
    const int avail = scrollLength(a);
    int total = std::max(0, a.size(last));
    int first = last;
    for (int i = last - 1; i >= a.fixed && total + extent(a, i) <= avail; --i) {
        total += extent(a, i);
        first = i;
    }
    return std::max(first, a.fixed);
}

int TDrawGrid::next(const Axis& a, int from, int step) const
{
    // Steps over hidden lines and stays in the scrollable range; at the edge it returns from
    // unchanged, which callers compare against to see that there was no move.
    for (int i = from + step; i >= a.fixed && i < a.count; i += step)
        if (a.size(i) >= 0)
            return i;
    return from;
}

// The first scrollable line if it is shown, else the next shown one after it.
int TDrawGrid::firstShown(const Axis& a) const { return a.size(a.fixed) >= 0 ? a.fixed : next(a, a.fixed, 1); }

int TDrawGrid::lastShown(const Axis& a) const
{
    const int last = a.count - 1;
    return a.size(last) >= 0 ? last : next(a, last, -1);
}

TRect TDrawGrid::CellRect(int col, int row) const
{
    // An index outside the grid gives an empty rectangle.
    if (col < 0 || col >= cols_.count || row < 0 || row >= rows_.count)
        return {};
    TRect r;
    bool found = false;
    // Only cells among the spans in view get a rectangle; others, and hidden ones, give an empty
    // one, which placeEditor and InvalidateCell treat as not shown. The rectangle leaves out the
    // lines.
    for (const Span& s : spans(cols_, cols_.first, viewport()->width()))
        if (s.index == col) {
            r.Left = s.pos;
            r.Right = s.pos + s.size;
            found = true;
        }
    if (!found)
        return {};
    for (const Span& s : spans(rows_, rows_.first, viewport()->height()))
        if (s.index == row) {
            r.Top = s.pos;
            r.Bottom = s.pos + s.size;
            return r;
        }
    return {};
}

void TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = hit(cols_, x);
    row = hit(rows_, y);
    // Both are -1 unless the point hits a cell on both axes.
    if (col < 0 || row < 0)
        col = row = -1;
}

int TDrawGrid::VisibleRowCount() const { return visibleCount(rows_); }

int TDrawGrid::VisibleColCount() const { return visibleCount(cols_); }

bool TDrawGrid::isFixed(int col, int row) const { return col < cols_.fixed || row < rows_.fixed; }

TGridRect TDrawGrid::Selection() const
{
    // In row-select mode the selection always runs from the first scrollable column to the last.
    if (options_ & goRowSelect)
        return {cols_.fixed, std::min(row_, anchorRow_), cols_.count - 1, std::max(row_, anchorRow_)};
    return {std::min(col_, anchorCol_), std::min(row_, anchorRow_), std::max(col_, anchorCol_),
            std::max(row_, anchorRow_)};
}

void TDrawGrid::SetSelection(const TGridRect& r)
{
    // Both corners must be scrollable cells; Left and Top become the anchor and Right and Bottom
    // the current cell, and Selection orders them again with min and max. No OnSelectCell is asked
    // and nothing scrolls.
    checkCell(r.Left, r.Top);
    checkCell(r.Right, r.Bottom);
    anchorCol_ = r.Left;
    anchorRow_ = r.Top;
    col_ = r.Right;
    row_ = r.Bottom;
    viewport()->update();
}

bool TDrawGrid::inSelection(int col, int row) const
{
    const TGridRect s = Selection();
    return col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
}

// -------------------------------------------------------- current cell, view

void TDrawGrid::checkCell(int col, int row) const
{
    // Fixed cells fail the check just as cells outside the grid do.
    if (col < cols_.fixed || col >= cols_.count || row < rows_.fixed || row >= rows_.count)
        invalidOp(kIndexOutOfRange);
}

void TDrawGrid::SetCol(int col)
{
    // Setting the same column does nothing and raises no OnClick.
    if (col != col_)
        focusCell(col, row_, true);
}

void TDrawGrid::SetRow(int row)
{
    if (row != row_)
        focusCell(col_, row, true);
}

void TDrawGrid::focusCell(int col, int row, bool moveAnchor)
{
    // OnClick follows the move attempt whatever moveCurrent returned.
    moveCurrent(col, row, moveAnchor, true);
    if (OnClick)
        OnClick(this);
}

bool TDrawGrid::SelectCell(int col, int row)
{
    // Selection is allowed unless OnSelectCell sets canSelect to false.
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

bool TDrawGrid::moveCurrent(int col, int row, bool moveAnchor, bool show)
{
    // Throws for a fixed or outside cell before OnSelectCell is asked.
    checkCell(col, row);
    if (!SelectCell(col, row))
        return false;
    // The editor closes before col_ and row_ change, so its text is written back to the cell it
    // was opened on.
    hideEditor(false);
    col_ = col;
    row_ = row;
    // The anchor follows the current cell unless a range is being extended with range selection
    // on.
    if (moveAnchor || !(options_ & goRangeSelect)) {
        anchorCol_ = (options_ & goRowSelect) ? cols_.count - 1 : col;
        anchorRow_ = row;
    }
    if (show)
        clampInView(col, row);
    viewport()->update();
    // With goAlwaysShowEditor the editor reopens on the new cell.
    if ((options_ & goAlwaysShowEditor) && canEdit())
        showEditor(nullptr);
    return true;
}

// Scrolls as little as needed to show the cell whole.
void TDrawGrid::clampInView(int col, int row) { moveTopLeft(firstShowing(cols_, col), firstShowing(rows_, row)); }

void TDrawGrid::showRow(int row) { moveTopLeft(cols_.first, firstShowing(rows_, row)); }

// Clamped into the scrollable rows; values past maxFirst are kept.
void TDrawGrid::SetTopRow(int row) { moveTopLeft(cols_.first, std::clamp(row, rows_.fixed, rows_.count - 1)); }

void TDrawGrid::SetLeftCol(int col) { moveTopLeft(std::clamp(col, cols_.fixed, cols_.count - 1), rows_.first); }

void TDrawGrid::moveTopLeft(int left, int top)
{
    // An unchanged position returns early, so OnTopLeftChanged fires only on a real change.
    if (left == cols_.first && top == rows_.first)
        return;
    cols_.first = left;
    rows_.first = top;
    // updateScrollBars sets the bar values while updatingScrollBars_ is true, so scrolled ignores
    // them.
    updateScrollBars();
    placeEditor();
    viewport()->update();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TDrawGrid::scrolled(int left, int top)
{
    // Only moves made by the user reach moveTopLeft, run through Application->Guard because
    // OnTopLeftChanged may be called.
    if (!updatingScrollBars_)
        Application->Guard([&] { moveTopLeft(left, top); });
}

void TDrawGrid::updateScrollBars()
{
    const bool vert = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool horz = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    QScrollBar* vs = verticalScrollBar();
    QScrollBar* hs = horizontalScrollBar();
    // The scroll area must see the range changes to show or hide the bars;
    // only the value changes made here are not the user's.
    const bool wasUpdating = std::exchange(updatingScrollBars_, true);
    // The range reaches at least the current first, so a first that SetTopRow put past maxFirst is
    // shown as it is and not clamped by the bar.
    vs->setRange(rows_.fixed, std::max(maxFirst(rows_), rows_.first));
    // The page step is at least 1, even when no whole row fits.
    vs->setPageStep(std::max(1, VisibleRowCount()));
    vs->setValue(rows_.first);
    hs->setRange(cols_.fixed, std::max(maxFirst(cols_), cols_.first));
    hs->setPageStep(std::max(1, VisibleColCount()));
    hs->setValue(cols_.first);
    updatingScrollBars_ = wasUpdating;
}

// --------------------------------------------------------------------- paint

bool TDrawGrid::hasGridFocus() const { return hasFocus() || (editor_ && editor_->hasFocus()); }

void TDrawGrid::InvalidateCell(int col, int row)
{
    const TRect r = CellRect(col, row);
    if (!r.IsEmpty())
        viewport()->update(r.ToQRect().adjusted(0, 0, gridLineWidth_, gridLineWidth_));
}

void TDrawGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // The whole view is filled first, so the area past the last cell shows the grid colour.
    painter.fillRect(viewport()->rect(), ColorToQColor(color_));
    canvas_.Attach(&painter);
    const QSize view = viewport()->size();
    // drawCells calls the program's handlers, hence the guard.
    Application->Guard(
        [&] { drawCells(spans(cols_, cols_.first, view.width()), spans(rows_, rows_.first, view.height()), 0, 0); });
    canvas_.Detach();
}

void TDrawGrid::PaintTo(TCanvas& canvas, int x, int y)
{
    QPainter* painter = canvas.Painter();
    // Without an open painter on the target canvas nothing is drawn.
    if (!painter)
        return;
    canvas_.Attach(painter);
    // Cell sizes are the grid's own pixels, so fonts keep the grid's scale.
    canvas_.Font.SetPixelsPerInch(Font.PixelsPerInch());
    // Starting at the fixed lines with no limit draws the whole grid, not just the scrolled view,
    // offset by x and y.
    drawCells(spans(cols_, cols_.fixed, INT_MAX), spans(rows_, rows_.fixed, INT_MAX), x, y);
    canvas_.Detach();
    // Detach leaves the canvas without a device, so it goes back to measuring against the
    // viewport.
    canvas_.SetDevice(viewport());
}

void TDrawGrid::drawCells(const std::vector<Span>& cols, const std::vector<Span>& rows, int dx, int dy)
{
    TCanvas& canvas = canvas_;
    const bool focused = hasGridFocus();
    // Either option paints the focused cell in the highlight colours too.
    const bool highlightFocused = options_ & (goDrawFocusSelected | goRowSelect);
    for (const Span& rs : rows) {
        for (const Span& cs : cols) {
            const int c = cs.index;
            const int r = rs.index;
            const TRect rect{dx + cs.pos, dy + rs.pos, dx + cs.pos + cs.size, dy + rs.pos + rs.size};
            const bool fixed = isFixed(c, r);
            TGridDrawState state = fixed ? gdFixed : 0;
            if (!fixed && inSelection(c, r))
                state |= gdSelected;
            if (!fixed && focused && c == col_ && r == row_)
                state |= gdFocused;
            // The font is copied back from the grid's for each cell, so changes made while drawing
            // one cell do not reach the next.
            canvas.Font = Font;
            if (DefaultDrawing) {
                if (fixed) {
                    canvas.Brush.SetColor(fixedColor_);
                } else if ((state & gdSelected) && (!(state & gdFocused) || highlightFocused)) {
                    canvas.Brush.SetColor(clHighlight);
                    canvas.Font.SetColor(clHighlightText);
                } else {
                    canvas.Brush.SetColor(color_);
                }
                canvas.FillRect(rect);
            }
            DrawCell(c, r, rect, state);
            // The focus rectangle is drawn after DrawCell so the cell's text does not cover it;
            // not in row-select mode or while editing.
            if (DefaultDrawing && (state & gdFocused) && !(options_ & goRowSelect) && !EditorMode())
                canvas.DrawFocusRect(rect);
            drawCellLines(rect, fixed);
        }
    }
}

// The lines right of and below a cell; fixed cells get the raised edge of
// the platform's header cells.
void TDrawGrid::drawCellLines(const TRect& cell, bool fixed)
{
    QPainter* p = canvas_.Painter();
    const int vw = lineWidth(cols_);
    const int hw = lineWidth(rows_);
    // Strip widths come from goVertLine and goHorzLine; for fixed cells the goFixed options only
    // choose between line colour and background colour.
    const bool vertOn = fixed ? (options_ & goFixedVertLine) : (options_ & goVertLine);
    const bool horzOn = fixed ? (options_ & goFixedHorzLine) : (options_ & goHorzLine);
    const QColor line = ColorToQColor(fixed ? clGray : clSilver);
    const QColor gap = ColorToQColor(fixed ? fixedColor_ : color_);
    // The vertical strip reaches hw further down to fill the crossing: cell (0, 0, 64, 24) with
    // 1-pixel lines fills (64, 0, 1, 25) and (0, 24, 64, 1).
    if (vw > 0)
        p->fillRect(QRect(cell.Right, cell.Top, vw, cell.Height() + hw), vertOn ? line : gap);
    if (hw > 0)
        p->fillRect(QRect(cell.Left, cell.Bottom, cell.Width(), hw), horzOn ? line : gap);
    // One-pixel bevel inside the fixed cell: light on top and left, shadow on bottom and right.
    if (fixed && DefaultDrawing && cell.Width() > 1 && cell.Height() > 1) {
        const QColor light = ColorToQColor(clBtnHighlight);
        const QColor shadow = ColorToQColor(clBtnShadow);
        p->fillRect(QRect(cell.Left, cell.Top, cell.Width(), 1), light);
        p->fillRect(QRect(cell.Left, cell.Top, 1, cell.Height()), light);
        p->fillRect(QRect(cell.Left, cell.Bottom - 1, cell.Width(), 1), shadow);
        p->fillRect(QRect(cell.Right - 1, cell.Top, 1, cell.Height()), shadow);
    }
}

void TDrawGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    // The base grid draws nothing of its own; the content comes from OnDrawCell.
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

void TDrawGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new view size changes the scroll ranges and may move or hide the editor's cell.
    updateScrollBars();
    placeEditor();
}

// ------------------------------------------------------------------ keyboard

// Moves the current cell for a navigation key; false for other keys.
bool TDrawGrid::navigate(int vk, TShiftState shift)
{
    const bool ctrl = shift & ssCtrl;
    // Shift extends the selection only with range selection on; otherwise the anchor follows.
    const bool extend = (shift & ssShift) && (options_ & goRangeSelect);
    const bool rowSelect = options_ & goRowSelect;
    const int page = std::max(1, VisibleRowCount());
    int c = col_;
    int r = row_;
    switch (vk) {
    // At the first or last shown row next returns row_, so nothing moves.
    case VK_UP: r = next(rows_, row_, -1); break;
    case VK_DOWN: r = next(rows_, row_, 1); break;
    case VK_LEFT:
        // In row-select mode Left and Right scroll the columns and leave the current cell.
        if (rowSelect) {
            SetLeftCol(next(cols_, cols_.first, -1));
            return true;
        }
        c = next(cols_, col_, -1);
        break;
    case VK_RIGHT:
        if (rowSelect) {
            // Capped at maxFirst so the view never scrolls past the last column.
            SetLeftCol(std::min(next(cols_, cols_.first, 1), maxFirst(cols_)));
            return true;
        }
        c = next(cols_, col_, 1);
        break;
    case VK_HOME:
        c = rowSelect ? col_ : firstShown(cols_);
        if (ctrl || rowSelect)
            r = firstShown(rows_);
        break;
    case VK_END:
        c = rowSelect ? col_ : lastShown(cols_);
        if (ctrl || rowSelect)
            r = lastShown(rows_);
        break;
    case VK_PRIOR:
        // A page up lands on row_ - page (20 - 10 = 10 with 10 rows in view), not above the fixed
        // rows; a hidden row there moves on to the next shown one, else the current row stays.
        r = std::max(rows_.fixed, row_ - page);
        if (RowHeights(r) < 0)
            r = next(rows_, r, 1) != r ? next(rows_, r, 1) : row_;
        break;
    case VK_NEXT:
        r = std::min(rows_.count - 1, row_ + page);
        if (RowHeights(r) < 0)
            r = next(rows_, r, -1) != r ? next(rows_, r, -1) : row_;
        break;
    case VK_TAB:
        // Returning false lets the Tab key go on to the focus chain.
        if (!(options_ & goTabs) || rowSelect)
            return false;
        if (shift & ssShift) {
            c = next(cols_, col_, -1);
            // Past the first column Shift+Tab wraps to the last shown column of the row above.
            if (c == col_ && next(rows_, row_, -1) != row_) {
                c = lastShown(cols_);
                r = next(rows_, row_, -1);
            }
        } else {
            c = next(cols_, col_, 1);
            if (c == col_ && next(rows_, row_, 1) != row_) {
                c = firstShown(cols_);
                r = next(rows_, row_, 1);
            }
        }
        if (c != col_ || r != row_)
            focusCell(c, r, true);
        else
            // The last cell (the first with Shift) has no cell to go to; what
            // is typed into it is stored all the same, as leaving a cell does.
            hideEditor(false);
        return true;
    default: return false;
    }
    // A plain key moves the anchor too; Shift with range selection keeps it.
    if (c != col_ || r != row_)
        focusCell(c, r, !extend);
    return true;
}

void TDrawGrid::keyPress(QChar& key)
{
    // The handler may replace the character or clear it to swallow the key.
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (key.isNull())
        return;
    // Enter toggles the editor unless it is always shown.
    if (key == u'\r') {
        if ((options_ & goEditing) && !(options_ & goAlwaysShowEditor))
            SetEditorMode(!EditorMode());
        return;
    }
    // A printable character opens the editor with that character as the cell's new text.
    if (!isControl(key) && canEdit() && !EditorMode()) {
        const QString first(key);
        showEditor(&first);
    }
}

bool TDrawGrid::keyDown(const QKeyEvent* event, Word& key, TShiftState& shift)
{
    // A key with no virtual-key code arrives as 0 and skips OnKeyDown.
    key = VirtualKeyFromQt(event->key());
    shift = ShiftStateOf(event->modifiers());
    if (key == 0 || !OnKeyDown)
        return false;
    OnKeyDown(this, key, shift);
    // The key counts as consumed only when the handler set it to 0.
    return key == 0;
}

void TDrawGrid::keyPressEvent(QKeyEvent* event)
{
    Word key = 0;
    TShiftState shift = 0;
    if (keyDown(event, key, shift))
        return;
    // F2 opens the editor on the current cell.
    if (key == VK_F2 && canEdit()) {
        SetEditorMode(true);
        return;
    }
    if (navigate(key, shift))
        return;
    if ((key == VK_DELETE || key == VK_BACK) && !(shift & (ssCtrl | ssAlt))) {
        clearCell();
        return;
    }
    const QString text = event->text();
    // Keys with no text go to the scroll area's own handling.
    if (text.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Only the first character of the event's text is used.
    QChar ch = text.at(0);
    keyPress(ch);
}

bool TDrawGrid::focusNextPrevChild(bool next)
{
    // With goTabs the Tab key moves between cells, not to the next control.
    if (options_ & goTabs)
        return false;
    // Without goTabs, Tab and Shift+Tab move focus between controls as usual.
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TDrawGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focused cell is drawn differently with and without focus, so the view repaints.
    viewport()->update();
}

void TDrawGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --------------------------------------------------------------------- mouse

void TDrawGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const TShiftState shift = MouseShiftState(event);
    // Focus comes first so the paint that follows the move draws the focused cell.
    if (!hasGridFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        int c = -1;
        int r = -1;
        MouseToCell(p.x(), p.y(), c, r);
        const TRect cell = c >= 0 ? CellRect(c, r) : TRect{};
        // Column sizing starts in a fixed row near the right edge of a cell; CellRect's Right
        // leaves out the line.
        if ((options_ & goColSizing) && r >= 0 && r < rows_.fixed && c >= 0 &&
            std::abs(p.x() - cell.Right) <= kSizingZone) {
            drag_ = Drag::SizeCol;
            dragIndex_ = c;
            dragOrigin_ = p.x();
            // Width at the start, so each move sets start width plus the distance moved.
            dragStartSize_ = ColWidths(c);
        } else if ((options_ & goRowSizing) && c >= 0 && c < cols_.fixed && r >= 0 &&
                   std::abs(p.y() - cell.Bottom) <= kSizingZone) {
            drag_ = Drag::SizeRow;
            dragIndex_ = r;
            dragOrigin_ = p.y();
            dragStartSize_ = RowHeights(r);
        } else if (c >= 0 && !isFixed(c, r)) {
            const bool extend = (shift & ssShift) && (options_ & goRangeSelect);
            // A plain click on the current cell opens the editor.
            if (c == col_ && r == row_ && !extend && canEdit() && !EditorMode()) {
                showEditor(nullptr);
            } else {
                focusCell(c, r, !extend);
                drag_ = Drag::Select;
            }
        }
    }
    // OnMouseDown is raised for every button, after the grid handled the press.
    if (OnMouseDown)
        OnMouseDown(this, event->button(), shift, p.x(), p.y());
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    switch (drag_) {
    // New width is start width plus movement, never below 0: 64 at x = 100 dragged to x = 80 gives
    // 44.
    case Drag::SizeCol: SetColWidths(dragIndex_, std::max(0, dragStartSize_ + p.x() - dragOrigin_)); break;
    case Drag::SizeRow: SetRowHeights(dragIndex_, std::max(0, dragStartSize_ + p.y() - dragOrigin_)); break;
    case Drag::Select:
        if (options_ & goRangeSelect) {
            int c = -1;
            int r = -1;
            MouseToCell(p.x(), p.y(), c, r);
            // The anchor follows the mouse while the current cell stays where the press put it;
            // fixed cells and points outside cells are ignored.
            if (c >= cols_.fixed && r >= rows_.fixed && (c != anchorCol_ || r != anchorRow_)) {
                anchorCol_ = (options_ & goRowSelect) ? cols_.count - 1 : c;
                anchorRow_ = r;
                viewport()->update();
            }
        }
        break;
    case Drag::None: break;
    }
    if (OnMouseMove)
        OnMouseMove(this, MouseShiftState(event), p.x(), p.y());
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends a sizing or selecting drag.
    drag_ = Drag::None;
    const QPoint p = event->position().toPoint();
    if (OnMouseUp)
        OnMouseUp(this, event->button(), MouseShiftState(event), p.x(), p.y());
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The second press arrives with ssDouble added to the shift state.
    if (OnMouseDown)
        OnMouseDown(this, event->button(), MouseShiftState(event) | ssDouble, p.x(), p.y());
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TDrawGrid::wheelEvent(QWheelEvent* event)
{
    // Integer division: deltas under 120, as small touchpad steps give, scroll nothing.
    const int steps = event->angleDelta().y() / 120;
    // One notch up (+120) moves the first row up 3; downwards the first row stops at maxFirst, or
    // stays where it is if already past it. First 10 and -2 notches give 16.
    if (steps != 0)
        SetTopRow(std::min(std::max(maxFirst(rows_), rows_.first), rows_.first - steps * kWheelRows));
    event->accept();
}

bool TDrawGrid::viewportEvent(QEvent* event)
{
    // A context-menu request goes to OnContextPopup first; setting handled stops the default menu.
    if (event->type() == QEvent::ContextMenu && OnContextPopup) {
        const QPoint p = static_cast<QContextMenuEvent*>(event)->pos();
        bool handled = false;
        OnContextPopup(this, {p.x(), p.y()}, handled);
        if (handled)
            return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// -------------------------------------------------------------------- editor

bool TDrawGrid::canEdit() const { return (options_ & goEditing) && !(options_ & goRowSelect) && !isFixed(col_, row_); }

// The edit session lasts while editCol_ is not negative; the editor widget itself lives on between
// sessions.
bool TDrawGrid::EditorMode() const { return editCol_ >= 0; }

void TDrawGrid::SetEditorMode(bool on)
{
    if (on)
        showEditor(nullptr);
    else
        hideEditor(false);
}

QString TDrawGrid::GetEditText(int col, int row)
{
    // Without a handler the editor starts empty.
    QString value;
    if (OnGetEditText)
        OnGetEditText(this, col, row, value);
    return value;
}

void TDrawGrid::SetEditText(int col, int row, const QString& value)
{
    if (OnSetEditText)
        OnSetEditText(this, col, row, value);
}

void TDrawGrid::showEditor(const QString* firstChar)
{
    if (!canEdit() || EditorMode())
        return;
    // The editor is created once and kept for the grid's life.
    if (!editor_) {
        editor_ = new TInplaceEdit(this);
        // textEdited fires only for the user's edits, not for setText, so loading the cell's text
        // does not count as a change.
        connect(editor_, &QLineEdit::textEdited, this,
                [this](const QString& text) { Application->Guard([&] { editorTextEdited(text); }); });
    }
    editCol_ = col_;
    editRow_ = row_;
    // Kept so that Escape can write the original text back.
    editOriginal_ = GetEditText(col_, row_);
    editModified_ = false;
    // Font and colours follow the grid and its font, so the editor looks like the cell.
    editor_->setFont(Font.ToQFont());
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Base, ColorToQColor(color_));
    pal.setColor(QPalette::Text, ColorToQColor(Font.Color()));
    editor_->setPalette(pal);
    editor_->setText(editOriginal_);
    placeEditor();
    editor_->setFocus(Qt::OtherFocusReason);
    // A first character replaces the whole text and counts as an edit at once, written through
    // SetEditText.
    if (firstChar) {
        editor_->setText(*firstChar);
        editorTextEdited(*firstChar);
    } else {
        // Otherwise all text is selected so typing replaces it.
        editor_->selectAll();
    }
    viewport()->update();
}

bool TDrawGrid::CommitEdit()
{
    // False when the count of error messages rose while the text was written back.
    const int errors = ErrorMessageCount();
    hideEditor(false);
    return ErrorMessageCount() == errors;
}

// Deliberately: Delete and Backspace on a cell not being edited clear it, as
// typing an empty text and confirming it would. The platform leaves the keys
// to the program, but here they reached the cell as a control character that
// no grid could read.
void TDrawGrid::clearCell()
{
    if (!canEdit() || EditorMode())
        return;
    const QString empty;
    // The empty text marks the cell modified through editorTextEdited, and hideEditor then writes
    // it back.
    showEditor(&empty);
    hideEditor(false);
}

void TDrawGrid::hideEditor(bool restore)
{
    if (!EditorMode())
        return;
    // Handlers of the last change may end the editing again: the cell is
    // forgotten first.
    const int c = editCol_;
    const int r = editRow_;
    editCol_ = editRow_ = -1;
    // Focus returns to the grid only if the editor had it, so a click in another control keeps
    // that control focused.
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    // Only a modified cell is written. Each edit was already written through editorTextEdited, so
    // with restore the original text is written back over it.
    if (editModified_) {
        editModified_ = false;
        SetEditText(c, r, restore ? editOriginal_ : editor_->text());
    }
    viewport()->update();
}

void TDrawGrid::placeEditor()
{
    if (!EditorMode())
        return;
    const TRect r = CellRect(editCol_, editRow_);
    // A cell scrolled out of view hides the editor but the editing goes on; it shows again when
    // the cell is back in view.
    if (r.IsEmpty()) {
        editor_->hide();
        return;
    }
    editor_->setGeometry(r.ToQRect());
    editor_->show();
}

void TDrawGrid::editorTextEdited(const QString& typed)
{
    if (!EditorMode())
        return;
    // Pasted text may carry tabs and line breaks.
    const QString text = withoutControls(typed);
    // setText does not emit textEdited, so rewriting the editor does not call this again.
    if (text != typed)
        editor_->setText(text);
    editModified_ = true;
    // Every keystroke is written through at once, not only when the editing ends.
    SetEditText(editCol_, editRow_, text);
    // EN_CHANGE is passed in the high 16 bits of the value.
    EditorNotify(EN_CHANGE << 16);
}

// Keys typed into the editor: the grid's key events see them first; keys
// that leave the cell end the editing and move on.
bool TDrawGrid::editorKey(QKeyEvent* event)
{
    Word key = 0;
    TShiftState shift = 0;
    // A key consumed by OnKeyDown goes no further.
    if (keyDown(event, key, shift))
        return true;
    const int cursor = editor_->cursorPosition();
    // At the start or end only with no selection, so Left and Right first move the cursor inside
    // the text.
    const bool atStart = cursor == 0 && !editor_->hasSelectedText();
    const bool atEnd = cursor == editor_->text().size() && !editor_->hasSelectedText();
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    // These keys always leave the cell; focusCell reaches moveCurrent, which ends the editing and
    // writes the text back.
    case VK_TAB: return navigate(key, shift);
    case VK_LEFT: return atStart && navigate(key, shift);
    case VK_RIGHT: return atEnd && navigate(key, shift);
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar typed = text.at(0);
    QChar ch = typed;
    if (OnKeyPress)
        OnKeyPress(this, ch);
    // A character cleared by OnKeyPress is swallowed.
    if (ch.isNull())
        return true;
    // Escape writes the original text back and ends the editing.
    if (ch == u'\x1b') {
        hideEditor(true);
        return true;
    }
    // With goAlwaysShowEditor Enter is swallowed and the editor stays open.
    if (ch == u'\r') {
        if (!(options_ & goAlwaysShowEditor))
            hideEditor(false);
        return true;
    }
    // A character replaced by OnKeyPress is inserted in its place; a replacement that is a control
    // character is dropped.
    if (ch != typed) {
        if (!isControl(ch))
            editor_->insert(QString(ch));
        return true;
    }
    // Unchanged keys go on to the line edit.
    return false;
}

// --------------------------------------------------------------- string grid

TStringGrid::TStringGrid(QWidget* parent, const QString& name) : TDrawGrid(parent, name) {}

const TStringGrid::Cell* TStringGrid::cell(int col, int row) const
{
    // Reading never grows the storage; a cell never written gives null and so an empty text and 0.
    if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size()))
        return nullptr;
    const auto& line = cells_[row];
    return col < static_cast<int>(line.size()) ? &line[col] : nullptr;
}

TStringGrid::Cell& TStringGrid::cellRef(int col, int row)
{
    // Storage grows on writing; rows are independent and only as long as their last written
    // column.
    if (row >= static_cast<int>(cells_.size()))
        cells_.resize(row + 1);
    auto& line = cells_[row];
    if (col >= static_cast<int>(line.size()))
        line.resize(col + 1);
    return line[col];
}

QString TStringGrid::Cells(int col, int row) const
{
    const Cell* c = cell(col, row);
    return c ? c->text : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    // Only negative indexes are rejected; cells past ColCount or RowCount are stored too.
    if (col < 0 || row < 0)
        invalidOp(kIndexOutOfRange);
    Cell& c = cellRef(col, row);
    // Unchanged text causes no repaint.
    if (c.text == text)
        return;
    c.text = text;
    InvalidateCell(col, row);
}

quintptr TStringGrid::ObjectValue(int col, int row) const
{
    const Cell* c = cell(col, row);
    return c ? c->object : 0;
}

void TStringGrid::SetObjectValue(int col, int row, quintptr value)
{
    if (col < 0 || row < 0)
        invalidOp(kIndexOutOfRange);
    cellRef(col, row).object = value;
}

TObject* TStringGrid::Objects(int col, int row) const { return reinterpret_cast<TObject*>(ObjectValue(col, row)); }

void TStringGrid::SetObjects(int col, int row, TObject* object)
{
    SetObjectValue(col, row, reinterpret_cast<quintptr>(object));
}

int TStringGrid::IntObject(int col, int row) const
{
    // Passing through intptr_t keeps the sign, so -1 stored is read back as -1.
    return static_cast<int>(static_cast<intptr_t>(ObjectValue(col, row)));
}

void TStringGrid::SetIntObject(int col, int row, int value)
{
    SetObjectValue(col, row, static_cast<quintptr>(static_cast<intptr_t>(value)));
}

QString TStringGrid::GetEditText(int col, int row)
{
    // OnGetEditText may replace the stored text for editing.
    QString value = Cells(col, row);
    if (OnGetEditText)
        OnGetEditText(this, col, row, value);
    return value;
}

void TStringGrid::SetEditText(int col, int row, const QString& value)
{
    // The text is stored before OnSetEditText sees it.
    SetCells(col, row, value);
    TDrawGrid::SetEditText(col, row, value);
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    // The text is clipped to the cell and inset 2 pixels; TextRect first fills the cell with the
    // brush drawCells chose, and OnDrawCell then draws over it.
    if (DefaultDrawing)
        Canvas()->TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
    TDrawGrid::DrawCell(col, row, rect, state);
}
