// The grade page of the main window: the student grid with averages and
// total grades, one block per grade type, the column statistics, and the
// typing of grades straight into the cells.
//
// A typed grade is parsed, checked, stored and reported once, when its edit
// is committed (Enter, Tab, arrow keys, a click elsewhere, leaving the
// page); while the teacher types, the cell only shows the text.

#include "grades/uFraNoten.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/USkala.h"
#include "grades/uDmNoten.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFrmNote.h"
#include "grades/uNotenMatrix.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "school/uDmSchule.h"
#include "school/uFraParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace {

// Weights up to this size count as zero when block and part averages are combined in
// zeilenSchnitt.
constexpr double kEps = 1e-5;

// Yields null both for an empty cell and for a cell whose object is not a grade.
TNote* noteAt(const TMatrix* grid, int col, int row) { return dynamic_cast<TNote*>(grid->GetCellObject(col, row)); }

// Starts at the grid's parent, not the grid itself, and returns the first enclosing block. It
// returns null for a null grid and for sgNoten, which sits in no block.
TNotenMatrix* blockOf(QObject* grid)
{
    for (QObject* o = grid ? grid->parent() : nullptr; o; o = o->parent())
        if (auto* block = qobject_cast<TNotenMatrix*>(o))
            return block;
    return nullptr;
}

// Grids named Spalten are the blocks' column grids, whose row 0 holds the column titles and whose
// other rows line up with the rows of sgNoten.
bool isHeaderGrid(const QObject* grid) { return grid && grid->objectName() == QLatin1String("Spalten"); }

// The tooltips of the page's grids come from the page, cell by cell.
class THintFilter : public QObject {
public:
    // Parented to the grid, so the filter lives exactly as long as the grid.
    THintFilter(TFraNoten* owner, TStringGrid* grid) : QObject(grid), owner_(owner), grid_(grid) {}

protected:
    // Consumes every tooltip event, so the viewport never shows a tooltip of its own. An empty
    // hint hides any tooltip still showing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        int col = -1;
        int row = -1;
        grid_->MouseToCell(help->pos().x(), help->pos().y(), col, row);
        const QString hint = col >= 0 && row >= 0 ? owner_->NotenGridHint(grid_, col, row) : QString();
        if (hint.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The tooltip appears 20 pixels above the cell. Its area is the cell grown by one pixel,
        // so the tip goes away once the mouse leaves the cell.
        TRect cell = grid_->CellRect(col, row);
        QRect area = cell.ToQRect().adjusted(-1, -1, 1, 1);
        const QPoint at = grid_->viewport()->mapToGlobal(QPoint(cell.Left, cell.Top - 20));
        QToolTip::showText(at, hint, grid_->viewport(), area);
        return true;
    }

private:
    TFraNoten* owner_;
    TStringGrid* grid_;
};

// Installed on the viewport, where the grid's tooltip events arrive.
void installHint(TFraNoten* owner, TStringGrid* grid)
{
    grid->viewport()->installEventFilter(new THintFilter(owner, grid));
}

}  // namespace

TFraNoten* FraNoten = nullptr;

// ---------------------------------------------------------------- building

TFraNoten::TFraNoten(TTabSheet* page) : tsNoten(page)
{
    // After building the widgets, the constructor sets the default date to today and hooks the
    // view menu so its checks are updated before it opens. It also takes over the settings page's
    // key-edit action and subscribes to the matrix-changed and reform-changed messages.
    FraNoten = this;
    buildTop();
    dtVorgabe->setDate(CurrentDate());
    QObject::connect(FrmMain->mnAnzeige, &QMenu::aboutToShow, this, [this] { mnAnzeigeClick(); });
    FraParams->acEditKey2->OnExecute = [this] { acEditKey2Execute(); };
    FrmMain->OnMessage(WM_MATRIXCHANGED, [this](TMessage& m) { WMMatrixChanged(m); });
    FrmMain->OnMessage(WM_REFORMCHANGED, [this](TMessage& m) { WMReformChanged(m); });
}

TFraNoten::~TFraNoten()
{
    if (FraNoten == this)
        FraNoten = nullptr;
}

// Joins the class's short name, the subject name and the student caption with spaces; the
// performance page uses the same text.
QString NotenCaptionDetail()
{
    return dmMain->GetAktKlGrKurz() + " " + dmMain->GetAktFachName() + " " + dmMain->GetSchuelerCaption();
}

// ---------------------------------------------------------------- the shell's calls

void TFraNoten::DatabaseReady()
{
    // VerticalFont is the bold 8-point font DrawSpaltenCell uses for the vertical column titles.
    VerticalFont = FrmMain->font();
    VerticalFont.setBold(true);
    VerticalFont.setPointSize(8);
    SetupNotenGrid();
    // One slot for the overall average plus two per year part: the part averages and the part
    // total grades. These are the columns 3 to 3 + 2N that RecalcColumns sums.
    const int parts = 2 * dmMain->GetHJCount() + 1;
    SumHJ.assign(parts, 0.0);
    CntHJ.assign(parts, 0.0);
}

void TFraNoten::Show()
{
    dmMain->SetSchuelerQuelle(false);
    // The blocks are brought in line with the grade types before the grades are loaded into them.
    BuildNotenMatrizen();
    LoadNotenGrid();
}

void TFraNoten::Refresh(bool reload)
{
    // A refresh without reload keeps the grid as it is.
    if (reload)
        LoadNotenGrid();
}

void TFraNoten::SchuelerChanged()
{
    // Only moves the selection to the current student's row and updates the caption; no grades are
    // reloaded.
    sgNoten->SelectRowOf(dmMain->GetAktSchuelerID());
    FrmMain->UpdateCaption();
}

void TFraNoten::JahrChanged()
{
    // Rebuilds the grid and the blocks for the new year's number of parts. No grades are loaded
    // here.
    SetupNotenGrid();
    BuildNotenMatrizen();
    const int count = dmMain->GetHJCount();
    SumHJ.assign(2 * count + 1, 0.0);
    CntHJ.assign(2 * count + 1, 0.0);
}

void TFraNoten::ParamsChanged() { BuildNotenMatrizen(); }

// The combo only shows the type stored already: its own change handler would
// store it again and post it anew, and two quick changes would undo each
// other for ever. A change from the settings page still recalculates.
void TFraNoten::SchnittartChanged(int n)
{
    // Returns when the combo is missing or already shows n. Otherwise the combo is set with its
    // signals blocked, so cbSchnittArtChange does not run for it.
    if (!cbSchnittArt || cbSchnittArt->currentIndex() == n)
        return;
    {
        const QSignalBlocker quiet(cbSchnittArt);
        cbSchnittArt->setCurrentIndex(n);
    }
    // With no students there is nothing to recalculate.
    if (SchuelerCount > 0)
        RecalcAll();
}

void TFraNoten::ReloadFromOtherInstance() { LoadNotenGrid(); }

QString TFraNoten::CaptionDetail() const { return NotenCaptionDetail(); }

void TFraNoten::WMReformChanged(TMessage&)
{
    // The check box follows the stored mark before the page is refreshed.
    cbReformiert->setChecked(dmMain->IsReformiert());
    FrmMain->RefreshPage(true);
}

void TFraNotenDebug::Show()
{
    // Opens the raw grade table only when it is not open already.
    if (!dmNoten->ADONoten.Active())
        dmNoten->ADONoten.Open();
}

// Lays the page out in two rows. The first holds a left panel with sgNoten (numbers, names,
// averages, total grades), a scroll area with the blocks side by side, and one vertical scroll bar
// for the students of all grids. The second is a status row with the column statistics and the
// weight shares. sgNoten has no scroll bars of its own; its rows scroll through sbSchueler and
// topLeftChanged.
void TFraNoten::BuildNotenGrid(QWidget* page, QVBoxLayout* layout)
{
    cbShowDeleted = page->findChild<QCheckBox*>("cbShowDeleted");
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    layout->addLayout(body, 1);
    panNoten = new TPanel(page, "panNoten");
    panNoten->SetBevelOuter(bvNone);
    auto* left = new QVBoxLayout(panNoten);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    sgNoten = new TMatrix(panNoten, "sgNoten");
    sgNoten->SetScrollBars(ssNone);
    left->addWidget(sgNoten, 1);
    body->addWidget(panNoten);
    sbNotenBack = new QScrollArea(page);
    sbNotenBack->setObjectName("sbNotenBack");
    sbNotenBack->setWidgetResizable(true);
    sbNotenBack->setFrameShape(QFrame::NoFrame);
    sbNotenBack->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbNoten = new QWidget;
    sbNoten->setObjectName("sbNoten");
    auto* blocks = new QHBoxLayout(sbNoten);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(0);
    // The stretch stays last: CreateNotenMatrix inserts each block in front of it, so the blocks
    // pack to the left.
    blocks->addStretch(1);
    sbNotenBack->setWidget(sbNoten);
    body->addWidget(sbNotenBack, 1);
    sbSchueler = new QScrollBar(Qt::Vertical, page);
    sbSchueler->setObjectName("sbSchueler");
    body->addWidget(sbSchueler);

    auto* status = new QHBoxLayout;
    status->setSpacing(0);
    layout->addLayout(status);
    panStatusLeft = new TPanel(page, "panStatusLeft");
    auto* statLayout = new QVBoxLayout(panStatusLeft);
    statLayout->setContentsMargins(1, 1, 1, 1);
    sgNStat = new TStringGrid(panStatusLeft, "sgNStat");
    sgNStat->SetScrollBars(ssNone);
    // Statistics only: no cell is ever the current one to the eye.
    sgNStat->setFocusPolicy(Qt::NoFocus);
    // Fixed cells keep the default drawing; statistics cells are painted black on the grid's
    // colour.
    sgNStat->OnDrawCell = [this](QObject*, int c, int r, const TRect& rect, TGridDrawState state) {
        if (state & gdFixed)
            return;
        TCanvas* canvas = sgNStat->Canvas();
        canvas->Brush.SetColor(sgNStat->Color());
        canvas->Font.SetColor(clBlack);
        canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, sgNStat->Cells(c, r));
    };
    sgNStat->SetBorder(false);
    statLayout->addWidget(sgNStat);
    status->addWidget(panStatusLeft);
    panStatusRight = new TPanel(page, "panStatusRight");
    panStatusRight->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status->addWidget(panStatusRight, 1);

    acAdjust = new TAction(FrmMain, "acAdjust", "Breite anpassen");
    acAdjust->OnExecute = [this] { acAdjustExecute(); };
    acGetNoten = new TAction(FrmMain, "acGetNoten", "Noten laden");
    acGetNoten->OnExecute = [this] { acGetNotenExecute(); };
    // A double click on the top panel reloads the grades, if such a panel exists.
    if (auto* top = page->findChild<TPanel*>("panNotenTop"))
        top->OnDblClick = [this] { acGetNoten->Execute(); };

    sgNoten->OnDrawCell = [this](QObject* s, int c, int r, const TRect& rect, TGridDrawState st) {
        DrawCell(s, c, r, rect, st);
    };
    sgNoten->OnSelectCell = [this](QObject* s, int c, int r, bool& can) { SelectCell(s, c, r, can); };
    sgNoten->OnSetEditText = [this](QObject* s, int c, int r, const QString& v) { nGridEditText(s, c, r, v); };
    sgNoten->OnMouseDown = [this](QObject* s, Qt::MouseButton b, TShiftState sh, int x, int y) {
        NotenMouseDown(s, b, sh, x, y);
    };
    sgNoten->OnTopLeftChanged = [this](QObject* s) { topLeftChanged(s); };
    sgNoten->OnDblClick = [this](QObject*) { sgNotenDblClick(); };
    installHint(this, sgNoten);
    installHint(this, sgNStat);

    // Also the answer to a change on the settings page, which sets this combo.
    ConnectGuarded(cbSchnittArt, qOverload<int>(&QComboBox::currentIndexChanged), this,
                   [this] { cbSchnittArtChange(); });
    // The check box stores the upper-school mark; cbReformiertClick does nothing else.
    QObject::connect(cbReformiert, &QCheckBox::clicked, this,
                     [this] { Application->Guard([this] { cbReformiertClick(); }); });
    // Switching deleted grades on or off reloads the grades, which is also the only place the box
    // is read for the query.
    if (cbShowDeleted)
        QObject::connect(cbShowDeleted, &QCheckBox::clicked, this,
                         [this] { Application->Guard([this] { acGetNotenExecute(); }); });
    // The scroll bar's value is the index of the top student, counted from 0.
    QObject::connect(sbSchueler, &QScrollBar::valueChanged, this,
                     [this] { Application->Guard([this] { sbSchuelerChange(); }); });
}

// N is the number of year parts, at least 1. The columns are 0 number, 1 catalog number, 2 name, 3
// overall average, 4 to 3 + N the part averages, and 4 + N to 3 + 2N the total grades per part.
// Only the total grades lie outside the N + 4 fixed columns. For example, N = 2 gives 8 columns, 6
// of them fixed, with the total grades of parts 1 and 2 in columns 6 and 7.
void TFraNoten::SetupNotenGrid()
{
    const int N = std::max(1, dmMain->GetHJCount());
    const int rowHeight = sgNoten->fontMetrics().height() + 5;
    sgNoten->SetDefaultRowHeight(rowHeight);
    sgNoten->SetColCount(2 * N + 4);
    sgNoten->SetRowCount(std::max(2, sgNoten->RowCount()));
    sgNoten->SetFixedRows(1);
    sgNoten->SetFixedCols(N + 4);
    sgNoten->SetDefaultColWidth(NumColWidth);
    const int nrWidth = sgNoten->fontMetrics().horizontalAdvance("00") + 6;
    sgNoten->SetColWidths(0, nrWidth);
    // A width of -1 hides a column; here it hides the catalog number unless ShowKatNr is set.
    sgNoten->SetColWidths(1, ShowKatNr ? nrWidth : -1);
    sgNoten->SetColWidths(2, 5 * NumColWidth);
    // Deliberately: the header row is four rows high, not two, so the
    // vertical titles of the tests and assigned columns above the blocks'
    // header grids can be read, not only their first letters.
    sgNoten->SetRowHeights(0, 4 * rowHeight);
    sgNoten->SetOptions(sgNoten->Options() | goEditing | goDrawFocusSelected);
    sgNoten->SetCells(0, 0, "Nr.");
    sgNoten->SetCells(1, 0, " #");
    sgNoten->SetCells(2, 0, "Name");
    sgNoten->SetCells(3, 0, "Ø");
    for (int k = 1; k <= N; ++k) {
        sgNoten->SetCells(k + 3, 0, "Ø" + IntToStr(k));
        sgNoten->SetCells(k + N + 3, 0, IntToStr(k));
    }

    // The statistics grid has one column fewer than sgNoten minus one: its column 0 spans
    // sgNoten's columns 0 to 2, and from column 1 on it lines up with sgNoten's columns 3 onward.
    sgNStat->SetColCount(2 * N + 2);
    sgNStat->SetRowCount(1);
    sgNStat->SetFixedRows(0);
    sgNStat->SetFixedCols(N + 2);
    sgNStat->SetDefaultColWidth(NumColWidth);
    sgNStat->SetDefaultRowHeight(rowHeight);
    // Adds each visible column's width plus one pixel for its grid line. Widths 20, -1 and 100
    // give 21 + 0 + 101 = 122, so column 0 gets 121 pixels.
    int first = 0;
    for (int c = 0; c <= 2; ++c)
        first += std::max(0, sgNoten->ColWidths(c)) + (sgNoten->ColWidths(c) >= 0 ? 1 : 0);
    sgNStat->SetColWidths(0, first - 1);
    sgNStat->setFixedHeight(rowHeight + 5);
    SumHJ.assign(2 * N + 1, 0.0);
    CntHJ.assign(2 * N + 1, 0.0);
    acAdjustExecute();
}

// The width is 5 plus each visible column's width and one pixel per column. The statistics grid is
// 2 pixels narrower, matching its panel's one-pixel margins.
void TFraNoten::acAdjustExecute()
{
    int width = 5;
    for (int c = 0; c < sgNoten->ColCount(); ++c)
        if (sgNoten->ColWidths(c) >= 0)
            width += sgNoten->ColWidths(c) + 1;
    panNoten->setFixedWidth(width);
    panStatusLeft->setFixedWidth(width);
    sgNStat->setFixedWidth(width - 2);
}

TNotenMatrix* TFraNoten::CreateNotenMatrix(int index)
{
    // A block takes its part count from sgNoten's fixed columns, so sgNoten must already be set up
    // for the current year.
    const int N = sgNoten->FixedCols() - 4;
    auto* block = new TNotenMatrix(sbNoten, "FraMatrix" + IntToStr(index), N);
    auto* blocks = static_cast<QHBoxLayout*>(sbNoten->layout());
    blocks->insertWidget(blocks->count() - 1, block);
    block->SetHeaderHeight(sgNoten->RowHeights(0) + 2);
    // A block's matrix has no header row of its own, so its row r stands for row r + 1 of sgNoten.
    block->SetRowCount(sgNoten->RowCount() - 1);
    // The tag is the block's index, which NotenGridHint uses to tell block matrices from the other
    // grids.
    SetTag(block->Matrix, index);
    for (TMatrix* grid : {block->Matrix, block->Spalten}) {
        grid->SetDefaultRowHeight(sgNoten->DefaultRowHeight());
        grid->OnSelectCell = [this](QObject* s, int c, int r, bool& can) { SelectCell(s, c, r, can); };
        grid->OnSetEditText = [this](QObject* s, int c, int r, const QString& v) { nGridEditText(s, c, r, v); };
        grid->OnMouseDown = [this](QObject* s, Qt::MouseButton b, TShiftState sh, int x, int y) {
            NotenMouseDown(s, b, sh, x, y);
        };
        grid->OnTopLeftChanged = [this](QObject* s) { topLeftChanged(s); };
        installHint(this, grid);
    }
    block->SetHeaderHeight(sgNoten->RowHeights(0) + 2);
    block->Matrix->OnDrawCell = [this](QObject* s, int c, int r, const TRect& rect, TGridDrawState st) {
        DrawCell(s, c, r, rect, st);
    };
    block->Spalten->OnDrawCell = [this](QObject* s, int c, int r, const TRect& rect, TGridDrawState st) {
        DrawSpaltenCell(s, c, r, rect, st);
    };
    block->Matrix->OnDblClick = [this](QObject* s) { NotenDblClick(s); };
    // Any change the block reports, such as its weight or a column, recalculates the whole page.
    block->OnChanged = [this] { RecalcAll(); };
    return block;
}

void TFraNoten::BuildNotenMatrizen()
{
    // A pending edit is committed before blocks may be deleted.
    EndNotenEdit();
    FrmMain->mnAnzeige->clear();
    const auto typen = dmNoten->GetNotentypen();
    const int T = static_cast<int>(typen.size());
    const int N = sgNoten->FixedCols() - 4;
    auto freeLast = [this] {
        delete NotenMatrizen.back();
        NotenMatrizen.pop_back();
    };
    // Blocks built for another number of parts have the wrong fixed columns, so all of them are
    // freed and rebuilt. The entry at index 0 is never freed here, and the blocks stand at indexes
    // 1 to T.
    if (NotenMatrizen.size() > 1 && NotenMatrizen[1]->Matrix->FixedCols() != N + 1)
        while (NotenMatrizen.size() > 1)
            freeLast();
    while (static_cast<int>(NotenMatrizen.size()) - 1 > T)
        freeLast();
    while (static_cast<int>(NotenMatrizen.size()) - 1 < T)
        NotenMatrizen.push_back(CreateNotenMatrix(static_cast<int>(NotenMatrizen.size())));
    for (int i = 1; i <= T; ++i) {
        const auto& typ = typen[i - 1];
        TNotenMatrix* block = NotenMatrizen[i];
        block->SetTypCaption(typ.Bezeichnung);
        block->SetTypID(typ.PID);
        // A type's stored flags of 1 or more serve as its colour; otherwise the colour comes from
        // the block's index.
        block->SetColor(typ.Flags >= 1 ? typ.Flags : GetMarkColor(i));
        // Each menu item's tag is its block's index. Items always start checked; mnAnzeigeClick
        // brings them in line with the blocks when the menu opens.
        QAction* item = AddMenuItem(FrmMain->mnAnzeige, "mnKategorie" + IntToStr(i), typ.Bezeichnung, i,
                                    [this](QAction* a) { KategorieClick(a); });
        item->setCheckable(true);
        item->setChecked(true);
    }
}

void TFraNoten::mnAnzeigeClick()
{
    // Items whose tag names no block are left alone.
    for (QAction* item : FrmMain->mnAnzeige->actions()) {
        const int i = Tag(item);
        if (i >= 1 && i < static_cast<int>(NotenMatrizen.size())) {
            item->setChecked(NotenMatrizen[i]->IsActive());
            item->setEnabled(!NotenMatrizen[i]->IsLocked());
        }
    }
}

// Deliberately: switching a grade type off is stored for the class and
// changes every student's averages, so it needs the right to write.
void TFraNoten::KategorieClick(QAction* item)
{
    const int i = Tag(item);
    if (i < 1 || i >= static_cast<int>(NotenMatrizen.size()))
        return;
    TNotenMatrix* block = NotenMatrizen[i];
    // A locked block keeps its state, and the menu check is set back to match it.
    if (block->IsLocked()) {
        item->setChecked(block->IsActive());
        return;
    }
    block->SetActive(!block->IsActive());
    item->setChecked(block->IsActive());
    RecalcAll();
}

// ---------------------------------------------------------------- loading

void TFraNoten::SetSchuelerCount(int n)
{
    // With no students, the grid and the blocks are hidden. sgNoten keeps one body row holding the
    // notice, and each block's matrix keeps one row. Otherwise sgNoten gets a header row plus one
    // row per student, each block gets n rows, and the scroll bar runs from 0 to n - 1.
    SchuelerCount = n;
    if (n < 1) {
        sgNoten->setVisible(false);
        sbNoten->setVisible(false);
        sbSchueler->setEnabled(false);
        sbSchueler->setMaximum(0);
        sgNoten->SetRowCount(2);
        sgNoten->SetReadOnly(true);
        sgNoten->SetCells(2, 1, "KEINE SCHÜLERDATEN");
        for (size_t i = 1; i < NotenMatrizen.size(); ++i)
            NotenMatrizen[i]->Matrix->SetRowCount(1);
        return;
    }
    sgNoten->setVisible(true);
    sbNoten->setVisible(true);
    sgNoten->SetRowCount(n + 1);
    sbSchueler->setMaximum(n - 1);
    sbSchueler->setEnabled(true);
    for (size_t i = 1; i < NotenMatrizen.size(); ++i)
        NotenMatrizen[i]->SetRowCount(n);
}

namespace {

// Deliberately: without the right to write, nothing on the page that is
// stored for the class may change, neither a grade nor a block's weight,
// switch or columns, nor the class's upper-school mark.
void lockNotenPage(TFraNoten* f, bool locked)
{
    // Both the lock flag and read-only are set on sgNoten; SelectCell reads the lock flag to
    // decide read-only cell by cell.
    f->sgNoten->SetLocked(locked);
    f->sgNoten->SetReadOnly(locked);
    for (size_t i = 1; i < f->NotenMatrizen.size(); ++i)
        f->NotenMatrizen[i]->SetLocked(locked);
    for (QAction* item : FrmMain->mnAnzeige->actions())
        item->setEnabled(!locked);
    f->cbReformiert->setEnabled(!locked);
}

// Deliberately: a class the user may not read shows nothing of the class
// shown before, neither its statistics nor its weight shares.
void hideNotenPage(TFraNoten* f)
{
    // Also locks everything, so nothing typed can reach the hidden grades.
    lockNotenPage(f, true);
    f->sgNoten->setVisible(false);
    for (size_t i = 1; i < f->NotenMatrizen.size(); ++i)
        f->NotenMatrizen[i]->setVisible(false);
    for (int c = 0; c < f->sgNStat->ColCount(); ++c)
        f->sgNStat->SetCells(c, 0, QString());
    f->panStatusRight->SetCaption(QString());
}

// Whether a row of the page's query is a total grade: its type is the
// number 0 as stored, read as SQL compares it, even where the rest of the
// row cannot be read.
bool istGesamtnote(const QVariant& typ)
{
    // Only numeric values count, so a text "0" is not a total grade, while an integer 0 or a
    // double 0.0 is.
    const int id = typ.typeId();
    return (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double) && typ.toDouble() == 0;
}

// The grades of one of the page's queries, row by row, each with a test of
// its own. A test's columns read the same in every row of it, so a test
// already read is copied for its next grades rather than read again: a
// class test stands in as many rows as the class has students.
class TNotenLeser {
public:
    // Looks the columns up once, from the dataset's fields, for all rows read afterwards.
    explicit TNotenLeser(TDataSet& ds) : ds_(ds), noten_(ds), gruppen_(ds) {}

    // Reads the grade of the current row. Its group comes from the cache when its NGID is positive
    // and already read. Every grade gets a copy of the group of its own, so a change to one
    // grade's group never reaches another grade.
    std::unique_ptr<TNote> Lies()
    {
        auto note = std::make_unique<TNote>();
        note->LoadFromDataSet(ds_, noten_);
        const int NGID = gruppen_.NGID ? gruppen_.NGID->AsInteger() : -1;
        if (const auto it = gelesen_.find(NGID); NGID > 0 && it != gelesen_.end()) {
            note->SetNotengruppe(std::make_shared<TNotengruppe>(*it->second));
            return note;
        }
        // The group is read from the row; a default one would ask the clock.
        auto gruppe = std::make_shared<TNotengruppe>();
        // Only a group that loaded and has a positive NGID is cached; the grade keeps the group in
        // any case.
        if (gruppe->LoadFromDataSet(ds_, gruppen_) && gruppe->NGID > 0)
            gelesen_.emplace(gruppe->NGID, std::make_shared<const TNotengruppe>(*gruppe));
        note->SetNotengruppe(std::move(gruppe));
        return note;
    }

    // All rows of the page's query, the total grades apart from the grades
    // of the types. The total grades stand in the order of student, year
    // part, date (none first) and test; the others in the order of type,
    // year part, student, date and test; both as read where that is the same.
    struct TListe {
        std::vector<std::unique_ptr<TNote>> Gesamtnoten, Noten;
    };
    // Reads every row once and sorts each list with a stable sort, so rows with equal keys keep
    // the order in which they were read. In the total grades' key, the negative SID sorts higher
    // student IDs first. Rows without a date sort before dated ones. LoadNotenGrid relies on the
    // order of type, part and student in the second list to lay the grades out column by column.
    TListe LiesAlle()
    {
        struct TZeile {
            std::tuple<int, int, int, bool, double, int> Schluessel;
            std::unique_ptr<TNote> Note;
        };
        std::vector<TZeile> gesamt, typen;
        // Space is reserved only for the type grades, which are most of the rows.
        typen.reserve(static_cast<size_t>(ds_.RecordCount()));
        const TField* datum = gruppen_[TNotengruppenSpalten::Datum];
        const TField* typ = gruppen_[TNotengruppenSpalten::TypID];
        for (ds_.First(); !ds_.Eof(); ds_.Next()) {
            auto note = Lies();
            const TNotengruppe& g = note->GetNotengruppe();
            // Whether a date exists is taken from the field's null state, not from the group's
            // date value.
            const bool mitDatum = !datum->IsNull();
            if (istGesamtnote(typ->AsVariant()))
                gesamt.push_back({{-note->SID, g.JSubID, 0, mitDatum, g.Datum, g.NGID}, std::move(note)});
            else
                typen.push_back({{g.TypID, g.JSubID, note->SID, mitDatum, g.Datum, g.NGID}, std::move(note)});
        }
        auto ordne = [](std::vector<TZeile>& zeilen) {
            std::stable_sort(zeilen.begin(), zeilen.end(),
                             [](const TZeile& a, const TZeile& b) { return a.Schluessel < b.Schluessel; });
            std::vector<std::unique_ptr<TNote>> noten;
            noten.reserve(zeilen.size());
            for (TZeile& z : zeilen)
                noten.push_back(std::move(z.Note));
            return noten;
        };
        return {ordne(gesamt), ordne(typen)};
    }

private:
    TDataSet& ds_;
    const TNotenSpalten noten_;
    const TNotengruppenSpalten gruppen_;
    // The groups already read, by NGID; they are kept const and only ever copied.
    std::unordered_map<int, std::shared_ptr<const TNotengruppe>> gelesen_;
};

// A grid of the page emptied of its grades for a reload, its texts kept.
struct TGeleert {
    TMatrix* Grid;
    std::vector<QPoint> Vorher;  // the cells ClearObjects would have emptied
    QRect Noten;                 // the cells a load writes into; none: the whole grid as it is then
    std::vector<QRect> Bleibt;   // cells written by the load in any case

    // Empties what the load left as it was, as if the grades had been
    // placed into emptied cells: the cells of Noten without a grade, and
    // the cells that had one and lie outside Noten now.
    void LeereUebrige() const
    {
        // A null rectangle stands for the whole grid at the time of the call, including columns
        // the load has added.
        const QRect noten = Noten.isNull() ? QRect(0, 0, Grid->ColCount(), Grid->RowCount()) : Noten;
        // A cell keeps its text when a rectangle in Bleibt holds it or a grade now sits in it.
        auto leeren = [&](int c, int row) {
            if (std::none_of(Bleibt.begin(), Bleibt.end(), [&](const QRect& r) { return r.contains(c, row); }) &&
                !Grid->GetCellObject(c, row))
                Grid->SetCells(c, row, QString());
        };
        for (int row = noten.top(); row <= noten.bottom(); ++row)
            for (int c = noten.left(); c <= noten.right(); ++c)
                leeren(c, row);
        // Cells that held a grade but lie outside Noten, such as columns the grid no longer
        // reaches with grades, are emptied as well.
        for (const QPoint& p : Vorher)
            if (!noten.contains(p))
                leeren(p.x(), p.y());
    }
};

}  // namespace

// Deliberately: the page follows a change of the number of year parts at
// once, not after a restart; a grade of a new part would count nowhere.
void TFraNoten::AdjustNotenLayout()
{
    // Compares the current part count, at least 1, with the one the grid was built for, so the
    // rebuild runs only when the count has changed.
    if (std::max(1, dmMain->GetHJCount()) == sgNoten->FixedCols() - 4)
        return;
    SetupNotenGrid();
    BuildNotenMatrizen();
}

// Returns -1, with the page hidden, when the user may not read the class and subject, and 0 after
// a load. The pending edit is committed and the layout brought in line before anything is read.
int TFraNoten::LoadNotenGrid()
{
    EndNotenEdit();
    AdjustNotenLayout();
    if (!dmMain->CanRead()) {
        hideNotenPage(this);
        return -1;
    }
    sgNoten->setVisible(true);
    const bool locked = !dmMain->CanWrite();
    lockNotenPage(this, locked);
    const bool reformiert = dmMain->IsReformiert();
    cbReformiert->setChecked(reformiert);
    // In the upper school the overall average column is hidden in both sgNoten and the statistics
    // grid.
    sgNoten->SetColWidths(3, reformiert ? -1 : NumColWidth);
    sgNStat->SetColWidths(1, reformiert ? -1 : NumColWidth);
    // The blocks' scroll area stays hidden while the blocks are filled and is shown again at the
    // end.
    sbNotenBack->setVisible(false);

    const int KID = dmMain->GetAktKlGrID();
    const int FID = dmMain->GetAktFachID();
    const int JID = dmMain->GetAktJahrID();
    const int N = sgNoten->FixedCols() - 4;
    const int fixed = sgNoten->FixedCols();

    // The students arrive through dmMain->ADOQuery, which is read right after this call.
    dmNoten->OpenNotenSchueler(KID);
    TADOQuery& schueler = dmMain->ADOQuery;
    const int count = schueler.RecordCount();
    SetSchuelerCount(count);
    sgNoten->SetReadOnly(locked || count < 1);
    // The texts stay until the grades are placed: a reload of the same
    // grades then repaints no cell. The names and the averages of the
    // students' rows are written anyway.
    std::vector<TGeleert> geleert;
    // Frees the old grades now but keeps their texts. Noten covers columns 3 onward for every
    // student row. Bleibt covers the numbers and names, at least row 1, and the average columns 3
    // to 3 + N. So only the total-grade columns lose their text when no grade arrives.
    geleert.push_back(
        {sgNoten,
         sgNoten->FreeObjects(),
         QRect(QPoint(3, 1), QPoint(sgNoten->ColCount() - 1, count)),
         {QRect(QPoint(0, 1), QPoint(2, std::max(count, 1))), QRect(QPoint(3, 1), QPoint(3 + N, count))}});
    // Maps each student's SID to their row in sgNoten, counted from 1; column 0 of that row holds
    // the SID as an integer object.
    QHash<int, int> rowOfSID;
    int r = 1;
    const TField* fSID = schueler.FieldByName("SID");
    const TField* fKatNr = schueler.FieldByName("KatNr");
    const TField* fFamname = schueler.FieldByName("Famname");
    const TField* fVorname = schueler.FieldByName("Vorname");
    for (schueler.First(); !schueler.Eof(); schueler.Next(), ++r) {
        const int sid = fSID->AsInteger();
        rowOfSID.insert(sid, r);
        sgNoten->SetIntObject(0, r, sid);
        sgNoten->SetCells(0, r, IntToStr(r));
        sgNoten->SetCells(1, r, fKatNr->AsString());
        sgNoten->SetCells(2, r, fFamname->AsString() + " " + fVorname->AsString());
    }
    schueler.Close();
    // With no students, row 1 carries SID 0 and the notice, so grades typed there find no student.
    if (count < 1) {
        for (int c = 0; c < sgNoten->ColCount(); ++c)
            sgNoten->SetCells(c, 1, QString());
        sgNoten->SetIntObject(0, 1, 0);
        sgNoten->SetCells(2, 1, "KEINE SCHÜLERDATEN");
    }

    for (size_t i = 1; i < NotenMatrizen.size(); ++i) {
        TNotenMatrix* block = NotenMatrizen[i];
        // For a block's matrix, Bleibt is its average columns 0 to N for every student row. Its
        // column grid keeps nothing, since every cell without a grade there is emptied.
        geleert.push_back(
            {block->Matrix, block->Matrix->FreeObjects(), QRect(), {QRect(QPoint(0, 0), QPoint(N, count - 1))}});
        geleert.push_back({block->Spalten, block->Spalten->FreeObjects(), QRect(), {}});
        // Each block's matrix starts with a single grade column after its N + 1 average columns;
        // place adds columns as grades need them.
        block->Matrix->SetColCount(N + 2);
        block->SetReformiert(reformiert);
        block->LoadKlassInfo(KID, FID);
    }

    const bool geloeschte = cbShowDeleted && cbShowDeleted->isChecked();
    // Binds the grade to its cell, adding columns when needed, and hands it over to the grid. The
    // cell is redrawn only when SetCellObject reports true.
    auto place = [](TMatrix* grid, int c, int row, std::unique_ptr<TNote> note) {
        if (c >= grid->ColCount())
            grid->SetColCount(c + 1);
        note->SetGrid(grid);
        note->SetCol(c);
        note->SetRow(row);
        TNote* shown = note.get();
        if (grid->SetCellObject(c, row, note.release()))
            shown->UpdateCell();
    };
    const TdmNoten::TNotengruppeNamen namen = dmNoten->GetNotengruppeNamen();
    TNotenLeser::TListe liste;
    {
        // The query lives only in this scope, while all its rows are read.
        auto q = dmNoten->OpenNotenListe(KID, FID, JID, geloeschte);
        liste = TNotenLeser(*q).LiesAlle();
    }
    {
        for (auto& note : liste.Gesamtnoten) {
            // Grades of students who are not in the class are skipped.
            const int row = rowOfSID.value(note->SID, -1);
            if (row < 1)
                continue;
            TdmNoten::SetNotengruppeNamen(*note, namen);
            // A total grade's column follows its part: with N = 2 and 6 fixed columns, part 1 goes
            // to column 6 and part 2 to column 7.
            const int col = note->GetNotengruppe().JSubID + fixed - 1;
            // Deliberately: a grade shown as deleted never hides the live
            // total grade of its cell.
            const TNote* shown = noteAt(sgNoten, col, row);
            if (note->IsDeleted() && shown && !shown->IsDeleted())
                continue;
            // Because of the sort, a later grade for the same cell is placed after an earlier one;
            // a live grade is placed even over one shown as deleted.
            place(sgNoten, col, row, std::move(note));
        }
    }
    {
        // P = N + 1 is the first grade column of a block's matrix. c is the next free column for
        // the current student, partStart the first column of the current part, and m the column
        // after the widest student so far in this type. Each part therefore starts after the
        // widest part before it. For example, with N = 2 and P = 3, one student with two grades in
        // part 1 fills columns 3 and 4, so part 2 starts at column 5 for every student.
        const int P = N + 1;
        int typ = -1, jsub = -1, sid = -1;
        int c = P, m = P, partStart = P, row = -1;
        TNotenMatrix* block = nullptr;
        for (auto& note : liste.Noten) {
            // Grades outside the valid range for the current scale are not shown at all.
            if (!TNote::IsValidOrEmpty(*note, reformiert, Maxnote))
                continue;
            const TNotengruppe& g = note->GetNotengruppe();
            // A type without a block skips all its grades, until the next type begins.
            if (g.TypID != typ) {
                typ = g.TypID;
                block = nullptr;
                for (size_t i = 1; i < NotenMatrizen.size() && !block; ++i)
                    if (NotenMatrizen[i]->GetTypID() == typ)
                        block = NotenMatrizen[i];
                c = m = partStart = P;
                jsub = sid = -1;
            }
            if (!block)
                continue;
            if (g.JSubID != jsub) {
                jsub = g.JSubID;
                c = partStart = m;
                sid = -1;
            }
            if (note->SID != sid) {
                sid = note->SID;
                c = partStart;
                row = rowOfSID.value(sid, -1);
            }
            // A student outside the class skips the grade without using up a column.
            if (row < 1)
                continue;
            TdmNoten::SetNotengruppeNamen(*note, namen);
            int column = -1;
            // A grade of a test without an assigned type goes to the test's column, found or added
            // by the negative NGID. A grade with an assigned type goes to that type's column.
            if (g.STypID < 1 && g.KGID > 0)
                column = block->FindOrAddColumn(-g.NGID, note->GruppeRef());
            else if (g.STypID >= 1)
                column = block->FindOrAddColumn(g.STypID);
            // Grades of such columns go into the column grid, whose rows match those of sgNoten.
            // Only the first grade for a cell is kept; a later one for the same cell, or one whose
            // column could not be found, is not shown.
            if (column >= 0 || g.STypID >= 1 || g.KGID > 0) {
                if (column >= 0 && !block->Spalten->GetCellObject(column, row))
                    place(block->Spalten, column, row, std::move(note));
                continue;
            }
            // Free grades of a type go into the block's matrix, one row up because it has no
            // header row.
            place(block->Matrix, c, row - 1, std::move(note));
            ++c;
            m = std::max(m, c);
        }
    }

    // Emptying runs only after every grade has been placed, so only cells the load left without a
    // grade lose their text.
    for (const TGeleert& g : geleert)
        g.LeereUebrige();

    for (size_t i = 1; i < NotenMatrizen.size(); ++i)
        NotenMatrizen[i]->AdjustSize();
    // The current student is selected again and every average and statistic recomputed from the
    // new grades.
    sgNoten->SelectRowOf(dmMain->GetAktSchuelerID());
    RecalcAll();
    sbNotenBack->setVisible(true);
    return 0;
}

void TFraNoten::acGetNotenExecute()
{
    // Reloads only when the database is ready and the grade page is the page shown.
    if (DBReady && FrmMain->pcMain->ActivePageIndex() == TFrmMain::pgNoten)
        LoadNotenGrid();
}

// ---------------------------------------------------------------- averages

namespace {

// Gathers the settings a recalculation needs once, so every row of a pass uses the same ones.
TSchnittKontext schnittKontext(int N)
{
    TSchnittKontext ctx;
    ctx.HJCount = N;
    ctx.Reformiert = dmMain->IsReformiert();
    ctx.Maxnote = Maxnote;
    ctx.Schnittart = dmMain->GetSchnittart();
    ctx.HJGewicht = dmNoten->GetHJGewichte(N);
    return ctx;
}

// The page's averages of one row from the blocks' sums.
TSchnittZeile zeilenSchnitt(const std::vector<TSchnittZeile>& B, const std::vector<double>& W,
                            const TSchnittKontext& ctx, bool& valid)
{
    // B holds, per block, the sum and weight for each part k = 1 to N and the block's overall sum
    // at index 0. W holds the blocks' weights. The result keeps sums and weights, with index 0 the
    // overall figure and 1 to N the parts.
    const int N = ctx.HJCount;
    TSchnittZeile R(N + 1);
    valid = true;
    // In the upper school, each part is the W-weighted mean of the rounded block means of the
    // blocks with grades in that part. The overall figure is the plain mean of the rounded part
    // means, one part counting as 1. For example, block weights 2 and 1 with means 10 and 13 give
    // a sum of 33 over a weight of 3, and the overall figure adds RoundEps(11) with a weight of 1.
    if (ctx.Reformiert) {
        for (size_t b = 0; b < B.size(); ++b)
            for (int k = 1; k <= N; ++k)
                if (B[b][k].Gewicht > kEps) {
                    R[k].Gewicht += W[b];
                    R[k].Summe += W[b] * RoundEps(B[b][k].Summe / B[b][k].Gewicht);
                }
        for (int k = 1; k <= N; ++k)
            if (R[k].Gewicht > kEps) {
                R[0].Gewicht += 1;
                R[0].Summe += RoundEps(R[k].Summe / R[k].Gewicht);
            }
        return R;
    }
    switch (ctx.Schnittart) {
    case 0:
    // Types 0 and 2 pool every grade of a part, each block's sums and weights scaled by its
    // weight. Type 0 then pools across all parts as well. Type 2 instead weights each part's mean
    // by its part weight, counting only parts with grades.
    case 2:
        for (size_t b = 0; b < B.size(); ++b)
            for (int k = 1; k <= N; ++k) {
                R[k].Summe += W[b] * B[b][k].Summe;
                R[k].Gewicht += W[b] * B[b][k].Gewicht;
            }
        if (ctx.Schnittart == 0) {
            for (int k = 1; k <= N; ++k) {
                R[0].Summe += R[k].Summe;
                R[0].Gewicht += R[k].Gewicht;
            }
        } else {
            for (int k = 1; k <= N; ++k)
                if (R[k].Gewicht > kEps) {
                    const double h = ctx.GetHJGewicht(k);
                    R[0].Summe += h * R[k].Summe / R[k].Gewicht;
                    R[0].Gewicht += h;
                }
        }
        break;
    // Type 1 weights each block's mean by the block's weight, per part and overall, counting only
    // blocks with grades. Block means 2.0 and 3.0 with weights 1 and 1 give 2.5 whatever the
    // number of grades in each.
    case 1:
        for (size_t b = 0; b < B.size(); ++b) {
            for (int k = 1; k <= N; ++k)
                if (B[b][k].Gewicht > kEps) {
                    R[k].Summe += W[b] * B[b][k].Summe / B[b][k].Gewicht;
                    R[k].Gewicht += W[b];
                }
            if (B[b][0].Gewicht > kEps) {
                R[0].Summe += W[b] * B[b][0].Summe / B[b][0].Gewicht;
                R[0].Gewicht += W[b];
            }
        }
        break;
    // Any other type marks the row invalid, and recalcRow leaves its average cells empty.
    default: valid = false; break;
    }
    return R;
}

}  // namespace

void TFraNoten::RecalcAll()
{
    // The weight shares come first, then every student row with one shared context, then the
    // column statistics.
    ShowTypAnteile();
    const TSchnittKontext ctx = schnittKontext(sgNoten->FixedCols() - 4);
    for (int row = 0; row < SchuelerCount; ++row)
        recalcRow(row, ctx);
    RecalcColumns();
}

// Takes the student's index counted from 0, one less than the student's row in sgNoten; indexes
// outside the class are ignored.
void TFraNoten::RecalcRow(int row)
{
    if (row >= 0 && row < SchuelerCount)
        recalcRow(row, schnittKontext(sgNoten->FixedCols() - 4));
}

void TFraNoten::recalcRow(int row, const TSchnittKontext& ctx)
{
    const int N = ctx.HJCount;
    std::vector<TSchnittZeile> B;
    std::vector<double> W;
    for (size_t i = 1; i < NotenMatrizen.size(); ++i) {
        TNotenMatrix* block = NotenMatrizen[i];
        TSchnittZeile R;
        // Each block computes and shows its own averages for the row before the page combines
        // them.
        block->CalcRowSchnitt(row, R, ctx);
        block->ShowRowSchnitt(row, R, ctx);
        B.push_back(std::move(R));
        W.push_back(block->GetGewicht());
    }
    bool valid = true;
    const TSchnittZeile R = zeilenSchnitt(B, W, ctx, valid);
    for (int i = 0; i <= N; ++i)
        sgNoten->SetCells(i + 3, row + 1, valid ? SchnittText(R[i], ctx.Reformiert) : QString());
}

void TFraNoten::RecalcColumns()
{
    const int N = sgNoten->FixedCols() - 4;
    // The sums are rebuilt from nothing on each call, for the columns 3 to 3 + 2N of sgNoten.
    SumHJ.assign(2 * N + 1, 0.0);
    CntHJ.assign(2 * N + 1, 0.0);
    for (int i = 0; i <= 2 * N; ++i) {
        const int col = i + 3;
        for (int r = 1; r <= SchuelerCount; ++r) {
            // A cell with a grade counts the grade's value with its tendency. Deleted grades and
            // values of 1e-7 or less are left out.
            if (TNote* note = noteAt(sgNoten, col, r)) {
                const double v = note->IsDeleted() ? 0 : note->GetWertMitTendenz();
                if (v > 1e-7) {
                    SumHJ[i] += v;
                    CntHJ[i] += 1;
                }
                continue;
            }
            // A cell without a grade counts its text when it parses as a number other than 0, as
            // the average cells do.
            const QString text = sgNoten->Cells(col, r);
            double v = 0;
            if (!text.isEmpty() && text != "0" && TryStrToFloat(text, v)) {
                SumHJ[i] += v;
                CntHJ[i] += 1;
            }
        }
        sgNStat->SetCells(i + 1, 0, CntHJ[i] > 0 ? FloatToStrF(SumHJ[i] / CntHJ[i], ffFixed, 7, 2) : QString());
    }
    // The count decides the plural: one student reads "Schüler/in", any other number
    // "Schüler/innen".
    sgNStat->SetCells(0, 0,
                      "Statistik für " + IntToStr(SchuelerCount) + " Schüler/in" + (SchuelerCount == 1 ? "" : "nen"));
}

void TFraNoten::ShowTypAnteile()
{
    // Only positive weights count. Weights 2 and 1 give shares of 66.67% and 33.33%; when no block
    // has a positive weight, the caption is empty.
    double S = 0;
    for (size_t i = 1; i < NotenMatrizen.size(); ++i)
        if (NotenMatrizen[i]->GetGewicht() > 0)
            S += NotenMatrizen[i]->GetGewicht();
    QString text;
    if (S > 0)
        for (size_t i = 1; i < NotenMatrizen.size(); ++i) {
            const double w = NotenMatrizen[i]->GetGewicht();
            if (w > 0)
                text += " " + NotenMatrizen[i]->GetTypCaption() + " " + FloatToStrF(w / S * 100, ffFixed, 15, 2) + "%";
        }
    panStatusRight->SetCaption(text);
}

bool TFraNoten::IsNoteInRange(const TNote& note)
{
    // Checks against the current scale and the upper-school mark.
    return TNote::IsValidOrEmptyAny(note, dmMain->IsReformiert(), Maxnote);
}

TDateTime TFraNoten::GetVorgabeDatum() { return QDateToDateTime(dtVorgabe->date()); }

void TFraNoten::cbSchnittArtChange()
{
    // The index is stored only when it differs from the one stored, then the page recalculates
    // when it has students.
    const int index = cbSchnittArt->currentIndex();
    if (!dmMain || index < 0)
        return;
    if (index != dmMain->GetSchnittart())
        dmMain->SetSchnittart(index);
    if (SchuelerCount > 0)
        RecalcAll();
}

void TFraNoten::cbReformiertClick() { dmMain->SetReformiert(cbReformiert->isChecked()); }

void TFraNoten::WMMatrixChanged(TMessage&) { RecalcAll(); }

// ---------------------------------------------------------------- typing

void TFraNoten::EndNotenEdit()
{
    // Does nothing before the grid exists. Each grid that is still being edited leaves editor
    // mode, so its pending text is committed before the caller changes the grids.
    if (!sgNoten)
        return;
    if (sgNoten->EditorMode())
        sgNoten->SetEditorMode(false);
    for (size_t i = 1; i < NotenMatrizen.size(); ++i)
        for (TMatrix* grid : {NotenMatrizen[i]->Matrix, NotenMatrizen[i]->Spalten})
            if (grid->EditorMode())
                grid->SetEditorMode(false);
}

namespace {

// The row of sgNoten a cell of one of the page's grids stands for.
int noteRowOf(const TMatrix* grid, const TMatrix* sgNoten, int row)
{
    // Rows of sgNoten and of the column grids are already rows of sgNoten; a block matrix's row is
    // one less.
    if (grid == sgNoten || isHeaderGrid(grid))
        return row;
    return row + 1;
}

void removeNote(TMatrix* grid, int col, int row)
{
    grid->SetCellObject(col, row, nullptr);
    grid->SetCells(col, row, QString());
}

// Deliberately: a grade that may not stay as it is shows what is stored
// under its own key again; a grade never stored leaves its cell, which is
// never bound to another grade.
void restoreStored(TMatrix* grid, int col, int row, int NID)
{
    // A NID of 0 or less means the grade was never stored, so nothing is loaded.
    std::unique_ptr<TNote> stored = NID > 0 ? dmNoten->LoadNoteByNID(NID) : nullptr;
    if (!stored) {
        removeNote(grid, col, row);
        return;
    }
    stored->SetGrid(grid);
    stored->SetCol(col);
    stored->SetRow(row);
    dmNoten->SetNotengruppeNamen(*stored);
    TNote* shown = stored.get();
    grid->SetCellObject(col, row, stored.release());
    shown->UpdateCell();
}

// A grade another user changed or deleted meanwhile: the cell shows what is
// stored now. Answers whether that was the failure.
bool showStoredIfChanged(TMatrix* grid, int col, int row, const TNote& note)
{
    // Only the row-changed failure restores the cell; any other failure leaves the caller to
    // redraw.
    if (note.Fehler() != ERowChanged::Text())
        return false;
    restoreStored(grid, col, row, note.NID);
    return true;
}

}  // namespace

void TFraNoten::nGridEditText(QObject* Sender, int ACol, int ARow, const QString& Value)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    // Fixed columns (numbers, names, averages) are never typed into.
    if (!grid || ACol < grid->FixedCols())
        return;
    // Deliberately: while the teacher types, the cell only shows the text;
    // the grade is parsed, stored and reported once, when the edit ends.
    if (grid->EditorMode())
        return;
    const QString text = Value.trimmed();
    TNote* note = noteAt(grid, ACol, ARow);
    // Deliberately: a grade typed over one shown as deleted is a new grade;
    // the deleted row stays deleted until the user restores it in its dialog.
    if (note && note->IsDeleted() && !text.isEmpty())
        note = nullptr;
    TNotenMatrix* block = grid == sgNoten ? nullptr : blockOf(grid);
    // The student's row in sgNoten gives the SID for a new grade; the row one less is the index
    // RecalcRow takes.
    const int studentRow = noteRowOf(grid, sgNoten, ARow);
    const int recalcRow = studentRow - 1;
    if (!note) {
        if (text.isEmpty())
            return;
        // In a column grid, only a column that carries an object can take a new grade: a test's
        // column hands over to the correction aid, and a column without an object drops the text.
        if (block && isHeaderGrid(grid)) {
            TObject* column = block->GetColumnObject(ACol);
            // Deliberately: a grade typed into a test's column belongs to
            // that test; it is entered in the correction aid like every
            // other grade of the test, never as a grade tied to nothing.
            if (auto* test = dynamic_cast<TNotengruppe*>(column)) {
                grid->SetCells(ACol, ARow, QString());
                FraKorrektur->GotoKorrektur(test->NGID);
                return;
            }
            if (!column) {
                grid->SetCells(ACol, ARow, QString());
                return;
            }
        }
        // A new grade gets the student's SID from column 0 of sgNoten, the default date, and the
        // current year and subject. In sgNoten it is a total grade whose part follows from the
        // column: with 6 fixed columns, column 7 gives part 2. In a block, the part follows from
        // the date and the assigned type from the column's class info, or 0.
        auto created = TNote::CreateNew(sgNoten->IntObject(0, studentRow), GetVorgabeDatum(), dmMain->GetAktJahrID(),
                                        dmMain->GetAktFachID());
        note = created.get();
        note->SetModified(true);
        note->SetGrid(grid);
        note->SetCol(ACol);
        note->SetRow(ARow);
        TNotengruppe& g = note->GetNotengruppe();
        if (grid == sgNoten) {
            note->SetIsGesamtnote(true);
            g.JSubID = ACol - grid->FixedCols() + 1;
        } else {
            g.JSubID = dmSchule->GetHJForDate(g.Datum);
            g.TypID = block->GetTypID();
            const auto* info = isHeaderGrid(grid) ? dynamic_cast<TKlassInfo*>(block->GetColumnObject(ACol)) : nullptr;
            g.STypID = info ? info->KIID : 0;
        }
        dmNoten->SetNotengruppeNamen(*note);
        // The new grade is placed before it is stored, so the failure paths below can redraw or
        // remove it in its cell.
        grid->SetCellObject(ACol, ARow, created.release());
    } else if (text == note->GetText() && !note->HasFehler()) {
        // Escape, or the same grade again: nothing to store.
        note->UpdateCell();
        return;
    }

    // Empty text deletes the grade. When deleted grades are shown, it stays in its cell marked as
    // deleted; otherwise it leaves the cell. When the save fails, the error is shown and the cell
    // shows what is stored now.
    if (text.isEmpty()) {
        note->SetDeleted(true);
        const bool saved = dmNoten->SaveNote(*note);
        if (!saved)
            MessageDlg(note->Fehler(), mtError, {mbOK});
        if (saved && cbShowDeleted && cbShowDeleted->isChecked())
            note->UpdateCell();
        else if (saved)
            removeNote(grid, ACol, ARow);
        else if (!showStoredIfChanged(grid, ACol, ARow, *note))
            note->UpdateCell();
        RecalcRow(recalcRow);
        RecalcColumns();
        return;
    }
    // A grade whose group reports IsNeu is not stored here: the cell is redrawn and the correction
    // aid opens that group.
    if (note->GetNotengruppe().IsNeu()) {
        note->UpdateCell();
        FraKorrektur->GotoKorrektur(note->GetNotengruppe().NGID);
        return;
    }
    note->SetModified(true);
    const bool parsed = note->SetText(text);
    // A parsed grade within range is stored; when it fails because of another user's change, the
    // cell shows the stored grade instead.
    if (parsed && IsNoteInRange(*note)) {
        if (!dmNoten->SaveNote(*note))
            MessageDlg(note->Fehler(), mtError, {mbOK});
        if (!showStoredIfChanged(grid, ACol, ARow, *note))
            note->UpdateCell();
        RecalcRow(recalcRow);
        RecalcColumns();
        return;
    }
    // Deliberately: a text that is no grade is reported once, like a grade
    // out of range, and the cell shows the stored grade again.
    MessageDlg(parsed ? QStringLiteral("Notenwert/Punktezahl ungültig.") : note->Fehler(), mtError, {mbOK});
    // A grade never stored leaves its cell here.
    restoreStored(grid, ACol, ARow, note->NID);
    RecalcRow(recalcRow);
    RecalcColumns();
}

// ---------------------------------------------------------------- mouse and selection

void TFraNoten::SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    if (!grid)
        return;
    // Every cell may be selected. A cell holding a grade whose group reports IsNeu becomes
    // read-only, and so does every cell of a locked grid.
    CanSelect = true;
    const TNote* note = noteAt(grid, ACol, ARow);
    const bool test = note && const_cast<TNote*>(note)->GetNotengruppe().IsNeu();
    grid->SetReadOnly(test || grid->Locked());
    // The other grids follow the row first, then the current student becomes the row's student
    // when that differs. Rows outside the students give SID 0 and change nothing.
    SyncGridSelection(grid, ARow);
    const int row = noteRowOf(grid, sgNoten, ARow);
    const int sid = row >= 1 && row <= SchuelerCount ? sgNoten->IntObject(0, row) : 0;
    if (sid > 0 && sid != dmMain->GetAktSchuelerID())
        dmMain->SetAktSchueler(sid);
}

void TFraNoten::SyncGridSelection(TMatrix* sender, int row)
{
    // Rows are matched by their distance from the last row, since the grids differ by their header
    // row. With 30 students, sgNoten has 31 rows and a block matrix 30, so row 5 of sgNoten is 25
    // from the end and matches row 4.
    const int fromEnd = sender->RowCount() - 1 - row;
    auto sync = [fromEnd, sender](TMatrix* grid) {
        if (grid == sender)
            return;
        const int r = grid->RowCount() - 1 - fromEnd;
        if (r < grid->FixedRows() || r >= grid->RowCount() || r == grid->Row())
            return;
        // The target's select handler is detached while its row moves, so the move does not start
        // another synchronisation, and then put back.
        const auto handler = std::move(grid->OnSelectCell);
        grid->OnSelectCell = nullptr;
        grid->SetRow(r);
        grid->OnSelectCell = handler;
    };
    sync(sgNoten);
    for (size_t i = 1; i < NotenMatrizen.size(); ++i) {
        sync(NotenMatrizen[i]->Matrix);
        sync(NotenMatrizen[i]->Spalten);
    }
}

void TFraNoten::NotenMouseDown(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    if (!grid)
        return;
    int col = -1;
    int row = -1;
    grid->MouseToCell(X, Y, col, row);
    // A right click moves the selection to the clicked cell, within the non-fixed area, so the
    // context menu acts on that cell.
    if (Button == Qt::RightButton) {
        if (row >= grid->FixedRows() && row < grid->RowCount())
            grid->SetRow(row);
        if (col >= grid->FixedCols() && col < grid->ColCount())
            grid->SetCol(col);
        return;
    }
    // Only a double click in a column grid counts. On its title row it edits the column's info; on
    // a student row it opens the grade as NotenDblClick does.
    if (!(Shift & ssDouble) || !isHeaderGrid(grid) || col < 0)
        return;
    grid->SetCol(col);
    if (row == 0) {
        if (TNotenMatrix* block = blockOf(grid))
            block->acEditInfo->Execute();
    } else {
        NotenDblClick(grid);
    }
}

void TFraNoten::topLeftChanged(QObject* Sender)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    if (!grid)
        return;
    // t becomes the top row of the block matrices. Grids tagged -1 and sgNoten sit one row lower,
    // so 1 is taken off. For example, a top row of 5 in sgNoten gives 4 for the matrices and 5 for
    // the column grids.
    int t = grid->TopRow();
    if (Tag(grid) == -1)
        t -= 1;
    if (grid != sgNoten) {
        if (sgNoten->TopRow() != t + 1 && t + 1 < sgNoten->RowCount())
            sgNoten->SetTopRow(t + 1);
    } else {
        t -= 1;
    }
    for (size_t i = 1; i < NotenMatrizen.size(); ++i) {
        TNotenMatrix* block = NotenMatrizen[i];
        if (block->Matrix != grid && block->Matrix->TopRow() != t && t < block->Matrix->RowCount())
            block->Matrix->SetTopRow(std::max(0, t));
        if (block->Spalten != grid && block->Spalten->TopRow() != t + 1 && t + 1 < block->Spalten->RowCount())
            block->Spalten->SetTopRow(std::max(1, t + 1));
    }
    // The scroll bar follows sgNoten's top student without its signal, so sbSchuelerChange does
    // not run.
    if (sbSchueler && sbSchueler->value() != sgNoten->TopRow() - 1) {
        const QSignalBlocker quiet(sbSchueler);
        sbSchueler->setValue(sgNoten->TopRow() - 1);
    }
}

void TFraNoten::sbSchuelerChange()
{
    // The value is the student's index counted from 0, so the row is one more. Indexes past the
    // last student are ignored.
    const int p = sbSchueler->value();
    if (p + 1 >= sgNoten->RowCount())
        return;
    EndNotenEdit();
    sgNoten->SetRow(p + 1);
    // The top row is limited so the last page stays full. With 31 rows and 10 visible, the top row
    // is at most 21.
    sgNoten->SetTopRow(std::min(p + 1, std::max(1, sgNoten->RowCount() - sgNoten->VisibleRowCount())));
}

void TFraNoten::sgNotenDblClick()
{
    // Recalculates the averages of the selected student's row.
    if (sgNoten->Row() >= 1)
        RecalcRow(sgNoten->Row() - 1);
}

void TFraNoten::NotenDblClick(QObject* Sender)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    TNotenMatrix* block = blockOf(grid);
    // Only grids inside a block, and only while they are not locked, open the grade dialog.
    if (!grid || !block || grid->Locked())
        return;
    const int col = grid->Col();
    const int row = grid->Row();
    if (isHeaderGrid(grid) && row < 1)
        return;
    TNote* note = col >= grid->FixedCols() ? noteAt(grid, col, row) : nullptr;
    bool created = false;
    const int studentRow = noteRowOf(grid, sgNoten, row);
    // An empty cell of a column grid opens the correction aid only when a test owns the column;
    // other empty column cells get no dialog. In a block matrix, an empty non-fixed cell gets a
    // new free grade whose part follows from its date.
    if (!note) {
        if (isHeaderGrid(grid)) {
            if (auto* test = dynamic_cast<TNotengruppe*>(block->GetColumnObject(col)))
                FraKorrektur->GotoKorrektur(test->NGID);
            return;
        }
        if (col < grid->FixedCols())
            return;
        auto fresh = TNote::CreateNew(sgNoten->IntObject(0, studentRow), GetVorgabeDatum(), dmMain->GetAktJahrID(),
                                      dmMain->GetAktFachID());
        note = fresh.get();
        note->SetGrid(grid);
        note->SetCol(col);
        note->SetRow(row);
        TNotengruppe& g = note->GetNotengruppe();
        g.TypID = block->GetTypID();
        g.JSubID = dmSchule->GetHJForDate(g.Datum);
        g.STypID = 0;
        dmNoten->SetNotengruppeNamen(*note);
        grid->SetCellObject(col, row, fresh.release());
        created = true;
    }
    if (note->GetNotengruppe().IsNeu()) {
        FraKorrektur->GotoKorrektur(note->GetNotengruppe().NGID);
        return;
    }
    // Cells without a student, such as the notice row with SID 0, open no dialog.
    if (note->SID <= 0)
        return;
    // When the dialog is cancelled, a grade created for it leaves its cell again.
    if (!EditNote(*note, FrmMain)) {
        if (created)
            removeNote(grid, col, row);
        return;
    }
    if (!IsNoteInRange(*note)) {
        MessageDlg("Notenwert/Punktezahl ungültig.", mtError, {mbOK});
        restoreStored(grid, col, row, note->NID);
    } else {
        if (!dmNoten->SaveNote(*note))
            MessageDlg(note->Fehler(), mtError, {mbOK});
        // Unlike typing, a grade deleted in the dialog leaves its cell even when deleted grades
        // are shown.
        if (note->IsDeleted() && !note->HasFehler())
            removeNote(grid, col, row);
        else if (!showStoredIfChanged(grid, col, row, *note))
            note->UpdateCell();
    }
    RecalcRow(studentRow - 1);
    RecalcColumns();
}

// ---------------------------------------------------------------- drawing

void TFraNoten::DrawCell(QObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    if (!grid)
        return;
    TCanvas* canvas = grid->Canvas();
    // Header titles of sgNoten are bold. The overall average is red, and the part averages and
    // total grades are coloured by their part. With N = 2 and 6 fixed columns, columns 4 and 6
    // take part 1's colour and 5 and 7 part 2's.
    if (grid == sgNoten && ARow == 0) {
        TColor color = clBlack;
        if (ACol == 3)
            color = clRed;
        else if (ACol >= 4 && ACol < grid->FixedCols())
            color = GetTypColor(ACol - 3);
        else if (ACol >= grid->FixedCols())
            color = GetTypColor(ACol - grid->FixedCols() + 1);
        canvas->Font.SetStyle(fsBold);
        canvas->Font.SetColor(color);
        canvas->Brush.SetColor(grid->FixedColor());
        canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, grid->Cells(ACol, ARow));
        return;
    }
    // Cells holding a grade are drawn as grades. Other body cells are drawn as averages, except
    // sgNoten's number, catalog and name columns, which keep the default drawing.
    if (ACol >= grid->FixedCols() && ARow >= grid->FixedRows()) {
        if (TNote* note = noteAt(grid, ACol, ARow)) {
            DrawNoteCell(grid, note, ACol, ARow, Rect);
            return;
        }
    }
    if (ARow >= grid->FixedRows() && (grid != sgNoten || ACol >= 3))
        DrawSchnittCell(grid, ACol, ARow, Rect);
}

void TFraNoten::DrawNoteCell(TStringGrid* grid, TNote* note, int ACol, int ARow, const TRect& Rect)
{
    TCanvas* canvas = grid->Canvas();
    // The background follows the grade's year part.
    canvas->Brush.SetColor(GetTypColorLight(note->GetNotengruppe().JSubID));
    canvas->Font.SetColor(clBlack);
    QString text = grid->Cells(ACol, ARow);
    // Failed and deleted grades are red. A grade of weight 2 or more is bold, with the limit set
    // just under 2 to allow for rounding.
    if (note->HasFehler() || note->IsDeleted()) {
        canvas->Font.SetColor(clRed);
        // A deleted grade shown on request shows the value it had.
        if (note->IsDeleted() && !note->IsEmpty())
            text = FloatToStrX(note->Wert());
    } else if (note->GetNotengruppe().Gewicht > 1.9999) {
        canvas->Font.SetStyle(fsBold);
    }
    canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, text);
}

void TFraNoten::DrawSchnittCell(TStringGrid* grid, int ACol, int ARow, const TRect& Rect)
{
    TCanvas* canvas = grid->Canvas();
    canvas->Font.SetColor(clBlack);
    const QString text = grid->Cells(ACol, ARow);
    double v = 0;
    // Only averages in fixed columns, and only outside the upper school, are checked against the
    // warning limit. SkalaInvers turns the test around: with a limit of 4.5, 4.6 is red on the
    // normal scale, while on the inverse scale values of 4.5 and less are.
    if (!dmMain->IsReformiert() && ACol < grid->FixedCols() && TryStrToFloat(text, v) &&
        (SkalaInvers ? v <= WarnLimit : v >= WarnLimit))
        canvas->Font.SetColor(clRed);
    const bool fixed = ACol < grid->FixedCols();
    canvas->Brush.SetColor(fixed ? grid->FixedColor() : grid->Color());
    canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, text);
}

void TFraNoten::DrawSpaltenCell(QObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)
{
    auto* grid = qobject_cast<TMatrix*>(Sender);
    TNotenMatrix* block = blockOf(grid);
    if (!grid || !block)
        return;
    // Student rows of a column grid are drawn like any other grade cell.
    if (ARow > 0) {
        DrawCell(Sender, ACol, ARow, Rect, State);
        return;
    }
    TCanvas* canvas = grid->Canvas();
    canvas->Brush.SetColor(block->GetColor());
    canvas->FillRect(Rect);
    canvas->Font.SetName(VerticalFont.family());
    canvas->Font.SetSize(VerticalFont.pointSize() > 0 ? VerticalFont.pointSize() : 8);
    canvas->Font.SetStyle(fsBold);
    canvas->Font.SetColor(block->IsNotengruppeColumn(ACol) ? clNavy : clBlack);
    // The title is drawn rotated, with a transparent brush over the block's colour. The
    // orientation and brush style are set back afterwards for the next cell.
    canvas->Font.SetOrientation(-900);
    canvas->Brush.SetStyle(bsClear);
    const QString text = block->GetColumnBezeichnung(ACol);
    // The title's height ("Gg" when there is no title) places the x position: a 24-pixel cell with
    // a 12-pixel height puts the text at Left + 18.
    const int h = canvas->TextHeight(text.isEmpty() ? QStringLiteral("Gg") : text);
    const int x = Rect.Left + (Rect.Width() + h) / 2;
    canvas->TextOut(x, Rect.Top + 2, text);
    canvas->Font.SetOrientation(0);
    canvas->Brush.SetStyle(bsSolid);
}

// ---------------------------------------------------------------- hints

QString TFraNoten::NotenGridHint(TStringGrid* grid, int col, int row)
{
    // N is at least 1 here, because SetupNotenGrid never builds fewer than 5 fixed columns.
    const int N = sgNoten->FixedCols() - 4;
    if (grid == sgNStat) {
        if (col == 1)
            return "Schnitt gesamt (Anz=" + IntToStr(int(CntHJ.size() > 0 ? CntHJ[0] : 0)) + ")";
        if (col >= 2) {
            // Column i of the statistics grid counts CntHJ[i - 1]. The part number repeats over
            // the averages and the total grades: with N = 2, columns 2 and 4 name part 1, columns
            // 3 and 5 part 2.
            const int i = col - 1;
            const int count = i < int(CntHJ.size()) ? int(CntHJ[i]) : 0;
            return "Schnitt " + IntToStr((col - 2) % N + 1) + ". Halbjahr (Anz=" + IntToStr(count) + ")";
        }
        return QString();
    }
    auto* matrix = qobject_cast<TMatrix*>(grid);
    if (!matrix)
        return QString();
    // A grade's own hint comes first, in any grid.
    if (TNote* note = noteAt(matrix, col, row))
        return note->GetHint();
    const int tag = Tag(grid);
    // Grids tagged -1 hint only on the title row, and only for columns that carry an object.
    if (tag == -1) {
        if (row == 0)
            if (TNotenMatrix* block = blockOf(grid))
                return block->GetColumnObject(col) ? block->GetColumnHint(col) : QString();
        return QString();
    }
    // Tags 1 to 20 are block matrices; their fixed columns are the type's overall average at 0,
    // then one average per part.
    if (tag >= 1 && tag <= 20 && col < grid->FixedCols())
        return col == 0 ? QStringLiteral("Gesamtschnitt Typ") : "Schnitt " + IntToStr(col) + ". HJ";
    // Of sgNoten's fixed columns, 0 to 3 have names, and the later ones are the part averages.
    if (tag == 0 && grid == sgNoten && row >= 1 && col < grid->FixedCols()) {
        static const char* const names[] = {"Nummer", "Katalognummer", "Name", "Gesamtschnitt"};
        if (col <= 3)
            return QString::fromUtf8(names[col]);
        return "Schnitt " + IntToStr(col - 3) + ". HJ";
    }
    return QString();
}

void TFraNoten::DBGrid3DblClick()
{
    // Opens the key table only when it is not open already.
    if (!dmNoten->ADOKeys.Active())
        dmNoten->ADOKeys.Open();
}

// The key chosen on the settings page, in the key editor; stored on OK.
void TFraNoten::acEditKey2Execute()
{
    // The combo's object for its current entry is the key's ID; when no key loads for it, nothing
    // opens.
    const int id = ComboObject(FraParams->cbKeys, FraParams->cbKeys->currentIndex());
    std::unique_ptr<TKeyParam> key = dmNoten->LoadSchluessel(id);
    if (!key)
        return;
    TfrmSkala editor;
    editor.SetKey(key.get());
    if (editor.ShowModal() != mrOk)
        return;
    dmNoten->SaveSchluessel(*editor.GetKey());
    // The list shows the key under the name it has now.
    dmNoten->FillSchluessel(FraParams->cbKeys);
    // After the refill, the key is selected again by its ID rather than by its old position.
    FraParams->cbKeys->setCurrentIndex(ComboIndexOfObject(FraParams->cbKeys, id));
    FraParams->UpdateKeyButtons();
}
