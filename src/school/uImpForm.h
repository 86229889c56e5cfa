#pragma once
// The student import: a delimited text file's fields mapped by drag and drop
// onto the student's columns, each line appended as a student of a chosen
// class, with a protocol of what was stored and what failed.

#include "platform/DragDrop.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TButton;
class TMatrix;
class TStringGrid;

// The separator and the text qualifier of import files, kept for the run.
extern QChar TrennChar;
extern QChar FieldChar;

// A source field being dragged onto a student column.
class TDragField : public TDragObject {
public:
    TDragField(QString name, int index) : FieldName(std::move(name)), FieldIndex(index) {}
    QString FieldName;
    int FieldIndex;  // from 0, in a split line
};

// The source field a student column takes its value from; owned by its cell.
class TDragPoint : public TObject {
public:
    explicit TDragPoint(int index) : FieldIndex(index) {}
    int FieldIndex;
};

class TImpForm : public TForm {
public:
    TImpForm();

    QLineEdit* edFileName;
    QLineEdit* edLine1;
    QLineEdit* edTrennChar;
    QLineEdit* edFieldChar;
    QLabel* lbZeichen;  // says why a character code was not taken
    QCheckBox* cbFirstLine;
    TStringGrid* srcGrid;
    QLabel* DstLabel;
    TMatrix* DestGrid;
    QPlainTextEdit* edProt;
    QComboBox* cbZKlasse;
    TButton* btnFile;
    TButton* btnImport;
    TButton* btnClose;

    QString FileName() const { return fileName_; }
    // Takes the file when it exists, else forgets the chosen one; then the
    // preview is built again.
    void SetFileName(const QString& name);
    // -1 no class, 0 the current class, else the KID.
    int ZielKlasse() const;
    void SetZielKlasse(int KID);

    void FormShow();
    void FormHide();
    void btnFileClick();
    void ReadPreview();
    // The dragged field for a mouse position in srcGrid; none outside a field.
    std::unique_ptr<TDragField> srcGridStartDrag(int X, int Y);
    bool DestGridDragOver(TDragObject& source, int X, int Y);
    void DestGridDragDrop(TDragObject& source, int X, int Y);
    void DestGridChnge(int code);
    void ToggleProtokoll();
    void btnImportClick();

private:
    void buildGrids(QWidget* parent);
    void wireDrag();
    void readChars();
    void clearPreview();
    bool readChar(QLineEdit* edit, QChar& target);
    void DestGridDrawCell(int col, int row, const TRect& rect);
    QStringList firstRecord() const;
    void showBeispiel(int row);
    QString fileName_;
    QPoint dragStart_;
    bool mouseDown_ = false;
};

// Shows the import window modally.
void ShowImpForm();
