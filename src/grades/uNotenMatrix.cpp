/*
 * Shows and edits the grades of one grade type for every student row, as one block of the grade
 * page. Matrix holds, per student, the overall average in column 0 and one average per year part
 * in the next fixed columns, followed by plain grade columns. Spalten, to its right, holds columns
 * each bound through its header cell to a test or to column information; its row r+1 matches
 * Matrix row r. The block's weight, shown state and flags form one class-info row, read by
 * readKlassInfoRow and written by SaveKlassInfo. CalcRowSchnitt sums a row into weighted sums that
 * ShowRowSchnitt writes into the fixed columns.
 */
#include "grades/uNotenMatrix.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "grades/uDmNoten.h"
#include "grades/uEditKlassInfo.h"
#include "grades/uNeueArbeit.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The column object of the header grid: a test of the class or an assigned
// column. The tests are shared with the lists that loaded them.
class TSpalte : public TObject {
public:
    std::shared_ptr<TNotengruppe> Gruppe;
    std::unique_ptr<TKlassInfo> Info;
    // Returns the test when the column has one, else the column information, which may also be
    // null.
    TObject* Object() const { return Gruppe ? static_cast<TObject*>(Gruppe.get()) : Info.get(); }
};

// Null when the header cell holds no object, or holds an object of another type.
TSpalte* spalteOf(const TMatrix* grid, int col) { return dynamic_cast<TSpalte*>(grid->GetCellObject(col, 0)); }

TNote* noteOf(const TMatrix* grid, int col, int row) { return dynamic_cast<TNote*>(grid->GetCellObject(col, row)); }

// A sum whose weight is at or below this counts as no grade at all.
constexpr double kEps = 1e-5;

}  // namespace

QString SchnittText(const TSchnittSumme& s, bool reformiert)
{
    // A student without counted grades gets an empty cell. Otherwise, for example, grade 2 at
    // weight 2 and grade 3 at weight 1 give Summe 7 and Gewicht 3, so NoteToStr gets 2.33.
    if (s.Gewicht <= kEps)
        return QString();
    if (reformiert)
        return QString::number(RoundEps(s.Summe / s.Gewicht));
    return NoteToStr(s.Summe / s.Gewicht);
}

TNotenMatrix::TNotenMatrix(QWidget* parent, const QString& name, int HJCount) : QFrame(parent), hjCount_(HJCount)
{
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    panLeft = new TPanel(this, "panLeft");
    panLeft->SetBevelOuter(bvNone);
    panLeft->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout(panLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    panTop = new TPanel(panLeft, "panTop");
    auto* top = new QHBoxLayout(panTop);
    top->setContentsMargins(2, 1, 2, 1);
    top->setSpacing(1);
    lbTyp = new QLabel(panTop);
    lbTyp->setObjectName("lbTyp");
    edGewicht = new QLineEdit("1.00", panTop);
    edGewicht->setObjectName("edGewicht");
    edGewicht->setToolTip("Gewicht");
    edGewicht->setMaximumWidth(40);
    btnMinus = new QToolButton(panTop);
    btnMinus->setObjectName("btnMinus");
    btnMinus->setText("<");
    btnMinus->setToolTip("Breite verringern");
    btnPlus = new QToolButton(panTop);
    btnPlus->setObjectName("btnPlus");
    btnPlus->setText(">");
    btnPlus->setToolTip("Breite vergrößern");
    auto* caption = new QVBoxLayout;
    caption->setSpacing(0);
    caption->addWidget(lbTyp);
    auto* controls = new QHBoxLayout;
    controls->addWidget(edGewicht);
    controls->addWidget(btnMinus);
    controls->addWidget(btnPlus);
    controls->addStretch();
    caption->addLayout(controls);
    top->addLayout(caption);
    Matrix = new TMatrix(panLeft, "Matrix");
    left->addWidget(panTop);
    left->addWidget(Matrix, 1);
    Spalten = new TMatrix(this, "Spalten");
    row->addWidget(panLeft);
    row->addWidget(Spalten);

    // With HJCount 2, column 0 is the overall average and columns 1 and 2 are the part averages,
    // all fixed; column 3 is the first grade column.
    Matrix->SetColCount(hjCount_ + 2);
    Matrix->SetRowCount(1);
    Matrix->SetFixedRows(0);
    Matrix->SetFixedCols(hjCount_ + 1);
    Matrix->SetDefaultColWidth(NumColWidth);
    Matrix->SetOptions(Matrix->Options() | goColSizing | goDrawFocusSelected | goEditing);
    Matrix->SetScrollBars(ssHorizontal);
    Spalten->SetColCount(1);
    // One header row and one grade row; SetRowCount keeps Spalten one row ahead of Matrix.
    Spalten->SetRowCount(2);
    Spalten->SetFixedRows(1);
    Spalten->SetFixedCols(0);
    Spalten->SetDefaultColWidth(NumColWidth);
    Spalten->SetOptions(Spalten->Options() | goEditing);
    Spalten->SetScrollBars(ssNone);
    Spalten->setFixedWidth(28);
    SetTag(Spalten, -1);

    acAddCol = new TAction(this, "acAddCol", "Spalte hinzufügen");
    acDelCol = new TAction(this, "acDelCol", "Spalte löschen");
    acAdjust = new TAction(this, "acAdjust", "Breite anpassen");
    acAddWidth = new TAction(this, "acAddWidth", "Breite erhöhen");
    acDelWidth = new TAction(this, "acDelWidth", "Breite verringern");
    acEditKlassInfo = new TAction(this, "acEditKlassInfo", "Zusatzinformation bearbeiten...");
    acNeueSpalte = new TAction(this, "acNeueSpalte", "Neue zugeordnete Spalte..", "Spalten");
    acEditInfo = new TAction(this, "acEditInfo", "Spalteninfo bearbeiten..", "Spalten");
    acDelSpalte = new TAction(this, "acDelSpalte", "Spalte löschen");
    acAddCol->OnExecute = [this] { acAddColExecute(); };
    acDelCol->OnExecute = [this] { acDelColExecute(); };
    acAdjust->OnExecute = [this] { AdjustSize(); };
    acAddWidth->OnExecute = [this] { acAddWidthExecute(); };
    acDelWidth->OnExecute = [this] { acDelWidthExecute(); };
    acEditKlassInfo->OnExecute = [this] { acEditKlassInfoExecute(); };
    acNeueSpalte->OnExecute = [this] { acNeueSpalteExecute(); };
    acEditInfo->OnExecute = [this] { acEditInfoExecute(); };
    acDelSpalte->OnExecute = [this] { acDelSpalteExecute(); };

    popMatrix = new TPopupMenu(this, "popMatrix");
    for (TAction* a : {acAddCol, acDelCol, acAdjust, acAddWidth, acDelWidth, acEditKlassInfo})
        popMatrix->addAction(a);
    popMatrix->OnPopup = [this] { popMatrixPopup(); };
    popMatrix->AttachTo(Matrix);
    popSpalten = new TPopupMenu(this, "popSpalten");
    for (TAction* a : {acNeueSpalte, acEditInfo, acDelSpalte})
        popSpalten->addAction(a);
    popSpalten->OnPopup = [this] { popSpaltenPopup(); };
    popSpalten->AttachTo(Spalten);

    QObject::connect(btnPlus, &QToolButton::clicked, this, [this] { acAddWidth->Execute(); });
    QObject::connect(btnMinus, &QToolButton::clicked, this, [this] { acDelWidth->Execute(); });
    QObject::connect(edGewicht, &QLineEdit::editingFinished, this,
                     [this] { Application->Guard([this] { edGewichtExit(); }); });
    panTop->OnDblClick = [this] { acEditKlassInfo->Execute(); };
}

// ---------------------------------------------------------------- accessors

QString TNotenMatrix::GetTypCaption() const { return lbTyp->text(); }

void TNotenMatrix::SetTypCaption(const QString& caption)
{
    lbTyp->setText(caption);
    Matrix->setToolTip(caption);
    Spalten->setToolTip(caption);
}

void TNotenMatrix::SetColor(TColor color)
{
    color_ = color;
    panTop->SetColor(color);
    Spalten->SetFixedColor(color);
}

QString TNotenMatrix::GetGewichtText() const { return FormatNote2(gewicht_); }

void TNotenMatrix::SetGewicht(double gewicht)
{
    gewicht_ = gewicht;
    // The weight is only shown here; SaveKlassInfo stores it.
    edGewicht->setText(GetGewichtText());
}

void TNotenMatrix::SetActive(bool on)
{
    // Setting the same state again neither resizes nor stores anything.
    if (on == active_)
        return;
    active_ = on;
    AdjustSize();
    SaveKlassInfo();
}

void TNotenMatrix::SetLocked(bool on)
{
    locked_ = on;
    for (TMatrix* grid : {Matrix, Spalten}) {
        grid->SetLocked(on);
        grid->SetReadOnly(on);
    }
    edGewicht->setReadOnly(on);
    // Weights, the switch and the columns' information change every
    // student's averages: only with the right to write.
    for (TAction* a : {acEditKlassInfo, acNeueSpalte, acEditInfo, acDelSpalte})
        a->SetEnabled(!on);
}

void TNotenMatrix::SetReformiert(bool on)
{
    reformiert_ = on;
    // In a reformed class the overall-average column gets width -1, which AdjustSize counts as
    // zero width.
    Matrix->SetColWidths(0, on ? -1 : NumColWidth);
}

int TNotenMatrix::ColumnCount() const
{
    // Spalten never has fewer than one column: a single column without a header object is the
    // empty placeholder and counts as none.
    if (Spalten->ColCount() == 1 && !spalteOf(Spalten, 0))
        return 0;
    return Spalten->ColCount();
}

TObject* TNotenMatrix::GetColumnObject(int i) const
{
    if (i < 0 || i >= ColumnCount())
        return nullptr;
    const TSpalte* s = spalteOf(Spalten, i);
    return s ? s->Object() : nullptr;
}

bool TNotenMatrix::IsNotengruppeColumn(int i) const
{
    return dynamic_cast<TNotengruppe*>(GetColumnObject(i)) != nullptr;
}

double TNotenMatrix::GetColumnGewicht(int i) const
{
    const auto* info = dynamic_cast<TGewichtInfo*>(GetColumnObject(i));
    // Returns 1.0 for a column index out of range, or for an object that is not a TGewichtInfo.
    return info ? info->Gewicht : 1.0;
}

QString TNotenMatrix::GetColumnBezeichnung(int i) const
{
    const auto* info = dynamic_cast<TGewichtInfo*>(GetColumnObject(i));
    return info ? info->Bezeichnung : QString();
}

QString TNotenMatrix::GetColumnHint(int i) const
{
    return GetColumnBezeichnung(i) + " " + "Gewicht: " + FormatNote2(GetColumnGewicht(i));
}

int TNotenMatrix::GetTotalWidth() const { return active_ ? width() : 0; }

void TNotenMatrix::SetRowCount(int n)
{
    Matrix->SetRowCount(n);
    // Spalten has the extra header row, so Matrix row r is Spalten row r + 1.
    Spalten->SetRowCount(n + 1);
}

void TNotenMatrix::SetHeaderHeight(int h)
{
    panTop->setFixedHeight(h);
    Spalten->SetRowHeights(0, h - 1);
}

// ---------------------------------------------------------------- averages

void TNotenMatrix::addSummen(TSchnittZeile& R, const TSchnittKontext& ctx, TNote* note, double factor) const
{
    // Missing grades, and grades that TNote::IsValid rejects for this scale, add nothing.
    if (!note || !TNote::IsValid(*note, ctx.Reformiert, ctx.Maxnote))
        return;
    const TNotengruppe& g = note->GetNotengruppe();
    const int k = g.JSubID;
    // Deliberately: a grade of a year part the year no longer has (after a
    // part was taken away) counts nowhere rather than past the records.
    if (k < 1 || k > ctx.HJCount)
        return;
    // The weight is the test's weight times the column factor: 1 for Matrix cells, and the column
    // information's weight for Spalten cells.
    const double w = g.Gewicht * factor;
    const double s = w * note->GetWertMitTendenz();
    R[k].Gewicht += w;
    R[k].Summe += s;
    // With Schnittart 2 the overall sum weighs each year part by GetHJGewicht; otherwise every
    // part counts once. For example, grade 2 in part 1 and grade 4 in part 2, each at weight 1,
    // with part 1 weighted 1 and part 2 weighted 2, give R[0] Gewicht 3 and Summe 10, so 3.33.
    const double hj = ctx.Schnittart == 2 ? ctx.GetHJGewicht(k) : 1.0;
    R[0].Gewicht += w * hj;
    R[0].Summe += s * hj;
}

void TNotenMatrix::CalcRowSchnitt(int row, TSchnittZeile& R, const TSchnittKontext& ctx) const
{
    // Index 0 holds the overall sum and index k that of year part k, all reset to zero.
    R.assign(ctx.HJCount + 1, TSchnittSumme{});
    for (int c = Matrix->FixedCols(); c < Matrix->ColCount(); ++c)
        addSummen(R, ctx, noteOf(Matrix, c, row), 1.0);
    const int columns = ColumnCount();
    for (int c = 0; c < columns; ++c) {
        const TSpalte* s = spalteOf(Spalten, c);
        // Test columns and columns without a header object count with factor 1.
        const double factor = s && s->Info ? s->Info->Gewicht : 1.0;
        addSummen(R, ctx, noteOf(Spalten, c, row + 1), factor);
    }
}

void TNotenMatrix::ShowRowSchnitt(int row, const TSchnittZeile& R, const TSchnittKontext& ctx)
{
    // Bounded by R as well, so a shorter row of sums leaves the remaining cells untouched.
    for (int i = 0; i <= ctx.HJCount && i < int(R.size()); ++i)
        Matrix->SetCells(i, row, SchnittText(R[i], ctx.Reformiert));
}

// ---------------------------------------------------------------- columns

void TNotenMatrix::readKlassInfoRow()
{
    const auto row = dmNoten->FindKlassInfo(klasseID_, fachID_, typID_);
    // Without a stored row the block is new: no ID, no flags, shown, weight 1. SaveKlassInfo then
    // passes ID -1 and keeps the ID it gets back.
    infoID_ = row ? row->KIID : -1;
    infoFlags_ = row ? row->Flags : 0;
    // Set directly rather than through SetActive, so reading neither resizes nor saves;
    // LoadKlassInfo resizes afterwards.
    active_ = row ? row->Showing : true;
    SetGewicht(row ? row->Gewicht : 1.0);
}

void TNotenMatrix::LoadKlassInfo(int KID, int FID)
{
    klasseID_ = KID;
    fachID_ = FID;
    readKlassInfoRow();
    // All columns fall back to the single empty placeholder before the stored column information
    // is added.
    Spalten->SetColCount(1);
    Spalten->SetCellObject(0, 0, nullptr);
    Spalten->SetCells(0, 0, QString());
    for (auto& info : dmNoten->LoadKlassInfoSpalten(KID, FID, typID_)) {
        auto* spalte = new TSpalte;
        spalte->Info = std::move(info);
        // The first column fills the placeholder at index 0 without growing the grid; each later
        // one appends a column. Two stored infos give columns 0 and 1, ColCount 2.
        const int col = ColumnCount();
        if (col > 0)
            Spalten->SetColCount(col + 1);
        Spalten->SetCellObject(col, 0, spalte);
    }
    AdjustSize();
}

int TNotenMatrix::FindOrAddColumn(int id, std::shared_ptr<TNotengruppe> test)
{
    // An id of 0 or more is a column-information KIID; a negative id is the test with NGID -id. An
    // existing column is returned as it is, and -1 is returned when the information or test cannot
    // be obtained.
    const int columns = ColumnCount();
    // Created first and deleted on every return that does not place it.
    auto* spalte = new TSpalte;
    int col = 0;
    if (id >= 0) {
        for (int c = 0; c < columns; ++c) {
            const TSpalte* s = spalteOf(Spalten, c);
            if (s && s->Info && s->Info->KIID == id) {
                delete spalte;
                return c;
            }
        }
        // Fetches the column information for id; without it, nothing is added.
        spalte->Info = dmNoten->EditKlassInfo(id, typID_);
        if (!spalte->Info) {
            delete spalte;
            return -1;
        }
        col = columns;
        if (columns > 0)
            Spalten->SetColCount(columns + 1);
    } else {
        // The first column without a test. New tests go before it, so test columns stay left of
        // information columns; with no columns it is 0, the placeholder.
        int firstOther = columns;
        for (int c = 0; c < columns; ++c) {
            const TSpalte* s = spalteOf(Spalten, c);
            if (s && s->Gruppe && s->Gruppe->NGID == -id) {
                delete spalte;
                return c;
            }
            if ((!s || !s->Gruppe) && firstOther == columns)
                firstOther = c;
        }
        // A test handed in is shared as it is; only when none is given is it loaded by its NGID.
        spalte->Gruppe = test ? std::move(test) : dmNoten->LoadNotengruppe(-id);
        if (!spalte->Gruppe) {
            delete spalte;
            return -1;
        }
        col = firstOther;
        if (columns > 0 && col == columns) {
            // Appended: the cells keep their texts for the load to write or
            // empty, so a reload of the same grades repaints nothing.
            Spalten->SetColCount(columns + 1);
        } else if (columns > 0) {
            // For example, with columns [test 5, info 3] and id -7, firstOther is 1: the new test
            // goes to column 1, and the info with its grades moves to column 2.
            Spalten->InsertCol(col);
            // The grades right of the new column moved with their cells.
            for (int r = 1; r < Spalten->RowCount(); ++r)
                for (int c = col + 1; c < Spalten->ColCount(); ++c)
                    if (auto* note = noteOf(Spalten, c, r))
                        note->SetCol(c);
        }
    }
    Spalten->SetCellObject(col, 0, spalte);
    return col;
}

void TNotenMatrix::AdjustSize()
{
    if (!active_) {
        hide();
        return;
    }
    show();
    int hw = 0;
    for (int c = 0; c < Spalten->ColCount(); ++c)
        hw += std::max(0, Spalten->ColWidths(c)) + 1;
    Matrix->SetColWidths(0, reformiert_ ? -1 : NumColWidth);
    int mw = 0;
    // Each column adds its width, with hidden ones counting 0, plus 1 for the grid line. Four
    // Matrix columns of 20 give mw 84 and, without Spalten, a block 89 wide.
    for (int c = 0; c < Matrix->ColCount(); ++c)
        mw += std::max(0, Matrix->ColWidths(c)) + 1;
    const bool hasColumns = ColumnCount() > 0;
    // Without columns, Spalten is hidden and the block is only as wide as the left panel.
    Spalten->setVisible(hasColumns);
    Spalten->setFixedWidth(hw + 4);
    panLeft->setFixedWidth(mw + 5);
    setFixedWidth(hasColumns ? mw + 7 + hw + 4 : mw + 5);
}

void TNotenMatrix::SaveKlassInfo()
{
    // Nothing is stored before a class and a subject are loaded; the returned ID is kept and
    // passed with the next save.
    if (klasseID_ < 1 || fachID_ < 1)
        return;
    infoID_ = dmNoten->SaveKlassInfo(infoID_, klasseID_, fachID_, typID_, infoFlags_, gewicht_, active_);
}

void TNotenMatrix::changed()
{
    if (OnChanged)
        OnChanged();
}

// ---------------------------------------------------------------- menus

void TNotenMatrix::popMatrixPopup()
{
    // A grade column may be removed only when the last one is empty and another one stays.
    acDelCol->SetEnabled(Matrix->IsLastColEmpty() && Matrix->ColCount() > Matrix->FixedCols() + 1);
}

void TNotenMatrix::popSpaltenPopup()
{
    const int col = selectedColumn();
    acEditInfo->SetEnabled(col >= 0 && !locked_);
    // Deliberately: a test and its grades are deleted in the correction aid,
    // where the question says what goes; here the command offers nothing.
    acDelSpalte->SetEnabled(col >= 0 && !IsNotengruppeColumn(col) && !locked_);
    acNeueSpalte->SetEnabled(!locked_);
}

int TNotenMatrix::selectedColumn() const
{
    const int col = Spalten->Col();
    // Returns -1 when the current Spalten column is the empty placeholder.
    return GetColumnObject(col) ? col : -1;
}

void TNotenMatrix::acAddColExecute()
{
    Matrix->SetColCount(Matrix->ColCount() + 1);
    AdjustSize();
}

void TNotenMatrix::acDelColExecute()
{
    if (Matrix->ColCount() > Matrix->FixedCols() + 1 && Matrix->IsLastColEmpty()) {
        Matrix->SetColCount(Matrix->ColCount() - 1);
        AdjustSize();
    }
}

void TNotenMatrix::acAddWidthExecute()
{
    // Widens the block by one grade column's width without adding a column; the next AdjustSize
    // recomputes the widths from the columns.
    const int w = Matrix->ColWidths(Matrix->ColCount() - 1) + 1;
    setFixedWidth(width() + w);
    panLeft->setFixedWidth(panLeft->width() + w);
}

void TNotenMatrix::acDelWidthExecute()
{
    const int w = Matrix->ColWidths(Matrix->ColCount() - 1) + 1;
    // Stops when the left panel would be no wider than one step: w 21 and width 40 leave 19, so
    // nothing shrinks.
    if (panLeft->width() - w <= w)
        return;
    setFixedWidth(width() - w);
    panLeft->setFixedWidth(panLeft->width() - w);
}

void TNotenMatrix::acEditKlassInfoExecute()
{
    if (locked_)
        return;
    // Edited through the block's KIID; the stored row is then read again so the weight, shown
    // state and flags follow what was saved.
    int KIID = infoID_;
    if (!EditKlassInfo(KIID, klasseID_, fachID_, typID_))
        return;
    readKlassInfoRow();
    AdjustSize();
    changed();
}

void TNotenMatrix::acNeueSpalteExecute()
{
    if (locked_)
        return;
    // KIID -1 asks for new column information; null means none was created.
    std::unique_ptr<TKlassInfo> info = dmNoten->EditKlassInfo(-1, typID_);
    if (!info)
        return;
    auto* spalte = new TSpalte;
    spalte->Info = std::move(info);
    const int col = ColumnCount();
    if (col > 0)
        Spalten->SetColCount(col + 1);
    Spalten->SetCellObject(col, 0, spalte);
    AdjustSize();
}

void TNotenMatrix::acEditInfoExecute()
{
    const int col = selectedColumn();
    if (col < 0 || locked_)
        return;
    TSpalte* s = spalteOf(Spalten, col);
    // A test column is edited in the test dialog and reloaded by its NGID; when the reload fails,
    // the old test object stays.
    if (s->Gruppe) {
        TFrmNeueArbeit dialog;
        dialog.LoadArbeit(s->Gruppe->NGID);
        if (dialog.ShowModal() != mrOk)
            return;
        if (auto gruppe = dmNoten->LoadNotengruppe(dialog.GetNGID()))
            s->Gruppe = gruppe;
        // Only a repaint: the column's cells are not reloaded.
        Spalten->viewport()->update();
        changed();
        return;
    }
    int KIID = s->Info->KIID;
    if (!EditKlassInfo(KIID, klasseID_, fachID_, typID_))
        return;
    // The column takes the information as stored after the edit; when it cannot be read again, the
    // old information stays.
    if (auto info = dmNoten->EditKlassInfo(KIID, typID_))
        s->Info = std::move(info);
    Spalten->viewport()->update();
    changed();
}

void TNotenMatrix::acDelSpalteExecute()
{
    const int col = selectedColumn();
    if (col < 0 || locked_ || IsNotengruppeColumn(col))
        return;
    // hasGrades counts every grade object, including deleted ones; only shown grades with an NID
    // go into shown, together with their read state.
    bool hasGrades = false;
    TdmNoten::TNotenBilder shown;
    for (int r = 1; r < Spalten->RowCount(); ++r) {
        const TNote* note = noteOf(Spalten, col, r);
        hasGrades = hasGrades || note;
        if (note && note->NID > 0 && !note->IsDeleted())
            shown[note->NID] = note->Gelesen();
    }
    if (hasGrades && MessageDlg("Spalte mit zugehörigen Noten löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    try {
        dmNoten->DeleteKlassInfo(*spalteOf(Spalten, col)->Info, dmMain->GetAktJahrID(), shown);
    } catch (const ERowChanged&) {
        // The column as the other user left it is shown before the user is told.
        FrmMain->RefreshPage(true);
        // Rethrown, so the columns are not shifted below and the exception reaches the caller.
        throw;
    }
    // In every row, the objects and texts right of col move one column left, and each grade is
    // given its new column; the last column's text is emptied. With 3 columns and col 1, column 2
    // moves to 1 and the grid shrinks to 2. A single remaining column stays as the empty
    // placeholder.
    const int count = Spalten->ColCount();
    for (int r = 0; r < Spalten->RowCount(); ++r) {
        Spalten->SetCellObject(col, r, nullptr);
        for (int c = col; c + 1 < count; ++c) {
            Spalten->SetCellObject(c, r, Spalten->ExtractCellObject(c + 1, r));
            Spalten->SetCells(c, r, Spalten->Cells(c + 1, r));
            if (auto* note = noteOf(Spalten, c, r))
                note->SetCol(c);
        }
        Spalten->SetCells(count - 1, r, QString());
    }
    if (count > 1)
        Spalten->SetColCount(count - 1);
    AdjustSize();
    changed();
}

void TNotenMatrix::edGewichtExit()
{
    if (locked_)
        return;
    QString text = edGewicht->text().trimmed();
    text.replace('.', ',');
    double value = 0;
    // Text that is not a number resets the weight to 1, which is then stored like any other
    // change.
    if (!TryStrToFloat(text, value)) {
        MessageDlg("Ungültiges Zahlenformat für Gewicht", mtError, {mbOK});
        edGewicht->setText("1");
        value = 1;
    } else if (value < 0) {
        // Deliberately: a negative weight would take the averages off the scale.
        MessageDlg(kGewichtUngueltig, mtError, {mbOK});
        edGewicht->setText(GetGewichtText());
        return;
    }
    // A change of 0.001 or less counts as no change, so leaving the field unchanged stores
    // nothing.
    if (std::abs(value - gewicht_) <= 0.001)
        return;
    SetGewicht(value);
    SaveKlassInfo();
    // Posted rather than sent, so the main form handles the change after this handler returns.
    PostMessage(Application->MainForm->Handle(), WM_MATRIXCHANGED, 0, 0);
}
