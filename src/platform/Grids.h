#pragma once
// The platform's grids, drawn by ourselves on a QAbstractScrollArea.
//
// TDrawGrid lays out and draws cells, keeps the current cell, the selection
// and the scroll position, and runs the in-place editor; TStringGrid adds
// the cell texts and a pointer-sized value per cell (Objects, not owned).
//
// Behaviour kept from the platform because the program relies on it:
// - a column or row of width or height -1 is hidden and takes no space;
// - the current cell is never a fixed cell; Col and Row raise
//   EInvalidGridOperation for a fixed or missing index;
// - moving the current cell, by the user or by setting Col or Row, asks
//   OnSelectCell first and fires OnClick after;
// - the in-place editor reports every change of its text through
//   OnSetEditText (the cell's text follows it), and once more when editing
//   ends after a change; Escape restores the text it started with. What
//   the program writes into the cell being edited does not reach the open
//   editor, so it never overwrites what the user is typing; the report at
//   the end of the editing lets the program write the cell once more;
// - Delete and Backspace on a cell that is not being edited clear it as
//   typing an empty text and confirming it would; a control character never
//   reaches the editor or a cell;
// - moving the current cell scrolls only as far as needed to show it, and
//   not at all in a grid the user cannot see (hidden itself or with its
//   parent);
// - cell texts and objects outside RowCount and ColCount are kept, so a grid
//   that shrinks and grows again shows them again;
// - the left button selects, the right button does not; the mouse wheel
//   scrolls the rows in view without moving the current cell.

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <functional>
#include <vector>

class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

enum TGridOption {
    goFixedVertLine = 1 << 0,
    goFixedHorzLine = 1 << 1,
    goVertLine = 1 << 2,
    goHorzLine = 1 << 3,
    goRangeSelect = 1 << 4,
    goDrawFocusSelected = 1 << 5,
    goRowSizing = 1 << 6,
    goColSizing = 1 << 7,
    goEditing = 1 << 8,
    goTabs = 1 << 9,
    goRowSelect = 1 << 10,
    goAlwaysShowEditor = 1 << 11,
    goThumbTracking = 1 << 12,
};
using TGridOptions = int;
inline constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// Cell indexes, inclusive at both ends.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The in-place editor's notification code for a change of its text, as the
// high word of the value a grid passes to its editor hook.
inline constexpr int EN_CHANGE = 0x0300;

class TDrawGrid;

// The in-place editor: a line edit over the current cell.
class TInplaceEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TInplaceEdit(TDrawGrid* grid);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TDrawGrid* grid_;
};

class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    TDrawGrid(QWidget* parent, const QString& name);
    ~TDrawGrid() override;

    int ColCount() const { return cols_.count; }
    void SetColCount(int count);
    int RowCount() const { return rows_.count; }
    void SetRowCount(int count);
    int FixedCols() const { return cols_.fixed; }
    void SetFixedCols(int count);  // raises unless below ColCount
    int FixedRows() const { return rows_.fixed; }
    void SetFixedRows(int count);  // raises unless below RowCount

    int ColWidths(int col) const { return cols_.size(col); }
    void SetColWidths(int col, int width);  // -1 hides the column
    int RowHeights(int row) const { return rows_.size(row); }
    void SetRowHeights(int row, int height);  // -1 hides the row
    int DefaultColWidth() const { return cols_.defaultSize; }
    void SetDefaultColWidth(int width);  // resets every column's width
    int DefaultRowHeight() const { return rows_.defaultSize; }
    void SetDefaultRowHeight(int height);  // resets every row's height
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    void SetBorder(bool on);  // the sunken frame; on by default

    int Col() const { return col_; }
    void SetCol(int col);
    int Row() const { return row_; }
    void SetRow(int row);
    TGridRect Selection() const;
    void SetSelection(const TGridRect& r);
    int TopRow() const { return rows_.first; }
    void SetTopRow(int row);
    int LeftCol() const { return cols_.first; }
    void SetLeftCol(int col);
    // Scrollable rows and columns wholly in view.
    int VisibleRowCount() const;
    int VisibleColCount() const;

    // In the coordinates of the grid's client area (its viewport); an empty
    // rectangle for a cell scrolled out of view or hidden.
    TRect CellRect(int col, int row) const;
    // -1 where the point hits no cell.
    void MouseToCell(int x, int y, int& col, int& row) const;

    bool DefaultDrawing = true;
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    // The font cells are drawn with; changes repaint the grid.
    TFont Font;
    // The canvas of the cell drawing handlers: the paint event's painter
    // while cells are drawn, the grid's metrics otherwise.
    TCanvas* Canvas() { return &canvas_; }

    bool EditorMode() const;
    void SetEditorMode(bool on);
    // Ends the editing as leaving the cell does, for a window that closes;
    // false when the program refused what was typed, which it says with an
    // error box.
    bool CommitEdit();
    // The editor, created the first time editing starts.
    TInplaceEdit* InplaceEditor() const { return editor_; }

    // Draws every cell, not only those in view, with the top-left cell at
    // (x, y) on another canvas, in the grid's own pixel sizes; the drawing
    // handlers see that canvas as Canvas().
    void PaintTo(TCanvas& canvas, int x, int y);

    std::function<void(QObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)> OnDrawCell;
    std::function<void(QObject* Sender, int ACol, int ARow, bool& CanSelect)> OnSelectCell;
    std::function<void(QObject* Sender, int ACol, int ARow, QString& Value)> OnGetEditText;
    std::function<void(QObject* Sender, int ACol, int ARow, const QString& Value)> OnSetEditText;
    std::function<void(QObject* Sender)> OnTopLeftChanged;
    std::function<void(QObject* Sender)> OnClick;
    std::function<void(QObject* Sender)> OnDblClick;
    std::function<void(QObject* Sender, Word& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(QObject* Sender, QChar& Key)> OnKeyPress;
    std::function<void(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;
    std::function<void(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)> OnMouseUp;
    std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)> OnMouseMove;
    std::function<void(QObject* Sender, TPoint MousePos, bool& Handled)> OnContextPopup;

protected:
    // The cell storage of derived grids follows these.
    virtual QString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString& value);
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    virtual bool SelectCell(int col, int row);
    // Notifications of the in-place editor (EN_CHANGE in the high word).
    virtual void EditorNotify(int code) {}
    void InvalidateCell(int col, int row);
    // Scrolls a row into view as a move of the current cell does: no further
    // than needed, and not at all in a grid the user cannot see.
    void showRow(int row);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TInplaceEdit;
    struct Span {
        int index;
        int pos;
        int size;
    };
    // One direction of the grid: the columns or the rows.
    struct Axis {
        int count;
        int fixed;
        int defaultSize;
        std::vector<int> sizes;
        int first;  // the first scrollable one in view: LeftCol, TopRow
        int size(int i) const { return i >= 0 && i < count ? sizes[i] : defaultSize; }
    };
    enum class Drag { None, Select, SizeCol, SizeRow };

    void setCount(Axis& a, int count);
    void setFixed(Axis& a, int count, const QString& tooMany);
    void setSize(Axis& a, int index, int size);
    void setDefaultSize(Axis& a, int size);
    int lineWidth(const Axis& a) const;
    int extent(const Axis& a, int i) const;
    int fixedExtent(const Axis& a) const;
    int viewLength(const Axis& a) const;
    int scrollLength(const Axis& a) const;
    std::vector<Span> spans(const Axis& a, int first, int limit) const;
    int hit(const Axis& a, int pos) const;
    int visibleCount(const Axis& a) const;
    int firstShowing(const Axis& a, int index) const;
    int maxFirst(const Axis& a) const;
    int next(const Axis& a, int from, int step) const;
    int firstShown(const Axis& a) const;
    int lastShown(const Axis& a) const;
    bool isFixed(int col, int row) const;
    bool inSelection(int col, int row) const;
    bool hasGridFocus() const;
    void drawCells(const std::vector<Span>& cols, const std::vector<Span>& rows, int dx, int dy);
    void drawCellLines(const TRect& cell, bool fixed);

    void checkCell(int col, int row) const;
    bool moveCurrent(int col, int row, bool moveAnchor, bool show);
    void focusCell(int col, int row, bool moveAnchor);
    void clampInView(int col, int row);
    void moveTopLeft(int left, int top);
    void updateScrollBars();
    void scrolled(int left, int top);
    void sizeChanged();

    bool navigate(int vk, TShiftState shift);
    // Passes the key to OnKeyDown; true when the handler swallowed it.
    bool keyDown(const QKeyEvent* event, Word& key, TShiftState& shift);

    bool canEdit() const;
    void showEditor(const QString* firstChar);
    void hideEditor(bool restore);
    void placeEditor();
    void editorTextEdited(const QString& text);
    bool editorKey(QKeyEvent* event);
    void keyPress(QChar& key);
    void clearCell();

    Axis cols_{5, 1, 64, std::vector<int>(5, 64), 1};
    Axis rows_{5, 1, 24, std::vector<int>(5, 24), 1};
    int gridLineWidth_ = 1;
    TGridOptions options_ = DefaultGridOptions;
    TScrollStyle scrollBars_ = ssBoth;
    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    int col_ = 1;
    int row_ = 1;
    int anchorCol_ = 1;
    int anchorRow_ = 1;
    bool updatingScrollBars_ = false;
    TCanvas canvas_;

    TInplaceEdit* editor_ = nullptr;
    int editCol_ = -1;
    int editRow_ = -1;
    QString editOriginal_;
    bool editModified_ = false;

    Drag drag_ = Drag::None;
    int dragIndex_ = -1;
    int dragOrigin_ = 0;
    int dragStartSize_ = 0;
};

class TStringGrid : public TDrawGrid {
    Q_OBJECT

public:
    TStringGrid(QWidget* parent, const QString& name);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // The platform keeps one pointer-sized value per cell, an object or a
    // number cast to one; the grid never frees it.
    TObject* Objects(int col, int row) const;
    void SetObjects(int col, int row, TObject* object);
    int IntObject(int col, int row) const;
    void SetIntObject(int col, int row, int value);

protected:
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& value) override;
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    // Raw access to a cell's value for derived grids.
    quintptr ObjectValue(int col, int row) const;
    void SetObjectValue(int col, int row, quintptr value);

private:
    struct Cell {
        QString text;
        quintptr object = 0;
    };
    const Cell* cell(int col, int row) const;
    Cell& cellRef(int col, int row);
    std::vector<std::vector<Cell>> cells_;  // [row][col], grown on demand
};
