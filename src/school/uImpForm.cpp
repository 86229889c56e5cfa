/*
 * Builds the student import window, where the user picks a delimited text file and sets the
 * separator and text qualifier. The first line and the first record, split into fields, appear in
 * srcGrid, and the user drags those fields onto the student columns in DestGrid or types a fixed
 * text there. In DestGrid, the Daten cell of each row holds either a TDragPoint naming a source
 * field index or, without one, a literal text, and showBeispiel derives each row's example from
 * that and from the preview. On Import the mapping becomes TImportZiel entries, and the file is
 * read again from its start and handed with the target class to dmSchule->ImportSchueler. The
 * result is written to edProt. TrennChar and FieldChar are globals shared by the preview and the
 * import.
 */
#include "school/uImpForm.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/DelimitedText.h"
#include "platform/Dialogs.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// As globals, these keep the last characters between openings of the window: the constructor fills
// the edits from them and readChars writes valid codes back.
QChar TrennChar = u';';
QChar FieldChar = u'"';

namespace {

// Used as the minimum and the maximum width as well, so the window can only change its height.
constexpr int kFormWidth = 540;

// Column indices of DestGrid: the target field name, its source (a dragged field name or a typed
// fixed text), and the example value taken from the first record.
enum TDestCol { dcFeld, dcDaten, dcBeispiel };

// How a character is shown where the user reads it back.
QString shown(QChar c) { return c.unicode() > 32 ? QString(c) : "#" + QString::number(c.unicode()); }

// The edit is owned by parent; the object name identifies it like the other named controls.
QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Runs a handler on a mouse event of one type on the watched widget.
class MouseWatcher : public QObject {
public:
    // Parented to the watched object, the watcher is destroyed with it; installing itself as event
    // filter is all it needs to start.
    MouseWatcher(QObject* watched, QEvent::Type type, std::function<void()> handler)
        : QObject(watched), type_(type), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    // Events of the chosen type are consumed by returning true, so the widget does not handle them
    // itself; all other events pass on unchanged. The handler runs through Application->Guard.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != type_)
            return false;
        Application->Guard(handler_);
        return true;
    }

private:
    QEvent::Type type_;
    std::function<void()> handler_;
};

}  // namespace

// buildGrids must run after the vertical layout exists, because it casts Client()->layout() to
// QVBoxLayout. It must also run before the watchers on edProt and DstLabel and before wireDrag,
// which use the pointers it creates.
TImpForm::TImpForm()
{
    setObjectName("ImpForm");
    SetCaption("QM: Datenimport");
    auto* layout = new QVBoxLayout(Client());

    auto* fileRow = new QHBoxLayout;
    btnFile = new TButton(Client(), "btnFile", "Datei wählen...");
    edFileName = lineEdit(Client(), "edFileName");
    edFileName->setReadOnly(true);
    edFileName->setText("  << Datei wählen >>");
    fileRow->addWidget(btnFile);
    fileRow->addWidget(edFileName, 1);
    layout->addLayout(fileRow);
    edLine1 = lineEdit(Client(), "edLine1");
    edLine1->setReadOnly(true);
    edLine1->setToolTip("Die erste Zeile der ausgewählten Datei.");
    layout->addWidget(edLine1);

    auto* charRow = new QHBoxLayout;
    edTrennChar = lineEdit(Client(), "edTrennChar");
    edFieldChar = lineEdit(Client(), "edFieldChar");
    // Each label gets its edit as buddy, so the & letter in its text moves the focus to that edit.
    for (auto [label, edit] : {std::pair{"Trenn&zeichen:", edTrennChar}, std::pair{"Textbeg&renzung:", edFieldChar}}) {
        auto* l = new QLabel(label, Client());
        l->setBuddy(edit);
        edit->setMaximumWidth(50);
        charRow->addWidget(l);
        charRow->addWidget(edit);
    }
    cbFirstLine = new QCheckBox("&Erste Zeile enthält Feldnamen:", Client());
    cbFirstLine->setObjectName("cbFirstLine");
    // Right-to-left puts the box after its text, so the text ending in a colon reads before the
    // box.
    cbFirstLine->setLayoutDirection(Qt::RightToLeft);
    charRow->addStretch(1);
    charRow->addWidget(cbFirstLine);
    layout->addLayout(charRow);
    // Stays hidden until readChars finds a code it cannot take; the red text then explains it.
    lbZeichen = new QLabel(Client());
    lbZeichen->setObjectName("lbZeichen");
    lbZeichen->setStyleSheet("color: #c00000");
    lbZeichen->hide();
    layout->addWidget(lbZeichen);

    buildGrids(Client());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Zielklasse:", Client()));
    cbZKlasse = new QComboBox(Client());
    cbZKlasse->setObjectName("cbZKlasse");
    cbZKlasse->setMinimumWidth(140);
    bottom->addWidget(cbZKlasse);
    bottom->addStretch(1);
    btnImport = new TButton(Client(), "btnImport", "Import");
    btnClose = new TButton(Client(), "btnClose", "Schließen");
    btnClose->ModalResult = mrCancel;
    btnClose->SetCancel(true);
    bottom->addWidget(btnImport);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // Filled before the textChanged connections below exist, so setting the texts does not yet run
    // ReadPreview.
    edTrennChar->setText(QString(TrennChar));
    edFieldChar->setText(QString(FieldChar));
    btnFile->OnClick = [this] { btnFileClick(); };
    btnImport->OnClick = [this] { btnImportClick(); };
    // A click on the read-only file name opens the file dialog, just like btnFile.
    new MouseWatcher(edFileName, QEvent::MouseButtonRelease, [this] { btnFileClick(); });
    // A double click on the protocol or on the label above it switches back and forth between the
    // protocol and the field grid.
    new MouseWatcher(edProt->viewport(), QEvent::MouseButtonDblClick, [this] { ToggleProtokoll(); });
    new MouseWatcher(DstLabel, QEvent::MouseButtonDblClick, [this] { ToggleProtokoll(); });
    ConnectGuarded(cbFirstLine, &QCheckBox::toggled, this, [this] { ReadPreview(); });
    ConnectGuarded(edTrennChar, &QLineEdit::textChanged, this, [this] { ReadPreview(); });
    ConnectGuarded(edFieldChar, &QLineEdit::textChanged, this, [this] { ReadPreview(); });
    wireDrag();
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    resize(kFormWidth, 520);
    setMinimumWidth(kFormWidth);
    setMaximumWidth(kFormWidth);
    LoadFormPos(this);
}

// Puts the source and destination grids side by side as a stretching row of parent's layout. That
// layout must already be a QVBoxLayout, since the cast is not checked.
void TImpForm::buildGrids(QWidget* parent)
{
    auto* row = new QHBoxLayout;
    srcGrid = new TStringGrid(parent, "srcGrid");
    // Column 0 holds the field name and column 1 the value of the first record; row 0 is the
    // header, and ReadPreview adds rows as fields appear.
    srcGrid->SetColCount(2);
    srcGrid->SetFixedCols(0);
    srcGrid->SetRowCount(2);
    srcGrid->SetOptions(srcGrid->Options() | goRowSelect);
    srcGrid->SetColWidths(0, 100);
    srcGrid->SetColWidths(1, 110);
    srcGrid->SetCells(0, 0, "Feldname");
    srcGrid->SetCells(1, 0, "Erster Satz");
    row->addWidget(srcGrid, 1);

    auto* right = new QVBoxLayout;
    DstLabel = new QLabel("Felder", parent);
    DstLabel->setObjectName("DstLabel");
    right->addWidget(DstLabel);
    DestGrid = new TMatrix(parent, "DestGrid");
    DestGrid->SetColCount(3);
    DestGrid->SetRowCount(2);
    // Editing lets the user type a fixed text; OnSelectCell below limits it to the Daten column.
    DestGrid->SetOptions(DestGrid->Options() | goEditing);
    DestGrid->SetColWidths(dcFeld, 76);
    DestGrid->SetColWidths(dcDaten, 82);
    DestGrid->SetColWidths(dcBeispiel, 76);
    DestGrid->SetCells(dcFeld, 0, "Feldname");
    DestGrid->SetCells(dcDaten, 0, "Daten von");
    DestGrid->SetCells(dcBeispiel, 0, "Beispiel");
    // With default drawing off, every cell is painted by DestGridDrawCell, which colours the Daten
    // column by the kind of its source.
    DestGrid->OnDrawCell = [this](QObject*, int col, int row, const TRect& rect, TGridDrawState) {
        DestGridDrawCell(col, row, rect);
    };
    DestGrid->DefaultDrawing = false;
    // Only the source of a column is typed; its example follows.
    DestGrid->OnSelectCell = [](QObject*, int col, int, bool& canSelect) { canSelect = col == dcDaten; };
    // Text typed into a Daten cell arrives here as a change notification code.
    DestGrid->OnChnge = [this](QObject*, int code) { DestGridChnge(code); };
    right->addWidget(DestGrid, 1);
    // edProt shares the space of DestGrid; ToggleProtokoll shows exactly one of the two.
    edProt = new QPlainTextEdit(parent);
    edProt->setObjectName("edProt");
    edProt->setReadOnly(true);
    edProt->hide();
    right->addWidget(edProt, 1);
    row->addLayout(right, 1);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row, 1);
}

// A drag starts only after a left-button press in srcGrid is followed by a move at least
// QApplication::startDragDistance away. For example, with a distance of 10, a move from (5,5) to
// (12,8) has a Manhattan length of 7+3=10 and starts it.
void TImpForm::wireDrag()
{
    srcGrid->OnMouseDown = [this](QObject*, Qt::MouseButton button, TShiftState, int X, int Y) {
        mouseDown_ = button == Qt::LeftButton;
        dragStart_ = QPoint(X, Y);
    };
    srcGrid->OnMouseUp = [this](QObject*, Qt::MouseButton, TShiftState, int, int) { mouseDown_ = false; };
    srcGrid->OnMouseMove = [this](QObject*, TShiftState shift, int X, int Y) {
        if (!mouseDown_ || !(shift & ssLeft) ||
            (QPoint(X, Y) - dragStart_).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before the drag begins, so one press starts at most one drag.
        mouseDown_ = false;
        // The press position, not the current one, picks the field, so the field under the press
        // is dragged; a press on the header or an empty row starts nothing.
        if (auto field = srcGridStartDrag(dragStart_.x(), dragStart_.y()))
            BeginDrag(srcGrid->viewport(), std::move(field));
    };
    // The drop handler runs through Application->Guard, as the watchers' handlers do.
    SetDropTarget(DestGrid->viewport(),
                  {[this](TDragObject& o, int X, int Y) { return DestGridDragOver(o, X, Y); },
                   [this](TDragObject& o, int X, int Y) { Application->Guard([&] { DestGridDragDrop(o, X, Y); }); }});
}

// Runs on each showing. It rebuilds DestGrid with one row per entry of TdmSchule::ImportFelder
// after the header, with empty sources, empty examples and objects cleared, so an earlier mapping
// is dropped. The class list is then refilled, with "Keine Klasse" and "Aktuelle Klasse" put
// first.
void TImpForm::FormShow()
{
    const auto& felder = TdmSchule::ImportFelder();
    DestGrid->ClearObjects();
    DestGrid->SetRowCount(static_cast<int>(felder.size()) + 1);
    for (int i = 0; i < static_cast<int>(felder.size()); ++i) {
        DestGrid->SetCells(dcFeld, i + 1, felder[i].Name);
        DestGrid->SetCells(dcDaten, i + 1, QString());
        DestGrid->SetCells(dcBeispiel, i + 1, QString());
    }
    dmMain->AssignKlassenItems(cbZKlasse);
    cbZKlasse->insertItem(0, "Keine Klasse", -1);
    cbZKlasse->insertItem(1, "Aktuelle Klasse", 0);
    // Selects "Aktuelle Klasse" as the default target.
    SetZielKlasse(0);
}

// Resets dmSchule->NeuKlasse only while dmSchule exists, then stores the window position that the
// constructor loads.
void TImpForm::FormHide()
{
    if (dmSchule)
        dmSchule->NeuKlasse = 0;
    SaveFormPos(this);
}

// Index 0 gives -1 and index 1 gives 0; later entries give the KID stored with the item. An empty
// selection, index -1, also gives -1.
int TImpForm::ZielKlasse() const
{
    const int index = cbZKlasse->currentIndex();
    if (index <= 0)
        return -1;
    return index == 1 ? 0 : ComboObject(cbZKlasse, index);
}

// Any result of the lookup below 2 falls back to index 2, the first listed class after the two
// fixed entries.
void TImpForm::SetZielKlasse(int KID)
{
    if (KID < 0)
        cbZKlasse->setCurrentIndex(0);
    else if (KID == 0)
        cbZKlasse->setCurrentIndex(1);
    else
        cbZKlasse->setCurrentIndex(std::max(2, ComboIndexOfObject(cbZKlasse, KID)));
}

// ---------------------------------------------------------------- the file

void TImpForm::btnFileClick()
{
    // Starts in DataPath and accepts only existing files; a cancelled dialog leaves the chosen
    // file unchanged.
    TOpenDialog dialog;
    dialog.InitialDir = DataPath;
    // Deliberately: the first entry shows the ".csv" files spreadsheets
    // save as well; the entry for ".txt" alone hid them.
    dialog.Filter =
        "Textdateien (*.txt *.csv)|*.txt;*.csv|strukturierte Textdateien (*.txt)|*.txt|alle Dateien (*.*)|*.*";
    dialog.Options = dialog.Options | ofFileMustExist;
    if (dialog.Execute())
        SetFileName(dialog.FileName);
}

// Deliberately: a file that is no text (a program, a picture, text in an
// encoding without a byte order mark such as UTF-16) is refused when it is
// chosen; its bytes would otherwise become students named by control codes.
void TImpForm::SetFileName(const QString& name)
{
    // A name that is no existing file clears the choice; ReadPreview then only reads the
    // characters and builds no preview.
    fileName_ = QFileInfo(name).isFile() ? name : QString();
    edFileName->setText(fileName_.isEmpty() ? QStringLiteral("  << Datei wählen >>") : fileName_);
    // If reading the preview throws, the choice is undone and the preview emptied before the user
    // is told.
    try {
        ReadPreview();
    } catch (const std::exception& e) {
        fileName_.clear();
        edFileName->setText(QStringLiteral("  << Datei wählen >>"));
        clearPreview();
        MessageDlg(ExceptionMessage(e) + "\r\nBitte wählen Sie eine Textdatei.", mtError, {mbOK});
    }
}

// "#" and a decimal code of up to three digits names a character that cannot
// be typed (#9 the tab); other text is its first character.
bool TImpForm::readChar(QLineEdit* edit, QChar& target)
{
    // Examples: "#9" gives a tab, "#59" gives ';', "x" gives 'x', and "#" alone gives '#'. "#1234"
    // reads only "123", giving code 123. "#abc" and "#0" return false. Empty text returns true and
    // keeps the previous character.
    const QString t = edit->text();
    if (t.isEmpty())
        return true;
    if (t.size() < 2 || t[0] != u'#') {
        target = t[0];
        return true;
    }
    bool ok = false;
    const int code = t.mid(1, 3).toInt(&ok);
    if (!ok || code < 1)
        return false;
    target = QChar(code);
    return true;
}

// Deliberately: a code that is no number keeps the character before and
// says so; taken as code 0 it would split nothing.
void TImpForm::readChars()
{
    // Each edit is paired with the global it sets; a failed code leaves that global as it was and
    // adds a note.
    QStringList notes;
    for (auto [edit, target] : {std::pair{edTrennChar, &TrennChar}, std::pair{edFieldChar, &FieldChar}})
        if (!readChar(edit, *target))
            notes << "„" + edit->text() + "“ ist kein Zeichencode; es gilt weiter „" + shown(*target) + "“.";
    // All notes go into the one label, which is shown only while there is a note.
    lbZeichen->setText(notes.join(' '));
    lbZeichen->setVisible(!notes.isEmpty());
}

// The characters are read first, so both the preview and the later import use the current edits.
void TImpForm::ReadPreview()
{
    readChars();
    if (fileName_.isEmpty())
        return;
    // Only what the preview shows is read: the first line, and with names
    // in it the record after it.
    const QString line = ReadFirstLine(fileName_);
    clearPreview();
    edLine1->setText(line);
    QStringList names, values;
    if (cbFirstLine->isChecked()) {
        // Trailing separators are cut so they add no empty names at the end: "Name;Vorname;;"
        // becomes "Name;Vorname", which gives two names.
        QString header = line;
        while (header.endsWith(TrennChar))
            header.chop(1);
        names = SplitDelimitedLine(header, TrennChar, FieldChar);
        // Deliberately: an empty name gets the name of its position, so
        // the fields after it keep theirs.
        for (int i = 0; i < names.size(); ++i) {
            // Names are trimmed unless the separator itself is a space.
            if (TrennChar != u' ')
                names[i] = names[i].trimmed();
            // For example, the header "Name;;Ort" gives "Name", "Feld 1" and "Ort".
            if (names[i].isEmpty())
                names[i] = "Feld " + QString::number(i);
        }
        // The header counts as the first record, so the second one holds the values; with fewer
        // than two records, values stays empty.
        TDelimitedFile file(fileName_, TrennChar, FieldChar);
        TDelimitedRecord record;
        if (file.Next(record) && file.Next(record))
            values = record.Fields;
    } else {
        // Without a header the first line is itself the first record, and its n fields are named
        // "Feld 0" to "Feld n-1".
        values = SplitDelimitedLine(line, TrennChar, FieldChar);
        for (int i = 0; i < values.size(); ++i)
            names << "Feld " + QString::number(i);
    }
    // The grid only grows; rows beyond the current fields were emptied by clearPreview.
    if (srcGrid->RowCount() < names.size() + 1)
        srcGrid->SetRowCount(static_cast<int>(names.size()) + 1);
    for (int i = 0; i < names.size(); ++i) {
        srcGrid->SetCells(0, i + 1, names[i]);
        srcGrid->SetCells(1, i + 1, i < values.size() ? values[i] : QString());
    }
    // Every destination example is refreshed, because the field at a mapped index may have
    // changed.
    for (int r = 1; r < DestGrid->RowCount(); ++r)
        showBeispiel(r);
}

// Keeps the row count and empties both columns below the header.
void TImpForm::clearPreview()
{
    edLine1->clear();
    for (int r = 1; r < srcGrid->RowCount(); ++r) {
        srcGrid->SetCells(0, r, QString());
        srcGrid->SetCells(1, r, QString());
    }
}

// ---------------------------------------------------------------- the mapping

std::unique_ptr<TDragField> TImpForm::srcGridStartDrag(int X, int Y)
{
    // No drag for the header row or a row without a field name. The field index is row-1, because
    // grid row 1 holds field 0.
    int col = -1, row = -1;
    srcGrid->MouseToCell(X, Y, col, row);
    if (row < 1 || srcGrid->Cells(0, row).isEmpty())
        return nullptr;
    return std::make_unique<TDragField>(srcGrid->Cells(0, row), row - 1);
}

// Accepts only a dragged source field over a data row; the column does not matter, so a drop
// anywhere in a row maps that row.
bool TImpForm::DestGridDragOver(TDragObject& source, int X, int Y)
{
    int col = -1, row = -1;
    DestGrid->MouseToCell(X, Y, col, row);
    return dynamic_cast<TDragField*>(&source) && row >= 1;
}

// Deliberately: a drop onto a column that already has a source replaces
// it; keeping the old one would import another field than the one shown.
void TImpForm::DestGridDragDrop(TDragObject& source, int X, int Y)
{
    // Any open cell editor is closed before the source cell is set.
    auto* field = dynamic_cast<TDragField*>(&source);
    int col = -1, row = -1;
    DestGrid->MouseToCell(X, Y, col, row);
    if (!field || row < 1)
        return;
    if (DestGrid->EditorMode())
        DestGrid->SetEditorMode(false);
    DestGrid->SetCells(dcDaten, row, field->FieldName);
    // The new TDragPoint becomes the cell's object, owned by its cell; the example and the red
    // colour both follow from it.
    DestGrid->SetCellObject(dcDaten, row, new TDragPoint(field->FieldIndex));
    showBeispiel(row);
    DestGrid->update();
}

// Typing into a column's source makes it a fixed text.
void TImpForm::DestGridChnge(int code)
{
    // Only the edit-change notification, carried in the high word of the code, is handled.
    if (code != EN_CHANGE << 16)
        return;
    // The edited cell is in the current row.
    const int row = DestGrid->Row();
    // Dropping the field link makes the typed text a fixed value, which is drawn in green.
    if (DestGrid->GetCellObject(dcDaten, row))
        DestGrid->SetCellObject(dcDaten, row, nullptr);
    showBeispiel(row);
}

// Collects column 1 from row 1 on, so position i is the value of field i, matching
// TDragPoint::FieldIndex.
QStringList TImpForm::firstRecord() const
{
    QStringList values;
    for (int r = 1; r < srcGrid->RowCount(); ++r)
        values << srcGrid->Cells(1, r);
    return values;
}

// With a link to field 2 and a first record of "Meier", "Anna", "7a", the example is "7a"; an
// index past the record gives an empty example. Without a link, the typed text itself is the
// example.
void TImpForm::showBeispiel(int row)
{
    auto* point = dynamic_cast<TDragPoint*>(DestGrid->GetCellObject(dcDaten, row));
    const QStringList values = firstRecord();
    QString example = DestGrid->Cells(dcDaten, row);
    if (point)
        example = point->FieldIndex < values.size() ? values[point->FieldIndex] : QString();
    DestGrid->SetCells(dcBeispiel, row, example);
}

// In data rows the source is red when it links a field and green when it is a fixed text; the
// header and other columns use the window text colour.
void TImpForm::DestGridDrawCell(int col, int row, const TRect& rect)
{
    TCanvas& canvas = *DestGrid->Canvas();
    if (col == dcDaten && row >= 1)
        canvas.Font.SetColor(DestGrid->GetCellObject(col, row) ? clRed : clGreen);
    else
        canvas.Font.SetColor(clWindowText);
    canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, DestGrid->Cells(col, row));
}

// Shows either the protocol or the grid, and names the shown one in the label.
void TImpForm::ToggleProtokoll()
{
    const bool show = !edProt->isVisible();
    edProt->setVisible(show);
    DestGrid->setVisible(!show);
    DstLabel->setText(show ? "Protokoll" : "Felder");
}

// ---------------------------------------------------------------- the import

void TImpForm::btnImportClick()
{
    // Nothing happens without a file besides the hint.
    if (fileName_.isEmpty()) {
        MessageDlg("Bitte wählen Sie zuerst die Datei, aus der importiert werden soll.", mtInformation, {mbOK});
        return;
    }
    // Commits a cell still being edited, so its text is part of the mapping collected below.
    DestGrid->CommitEdit();
    edProt->setPlainText("Protokoll:");
    if (!edProt->isVisible())
        ToggleProtokoll();
    // A target of 0 is resolved to the current class, which must exist (KID of 1 or more); the
    // combo is then set to it. A target of -1 goes to the import unchanged.
    int kid = ZielKlasse();
    if (kid == 0) {
        kid = dmMain->GetAktKlasseID();
        if (kid < 1) {
            MessageDlg(
                "Bitte wählen Sie zuerst eine Klasse aus oder legen Sie eine an "
                "(Einstellungen, \"Neue Klasse anlegen...\").",
                mtInformation, {mbOK});
            return;
        }
        SetZielKlasse(kid);
    }
    std::vector<TdmSchule::TImportZiel> ziele;
    // Rows with a blank source are skipped. Each other row gives its target field name and either
    // its source index with no text, or -1 with the typed text.
    for (int r = 1; r < DestGrid->RowCount(); ++r) {
        const QString text = DestGrid->Cells(dcDaten, r);
        if (text.trimmed().isEmpty())
            continue;
        auto* point = dynamic_cast<TDragPoint*>(DestGrid->GetCellObject(dcDaten, r));
        ziele.push_back({DestGrid->Cells(dcFeld, r), point ? point->FieldIndex : -1, point ? QString() : text});
    }
    try {
        // The file is read again from its start; with field names in it, the first record is
        // skipped.
        TDelimitedFile file(fileName_, TrennChar, FieldChar);
        TDelimitedRecord names;
        if (cbFirstLine->isChecked())
            file.Next(names);
        // The progress runs over the file size; the callback passes on what SetPosition returns
        // for the current file position.
        const auto progress = Dialogs().ShowProgress("Schülerdaten werden importiert...", file.Size());
        const auto result =
            dmSchule->ImportSchueler(file, ziele, kid, [&] { return progress->SetPosition(file.Position()); });
        // When ImportSchueler reports an abort, only that message is written, without a protocol
        // or count.
        if (result.Abgebrochen) {
            edProt->appendPlainText("Der Import wurde abgebrochen, es wurde nichts gespeichert.");
            return;
        }
        edProt->appendPlainText(result.Protokoll.join("\n"));
        edProt->appendPlainText(IntToStr(result.Importiert) + " Datensätze OK. ");
        edProt->appendPlainText("Doppelclick entfernt Protokoll...");
    } catch (const std::exception& e) {
        edProt->appendPlainText("Der Import wurde abgebrochen, es wurde nichts gespeichert: " + ExceptionMessage(e));
        // After the protocol line, the exception goes on to the caller.
        throw;
    }
}

// The window lives on the stack and is destroyed when its modal run ends.
void ShowImpForm()
{
    TImpForm form;
    form.ShowModal();
}
