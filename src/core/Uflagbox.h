#pragma once
// Shared controls: the string grid that owns an object per cell and reports
// the changes of its in-place editor, and the small button that drops a
// month picker beside a date field.

#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QLineEdit>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

class TField;

using TSpezEvent = std::function<void(QObject* Sender, int Event)>;

// Besides the grid's own cell objects (Objects, not owned), a TMatrix keeps
// a second, owned object per cell: replacing or clearing one frees it, and
// the grid frees all of them when it goes.
class TMatrix : public TStringGrid {
    Q_OBJECT

public:
    TMatrix(QWidget* parent, const QString& name);

    // Takes obj over when the cell lies inside the grid and answers true;
    // otherwise obj stays the caller's.
    bool SetCellObject(int col, int row, TObject* obj);
    TObject* GetCellObject(int col, int row) const;
    // Hands the cell's object back without freeing it, for moving objects
    // between cells.
    TObject* ExtractCellObject(int col, int row);
    // Frees every owned object and empties the texts of the cells that had
    // an entry.
    void ClearObjects();
    // Frees every owned object but keeps all texts, and answers the cells
    // ClearObjects would have emptied: for a reload that writes most cells
    // again with the same text, so that only the cells that change repaint.
    std::vector<QPoint> FreeObjects();
    bool IsLastColEmpty() const;
    // Selects the first row from 1 on whose column-0 object is id.
    void SelectRowOf(int id);
    void SetReadOnly(bool on);
    bool Locked() const { return locked_; }
    void SetLocked(bool on) { locked_ = on; }
    // A new empty column at index; the columns from index on move right
    // with their texts and objects.
    void InsertCol(int index);
    int TotalColWidth() const;

    // Notifications of the in-place editor: EN_CHANGE in the high word.
    TSpezEvent OnChnge;

protected:
    void EditorNotify(int code) override;

private:
    std::vector<std::vector<std::unique_ptr<TObject>>> objects_;  // [row][col]
    bool locked_ = false;
};

// A "..." button beside a date edit: drops the month picker above the
// button (below it when there is no room) and writes the chosen date into
// the edit, or, for an edit bound to a date field, into the field.
class TDateButton : public TButton {
    Q_OBJECT

public:
    TDateButton(QWidget* parent, const QString& name);

    QLineEdit* DateEdit() const { return dateEdit_; }
    TField* DateField() const { return dateField_; }
    // field: the date field a data-bound edit shows; none for a plain edit.
    void SetDateEdit(QLineEdit* edit, TField* field = nullptr);

    void ButtonClick();

private:
    TDateTime startDate() const;
    void store(TDateTime date);

    QLineEdit* dateEdit_ = nullptr;
    TField* dateField_ = nullptr;
};
