#pragma once
// The platform's data grid: every row of a data source's dataset in a grid
// drawn by the platform's own grid (TDrawGrid), one column per field.
//
// Behaviour kept from the platform because the program relies on it:
// - without columns defined by code there is one column per visible field,
//   titled with the field's DisplayLabel, following at once when a field is
//   shown, hidden or relabelled;
// - the current row is the dataset's current row: moving the cursor moves the
//   grid, and selecting a row in the grid moves the cursor (posting a pending
//   edit first; a refused post keeps the grid where it is);
// - with dgEditing, typing into a cell puts the dataset into edit state and
//   the text reaches the field when the cell editor closes or the row is
//   posted; Boolean fields show a check that a click or Space toggles;
// - Insert starts a new row before the current one, Down on the last row
//   appends one, Ctrl+Del deletes the row (asking first with
//   dgConfirmDelete), Escape cancels the row's edit; a new row, also one
//   started by code, shows where it will be once posted;
// - errors from the dataset go to the default error box.
//
// Rows are read in place (TRecordView) when drawn, never copied as a whole,
// so a grid over thousands of rows costs only what is in view.

#include "platform/Grids.h"
#include "platform/db/ADODB.h"

#include <memory>
#include <vector>

class TDBGrid;

enum TDBGridOption {
    dgEditing = 1 << 0,
    dgTitles = 1 << 1,
    dgIndicator = 1 << 2,
    dgColumnResize = 1 << 3,
    dgColLines = 1 << 4,
    dgRowLines = 1 << 5,
    dgTabs = 1 << 6,
    dgRowSelect = 1 << 7,
    dgAlwaysShowSelection = 1 << 8,
    dgConfirmDelete = 1 << 9,
    dgCancelOnExit = 1 << 10,
};
using TDBGridOptions = int;
inline constexpr TDBGridOptions DefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize |
                                                       dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                                                       dgCancelOnExit;

// One column of a data grid: the field it shows, its title and width.
class TColumn {
public:
    explicit TColumn(TDBGrid* grid) : grid_(grid) {}
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field of the grid's dataset; nullptr while it is closed or has none of that name.
    TField* Field() const;
    // The caption set by code, else the field's DisplayLabel.
    QString Title() const;
    void SetTitle(const QString& caption);
    // In pixels; until set, wide enough for the field's values and the title.
    int Width() const;
    void SetWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

private:
    friend class TDBGrid;
    int defaultWidth() const;
    TDBGrid* grid_;
    QString fieldName_;
    QString title_;
    int width_ = -1;  // -1: not set
    bool visible_ = true;
    bool readOnly_ = false;
};

// The grid's columns. Adding a column by code replaces the columns made from
// the fields; Clear goes back to them.
class TDBGridColumns {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TColumn* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TColumn* operator[](int index) const { return Items(index); }
    TColumn* Add();
    void Clear();
    // Whether the columns were defined by code.
    bool Customized() const { return customized_; }

private:
    friend class TDBGrid;
    explicit TDBGridColumns(TDBGrid* grid) : grid_(grid) {}
    TDBGrid* grid_;
    std::vector<std::unique_ptr<TColumn>> items_;
    bool customized_ = false;
};

class TDBGrid : public TDrawGrid {
    Q_OBJECT

public:
    TDBGrid(QWidget* parent, const QString& name);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    TDBGridOptions Options() const { return dbOptions_; }
    void SetOptions(TDBGridOptions options);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    TDBGridColumns& Columns() { return columns_; }
    const TDBGridColumns& Columns() const { return columns_; }

    // The current column (an index into Columns) and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TField* SelectedField() const;

    // The text a cell shows: a column's title, or the DisplayText of a field
    // (a memo's first line).
    QString CellText(int col, int row);

protected:
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& value) override;
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int col, int row) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TColumn;
    friend class TDBGridColumns;
    class Link : public TDataLink {
    public:
        explicit Link(TDBGrid* grid) : grid_(grid) {}

    protected:
        void ActiveChanged() override;
        void DataSetChanged() override;
        void DataSetScrolled(int distance) override;
        void RecordChanged(TField* field) override;
        void EditingChanged() override;
        void UpdateData() override;
        void LayoutChanged() override;

    private:
        TDBGrid* grid_;
    };
    struct CellValue {
        QString text;
        bool checked = false;
    };
    struct RowValues {
        std::vector<CellValue> cells;
        unsigned pass = 0;  // the reading pass that read them
    };

    TDataSet* activeDataSet() const;
    int fixedCols() const { return (dbOptions_ & dgIndicator) ? 1 : 0; }
    int fixedRows() const { return (dbOptions_ & dgTitles) ? 1 : 0; }
    int columnOf(int col) const;
    TColumn* columnAt(int col) const;
    int dataRowCount() const;
    int currentDataRow() const;
    bool inserting() const;

    QStringList visibleFields() const;
    void fieldsChanged();
    void layoutChanged();
    void buildDefaultColumns();
    void columnsChanged();
    void dataSetChanged();
    void editingChanged();
    void layoutColumns();
    void layoutRows();
    void syncCursor();
    void applyOptions(int col);
    bool canModify() const;
    bool cellWritable(int col) const;

    CellValue liveValue(const TColumn* column) const;
    CellValue value(int dataRow, int column);
    // A row as read in place during this reading pass (each paint is one),
    // or as read last while the dataset cannot be read in place.
    const RowValues* storedRow(int record);
    void newReadPass();
    void readVisibleRows();

    bool moveToRow(int dataRow);
    void commitEdit(bool raise);
    void reopenEditor(QString text);  // by value: opening the editor resets the edit texts
    void discardEdit();
    void toggleCheck();
    void deleteRow();
    bool handleKey(int vk, TShiftState shift);
    void drawIndicator(const TRect& rect);
    void drawCheck(const TRect& rect, bool checked);

    Link link_{this};
    TDBGridColumns columns_{this};
    TDBGridOptions dbOptions_ = DefaultDBGridOptions;
    bool readOnly_ = false;
    QStringList defaultFields_;  // the fields the default columns were made from
    // The texts of rows as last read, for the rows not readable in place
    // while the dataset's controls are disabled.
    std::vector<RowValues> rowCache_;
    unsigned readPass_ = 1;
    bool editingDate() const;
    bool typeDate(QEvent* event);
    // The cell editor's change not yet in the field.
    TField* editField_ = nullptr;
    QString editOriginal_;
    QString editText_;
    bool editPending_ = false;
    bool discarding_ = false;
    bool closingByClick_ = false;  // a click in the grid took the focus from the editor
};
