// The correction aid of the main window: one test of the current class or
// group corrected task by task. A row per student holds the points or part
// grades of each task; the grade follows through the test's key, or is typed
// when the test has none. Statistics of the test sit below the grid.

#include "grades/uFraKorrektur.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "grades/USkala.h"
#include "grades/uDmNoten.h"
#include "grades/uFraNoten.h"
#include "grades/uFrmPunkte.h"
#include "grades/uNeueArbeit.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

// SetupMatrixGrid sets this count and numbers every column from kmAufgabe1 on as a task;
// LoadArbeitMatrix then replaces it with kmAufgabe1 plus the test's task count.
constexpr int kStartColCount = 16;  // the grid before any test is loaded
// Without this, a test with no stored tasks would open with no column to type points into. The
// grid still grows when a grade read from storage holds more part grades than this.
constexpr int kLeereAufgaben = 4;   // task columns of a test without tasks
// Used for the three fixed columns of sgXStat and as the width of the Summe and Schnitt columns of
// sgMatrix when they are shown. LayoutXStat's size formula relies on it.
constexpr int kStatWidth = 52;      // the columns "Abw.", "Teilg.", "Schnitt"
// Must match the three entries of the heads array in RecalcStatistik. The grade distribution
// starts at this column.
constexpr int kStatFixed = 3;
// With reformed grading the distribution has 16 columns headed 0 to 15, and a value indexes its
// bucket directly.
constexpr int kReformNoten = 16;  // points 0 to 15
// The most points a grade keeps: its points column holds 16 bits.
constexpr double kMaxPunkte = 32767;

// The currently open cell's text when its editing started: a commit that
// brings back the same text (Escape, or the same text typed again) changes
// nothing and stores nothing.
struct TEditStart {
    // -1 in col and row means no cell is open. sgMatrixSetEditText resets the record to {} after
    // each commit, so a later commit is never compared with a stale start.
    int col = -1;
    int row = -1;
    QString text;
};
// OnGetEditText of sgMatrix fills this record and sgMatrixSetEditText reads and clears it; they
// share it only through this file-level variable.
TEditStart editStart;

// Task cells take the decimal point as well as the comma.
bool readNumber(QString text, double& value)
{
    // The text is trimmed and every '.' becomes ',', so " 7.5 " and "7,5" are read alike.
    text = text.trimmed().replace(u'.', u',');
    return TryStrToFloat(text, value);
}

// Deliberately: a task's figure beyond what a grade's points can hold is
// out of range, typed or stored; it shows nothing and counts nowhere, so no
// sum, average or statistic is computed from it.
bool inRange(double punkte) { return punkte >= 0 && punkte <= kMaxPunkte; }
// The text must convert and the value must lie in 0..32767, so "-1" fails like "abc".
// ReadMatrixRow rejects such a cell, and RecalcStatistik skips it in the task means.
bool readPunkte(const QString& text, double& value) { return readNumber(text, value) && inRange(value); }

// Part grades are stored as 4-byte floats: shown with the digits a float
// holds, 7.1 stays "7,1".
QString teilText(float value) { return FloatToStr(QString::number(value, 'g', 7).toDouble()); }

// The statistics grids only show figures: their current cell is drawn like
// every other.
void showFiguresOnly(TStringGrid* grid)
{
    // Without scroll bars or focus, the grid only ever shows the figures it is given.
    grid->SetScrollBars(ssNone);
    grid->setFocusPolicy(Qt::NoFocus);
    // Cells that are not selected keep the default drawing. The selected one is painted again over
    // its highlight, with the grid's own background and the normal text colour.
    grid->OnDrawCell = [grid](QObject*, int col, int row, const TRect& rect, TGridDrawState state) {
        if (!(state & gdSelected))
            return;
        TCanvas* c = grid->Canvas();
        c->Brush.SetColor(grid->Color());
        c->Font.SetColor(clWindowText);
        c->TextRect(rect, rect.Left + 2, rect.Top + 2, grid->Cells(col, row));
    };
}

// Deliberately: a grade that got a value is no longer the open grade the
// correction aid created, also when the value is 0 points of a reformed
// class, which would otherwise be neither shown nor counted.
void markGiven(TNote& note)
{
    // An empty, deleted or erroneous grade keeps nfOffen.
    if (!note.IsEmpty() && !note.IsDeleted() && !note.HasFehler())
        note.Flags &= ~nfOffen;
}

// The menu item's check says whether its column is shown. The menu bar
// toggles the check itself when the item is chosen, so it is set again from
// the column whenever the column changes.
void showColumnChecks(const TFraKorrektur& main)
{
    // Hiding a column sets its width to -1, so any width above 1 counts as shown.
    main.acShowHideSumme->SetChecked(main.sgMatrix->ColWidths(TFraKorrektur::kmSumme) > 1);
    main.acShowHideSchnitt->SetChecked(main.sgMatrix->ColWidths(TFraKorrektur::kmSchnitt) > 1);
    main.acShowHideAnm->SetChecked(main.sgMatrix->ColWidths(TFraKorrektur::kmAnm) > 1);
}

}  // namespace

// The constructor registers each new page here; the destructor clears it only while it still
// points to that page.
TFraKorrektur* FraKorrektur = nullptr;

// ---------------------------------------------------------------- building

TFraKorrektur::TFraKorrektur(TTabSheet* page) : tsKorrektur(page)
{
    // The constructor registers itself, builds the top controls, sets today's date, mirrors the
    // popups into the menu bar, and then listens for the refresh message.
    FraKorrektur = this;
    buildTop();
    dtKorr->setDate(CurrentDate());
    buildMirroredMenu();
    // WMKorrekturRefresh reloads the test only while the correction page is the active one.
    FrmMain->OnMessage(WM_KORREKTURREFRESH, [this](TMessage& m) { WMKorrekturRefresh(m); });
}

TFraKorrektur::~TFraKorrektur()
{
    // Destroying an older instance after a newer one has registered leaves the newer one
    // registered.
    if (FraKorrektur == this)
        FraKorrektur = nullptr;
}

// The menu Korrektur offers the actions of the page's popups.
void TFraKorrektur::buildMirroredMenu()
{
    // The same QAction objects go into the menu bar. Enabling or checking an action therefore
    // shows in both places.
    QMenu* mnKorr = FrmMain->mnKorr;
    // Separators of the popups are skipped. One separator is added after a group when
    // separatorAfter is set, so the three groups stay apart.
    auto mirror = [mnKorr](QMenu* popup, bool separatorAfter) {
        for (QAction* item : popup->actions())
            if (!item->isSeparator())
                mnKorr->addAction(item);
        if (separatorAfter)
            mnKorr->addSeparator();
    };
    mirror(FrmMain->popMatrix, true);
    mirror(FrmMain->popArbeit, true);
    mirror(FrmMain->popKey, false);
    // The menu bar offers what the popups would offer now.
    QObject::connect(mnKorr, &QMenu::aboutToShow, this, [] {
        // The enabled and checked states are computed only in each popup's OnPopup handler.
        // Running those handlers here keeps the menu bar in step.
        for (TPopupMenu* popup : {FrmMain->popMatrix, FrmMain->popArbeit, FrmMain->popKey})
            if (popup->OnPopup)
                popup->OnPopup();
    });
}

// ---------------------------------------------------------------- the shell's calls

void TFraKorrektur::DatabaseReady() { SetupMatrixGrid(); }

// What is being typed in the correction grid is stored as when the cell is left.
void TFraKorrektur::BeforePageChange() { sgMatrix->SetEditorMode(false); }

// ReloadArbeiten clears the current test first, so the page opens with no test chosen and a fresh
// student list.
void TFraKorrektur::Show()
{
    // false is passed as the shell's student source setting for this page; its meaning is not
    // shown here.
    dmMain->SetSchuelerQuelle(false);
    ReloadArbeiten();
}

void TFraKorrektur::Refresh(bool)
{
    // Students are loaded first because LoadArbeitMatrix finds each grade's row by the SID stored
    // in the rows.
    LoadSchuelerList();
    dmNoten->LoadArbeiten(cbArbeit);
    LoadArbeitMatrix();
}

// SetupMatrixGrid rebuilds the fixed layout and reloads the chosen test, if there is one.
void TFraKorrektur::SelectionChanged() { SetupMatrixGrid(); }

void TFraKorrektur::JahrChanged() { SetupMatrixGrid(); }

QString TFraKorrektur::CaptionDetail() const { return NotenCaptionDetail(); }

// Finds the top panel and the remark field by object name. It adds the new-test button, the labels
// and two info labels to the panel's two rows, builds the statistics panel, and wires the actions,
// popups and grid events.
void TFraKorrektur::BuildKorrektur()
{
    panKorrTop = tsKorrektur->findChild<TPanel*>("panKorrTop");
    edAnmerkung = tsKorrektur->findChild<QLineEdit*>("edAnmerkung");
    edAnmerkung->setToolTip("Anmerkung zur Arbeit");
    dtKorr->setToolTip("Datum der Arbeit");
    auto* first = static_cast<QHBoxLayout*>(panKorrTop->layout()->itemAt(0)->layout());
    btnNeu = new TButton(panKorrTop, "btnNeu", "Neu...");
    btnNeu->setToolTip("Neue Arbeit");
    // The button is inserted before the last item of the first row.
    first->insertWidget(first->count() - 1, btnNeu);
    auto* second = static_cast<QHBoxLayout*>(panKorrTop->layout()->itemAt(1)->layout());
    second->insertWidget(0, new QLabel("Datum:", panKorrTop));
    second->insertWidget(2, new QLabel("Anmerkung:", panKorrTop));
    lbDebug = new QLabel(panKorrTop);
    lbDebug->setObjectName("lbDebug");
    lbDebug2 = new QLabel(panKorrTop);
    lbDebug2->setObjectName("lbDebug2");
    second->addWidget(lbDebug);
    second->addWidget(lbDebug2);

    panXStat = new TPanel(tsKorrektur, "panXStat");
    panXStat->SetBevelOuter(bvNone);
    auto* stat = new QHBoxLayout(panXStat);
    stat->setContentsMargins(0, 2, 0, 2);
    sgXStat = new TStringGrid(panXStat, "sgXStat");
    sgXStat->SetDefaultColWidth(kStatWidth);
    showFiguresOnly(sgXStat);
    sgXStat->SetFixedCols(0);
    sgXStat->SetRowCount(2);
    sgXTeil = new TStringGrid(panXStat, "sgXTeil");
    showFiguresOnly(sgXTeil);
    sgXTeil->SetFixedCols(0);
    sgXTeil->SetRowCount(2);
    sgXTeil->setToolTip("Mittelwert je Aufgabe");
    stat->addWidget(sgXStat);
    stat->addWidget(sgXTeil);
    stat->addStretch();
    // The statistics panel goes at the end of the page's vertical layout, below the grid.
    static_cast<QVBoxLayout*>(tsKorrektur->layout())->addWidget(panXStat);

    // Each action belongs to FrmMain, lies in the category "Korrektur" and is added to its popup.
    // The member passed by reference receives the pointer.
    auto action = [this](TAction*& a, const char* name, const char* caption, TPopupMenu* popup,
                         std::function<void()> run) {
        a = new TAction(FrmMain, name, QString::fromUtf8(caption), "Korrektur");
        a->OnExecute = std::move(run);
        popup->addAction(a);
    };
    action(acAddCol, "acAddCol", "Spalte hinzu", FrmMain->popMatrix, [this] { acAddColExecute(); });
    action(acDelCol, "acDelCol", "Spalte weg", FrmMain->popMatrix, [this] { acDelColExecute(); });
    action(acPunkte, "acPunkte", "Punkte bearbeiten...", FrmMain->popMatrix, [this] { acPunkteExecute(); });
    action(acDelXNote, "acDelXNote", "Note löschen", FrmMain->popMatrix, [this] { acDelXNoteExecute(); });
    action(acShowHideSumme, "acShowHideSumme", "Summenspalte", FrmMain->popMatrix,
           [this] { acShowHideExecute(kmSumme); });
    action(acShowHideSchnitt, "acShowHideSchnitt", "Schnittspalte", FrmMain->popMatrix,
           [this] { acShowHideExecute(kmSchnitt); });
    action(acShowHideAnm, "acShowHideAnm", "Anmerkungen", FrmMain->popMatrix, [this] { acShowHideExecute(kmAnm); });
    action(acPrevKorr, "acPrevKorr", "Vorschau...", FrmMain->popMatrix, [] { FrmMain->PrintKorrekturhilfe(true); });
    action(acPrintKorr, "acPrintKorr", "Drucken", FrmMain->popMatrix, [] { FrmMain->PrintKorrekturhilfe(false); });
    // These three actions are checkable; showColumnChecks sets their checks from the column
    // widths.
    for (TAction* a : {acShowHideSumme, acShowHideSchnitt, acShowHideAnm})
        a->setCheckable(true);
    action(acNeueArbeit, "acNeueArbeit", "Neue Arbeit...", FrmMain->popArbeit, [this] { acNeueArbeitExecute(); });
    action(acEditArbeit, "acEditArbeit", "Arbeit editieren...", FrmMain->popArbeit, [this] { acEditArbeitExecute(); });
    action(acDelArbeit, "acDelArbeit", "Arbeit löschen", FrmMain->popArbeit, [this] { acDelArbeitExecute(); });
    action(acAdjustArbeit, "acAdjustArbeit", "Arbeit anpassen", FrmMain->popArbeit,
           [this] { acAdjustArbeitExecute(); });
    action(acUpdateNG, "acUpdateNG", "Notengruppe aktualisieren", FrmMain->popArbeit, [this] { acUpdateNGExecute(); });
    action(acChangeKey, "acChangeKey", "Schlüssel ändern", FrmMain->popKey, [this] { acChangeKeyExecute(); });
    action(acEditThisKey, "acEditThisKey", "Schlüssel dieser Arbeit bearbeiten...", FrmMain->popKey,
           [this] { EditAktKey(false); });
    action(acEditKey, "acEditKey", "Schlüssel bearbeiten...", FrmMain->popKey, [this] { EditAktKey(true); });
    action(acNewKey, "acNewKey", "Neuer Schlüssel...", FrmMain->popKey, [this] { acNewKeyExecute(); });
    action(acBasisKey, "acBasisKey", "Basisschlüssel verwenden", FrmMain->popKey, [this] { acBasisKeyExecute(); });
    action(acNoKey, "acNoKey", "Kein Schlüssel", FrmMain->popKey, [this] { acNoKeyExecute(); });
    // Each popup is attached to its control; its OnPopup handler sets the enabled states just
    // before it opens.
    FrmMain->popMatrix->AttachTo(sgMatrix);
    FrmMain->popArbeit->AttachTo(cbArbeit);
    FrmMain->popKey->AttachTo(cbSchluessel);
    FrmMain->popMatrix->OnPopup = [this] { popMatrixPopup(); };
    FrmMain->popArbeit->OnPopup = [this] { popArbeitPopup(); };
    FrmMain->popKey->OnPopup = [this] { popKeyPopup(); };

    // The button runs the same action as the popup item. Its enabled state is set separately by
    // EnableKorrektur.
    btnNeu->OnClick = [this] { acNeueArbeit->Execute(); };
    ConnectGuarded(cbArbeit, &QComboBox::activated, this, [this] { cbArbeitChange(); });
    ConnectGuarded(cbSchluessel, &QComboBox::activated, this, [this] { acChangeKeyExecute(); });
    // LoadArbeitMatrix also changes the date while it shows a test. The KorrLoading check stops
    // that change from being saved back.
    ConnectGuarded(dtKorr, &QDateEdit::dateChanged, this, [this] {
        if (!KorrLoading)
            acUpdateNGExecute();
    });
    // Finishing an edit of the remark saves it through acUpdateNGExecute, which stores only if
    // date or remark really differ.
    ConnectGuarded(edAnmerkung, &QLineEdit::editingFinished, this, [this] {
        if (!KorrLoading)
            acUpdateNGExecute();
    });

    // goEditing allows typing in cells, and goTabs lets Tab move to the next cell instead of
    // leaving the grid.
    sgMatrix->SetOptions(sgMatrix->Options() | goEditing | goTabs);
    // Records the cell and the text it had when its editor opened, for the comparison in
    // sgMatrixSetEditText.
    sgMatrix->OnGetEditText = [this](QObject*, int col, int row, QString& value) { editStart = {col, row, value}; };
    sgMatrix->OnSetEditText = [this](QObject*, int col, int row, const QString& value) {
        sgMatrixSetEditText(col, row, value);
    };
    sgMatrix->OnSelectCell = [this](QObject*, int, int row, bool&) {
        // The student id sits as an integer object in the kmNr column. Rows without a student hold
        // 0 and change nothing.
        const int sid = sgMatrix->IntObject(kmNr, row);
        if (sid > 0 && dmMain)
            dmMain->SetAktSchueler(sid);
    };
    // The cursor position is mapped into the viewport to find the cell. Only a double click on the
    // header row of a task column opens the points dialog.
    sgMatrix->OnDblClick = [this](QObject*) {
        const QPoint p = sgMatrix->viewport()->mapFromGlobal(QCursor::pos());
        int col = -1, row = -1;
        sgMatrix->MouseToCell(p.x(), p.y(), col, row);
        if (row == 0 && col >= kmAufgabe1)
            acPunkte->Execute();
    };
    // Row 0 of a task column shows the task's maximum points under its number.
    sgMatrix->OnDrawCell = [this](QObject*, int col, int row, const TRect& rect, TGridDrawState) {
        if (row != 0 || col < kmAufgabe1)
            return;
        const auto arbeit = GetAktNotengruppe();
        // The task number is col - kmAnm, the same numbering as the header text.
        const int punkte = arbeit ? arbeit->GetAufgabenPunkte(col - kmAnm) : -1;
        // A negative figure means no maximum is set for that task, or no test is shown; the header
        // then shows only the task number.
        if (punkte < 0)
            return;
        TCanvas* c = sgMatrix->Canvas();
        // The maximum is drawn one text line below the top, under the number already in the cell.
        // This is why SetupMatrixGrid makes the header row twice as high.
        const int line = c->TextHeight("0");
        c->TextRect(TRect(rect.Left, rect.Top + 2 + line, rect.Right, rect.Bottom), rect.Left + 2, rect.Top + 2 + line,
                    IntToStr(punkte));
    };
}

// ---------------------------------------------------------------- the page

void TFraKorrektur::GotoKorrektur(int NGID)
{
    // The page switch runs first, so the page's own change handling happens before a test is
    // chosen.
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgKorrektur);
    FrmMain->pcMainChange();
    if (!DBReady)
        return;
    ReloadArbeiten();
    // An NGID below 1 picks the first test in the list, if the list has any.
    if (NGID < 1) {
        if (cbArbeit->count() > 0)
            SetAktNGID(cbArbeit->itemData(0).toInt());
    } else {
        SetAktNGID(NGID);
    }
    // The row of the current student is selected, when that student has a row.
    const int sid = dmMain->GetAktSchuelerID();
    if (sid >= 1)
        sgMatrix->SelectRowOf(sid);
}

void TFraKorrektur::ReloadArbeiten()
{
    // Clearing the current test first empties the grid and disables editing before the lists are
    // refilled.
    SetAktNGID(-1);
    dmNoten->LoadArbeiten(cbArbeit);
    dmNoten->FillSchluessel(cbSchluessel);
    LoadSchuelerList();
}

void TFraKorrektur::WMKorrekturRefresh(TMessage&)
{
    // The message can arrive while another page is shown; the reload then waits until the page is
    // shown again.
    if (FrmMain->pcMain->ActivePageIndex() == TFrmMain::pgKorrektur)
        LoadArbeitMatrix();
}

int TFraKorrektur::GetAktNGID()
{
    const auto arbeit = GetAktNotengruppe();
    // -1 when no test object is current.
    return arbeit ? arbeit->NGID : -1;
}

std::shared_ptr<TNotengruppe> TFraKorrektur::GetAktNotengruppe()
{
    return TdmNoten::GetArbeit(cbArbeit, cbArbeit->currentIndex());
}

void TFraKorrektur::SetAktNGID(int NGID)
{
    // An NGID below 1 clears the selection. findData gives -1 for an id not in the list, which
    // also leaves no test chosen. The grid is loaded in either case.
    cbArbeit->setCurrentIndex(NGID < 1 ? -1 : cbArbeit->findData(NGID));
    LoadArbeitMatrix();
}

void TFraKorrektur::cbArbeitChange() { LoadArbeitMatrix(); }

// The fixed layout of the grid. A test shown is loaded again into it, so a
// change of class, year or sort never leaves the grid with another test's
// rows.
void TFraKorrektur::SetupMatrixGrid()
{
    // Any open editor is closed before the layout changes, so typed text is committed to the row
    // it belongs to.
    sgMatrix->SetEditorMode(false);
    sgMatrix->SetDefaultColWidth(NumColWidth);
    sgMatrix->SetColCount(kStartColCount);
    // Columns left of kmNote are fixed. SetAktKey later moves the fixed edge to kmAnm when a key
    // computes the grade.
    sgMatrix->SetFixedCols(kmNote);
    if (sgMatrix->RowCount() < 2)
        sgMatrix->SetRowCount(2);
    sgMatrix->SetFixedRows(1);
    // The header row is double height, to hold the task number and the task's maximum points below
    // it.
    sgMatrix->SetRowHeights(0, 2 * sgMatrix->DefaultRowHeight());
    // The number columns are as wide as "00" plus 6 pixels of padding.
    const int nr = sgMatrix->Canvas()->TextWidth("00") + 6;
    sgMatrix->SetColWidths(kmNr, nr);
    // A width of -1 hides the column; ShowKatNr and ShowSGAnm decide for the catalogue number and
    // the remark.
    sgMatrix->SetColWidths(kmKatNr, ShowKatNr ? nr : -1);
    sgMatrix->SetColWidths(kmName, 5 * NumColWidth);
    sgMatrix->SetColWidths(kmSumme, 2 * NumColWidth);
    sgMatrix->SetColWidths(kmSchnitt, 2 * NumColWidth);
    sgMatrix->SetColWidths(kmNote, sgMatrix->Canvas()->TextWidth("Note") + 6);
    sgMatrix->SetColWidths(kmAnm, ShowSGAnm ? 5 * NumColWidth : -1);
    const char* heads[] = {"Nr.", "#", "Name", "Summe", "Schnitt", "Note", "Anmerkung"};
    for (int c = kmNr; c < kmAufgabe1; ++c)
        sgMatrix->SetCells(c, 0, heads[c]);
    // Every start column from kmAufgabe1 on is numbered 1, 2, ...
    for (int c = kmAufgabe1; c < sgMatrix->ColCount(); ++c)
        sgMatrix->SetCells(c, 0, IntToStr(c - kmAnm));
    showColumnChecks(*this);
    if (GetAktNGID() > 0)
        LoadArbeitMatrix();
    else
        EnableKorrektur(false);
}

// on: a test is shown; it takes changes only with the write right.
void TFraKorrektur::EnableKorrektur(bool on)
{
    // The write right alone decides about btnNeu, because a new test needs no current one.
    // Everything else also needs a shown test.
    const bool mayWrite = dmMain && dmMain->CanWrite();
    const bool write = on && mayWrite;
    cbSchluessel->setEnabled(write);
    edAnmerkung->setEnabled(write);
    dtKorr->setEnabled(write);
    btnNeu->setEnabled(mayWrite);
    // Without the right to write, the grid is locked, read-only and greyed.
    sgMatrix->SetLocked(!write);
    sgMatrix->SetReadOnly(!write);
    sgMatrix->SetColor(write ? clWindow : clBtnFace);
    if (!on)
        edAnmerkung->clear();
}

// The grade page's rights on the current class and subject decide here too.
bool TFraKorrektur::CanWriteArbeit() { return GetAktNGID() > 0 && dmMain && dmMain->CanWrite(); }

// One row per student of the class or group who is not signed off.
void TFraKorrektur::LoadSchuelerList()
{
    // Without a database connection the grid keeps its current rows.
    if (!dmMain || !dmMain->ADOConn.Connected())
        return;
    sgMatrix->SetEditorMode(false);
    // The previous rows' student ids and objects go before the new list is written.
    sgMatrix->ClearObjects();
    TADOQuery& q = dmNoten->OpenKorrekturSchueler(dmMain->GetAktKlGrID());
    const int count = q.RecordCount();
    // At least one data row remains, so the single fixed header row stays valid. For example, 0
    // students give 2 rows with row 1 blank.
    sgMatrix->SetRowCount(std::max(count, 1) + 1);
    int row = 1;
    for (q.First(); !q.Eof(); q.Next(), ++row) {
        // The SID is kept as the row's integer object, which grade loading, cell selection and the
        // edit handler use to find the student.
        sgMatrix->SetIntObject(kmNr, row, q.FieldByName("SID")->AsInteger());
        sgMatrix->SetCells(kmNr, row, IntToStr(row));
        sgMatrix->SetCells(kmKatNr, row, q.FieldByName("KatNr")->AsString());
        sgMatrix->SetCells(kmName, row,
                           q.FieldByName("Famname")->AsString() + " " + q.FieldByName("Vorname")->AsString());
    }
    q.Close();
    // Rows beyond the list, such as the blank row of an empty class, lose their number, name and
    // id.
    for (; row < sgMatrix->RowCount(); ++row)
        for (int c = kmNr; c <= kmName; ++c) {
            sgMatrix->SetCells(c, row, QString());
            sgMatrix->SetIntObject(c, row, 0);
        }
}

// A grade read from the database goes into its row's grade cell.
static void placeNote(TMatrix* grid, int row, std::unique_ptr<TNote> note)
{
    // The note learns its grid position so that UpdateCell can write its text into the grade cell.
    // Modified is cleared after that write, so a note placed from storage starts unmodified. The
    // grid then holds the note as the cell's object.
    note->SetGrid(grid);
    note->SetRow(row);
    note->SetCol(TFraKorrektur::kmNote);
    note->UpdateCell();
    note->SetModified(false);
    grid->SetCellObject(TFraKorrektur::kmNote, row, note.release());
}

void TFraKorrektur::LoadArbeitMatrix()
{
    // What is being typed belongs to the test shown so far.
    sgMatrix->SetEditorMode(false);
    // KorrLoading is true during the load: dialogs, the key question and all saving are skipped.
    // The rollback restores the prior value when the method returns.
    QScopedValueRollback<bool> loading(KorrLoading, true);
    // Each row loses its remark, task texts, grade object and the Summe, Schnitt and Note texts.
    // Number, name and student id stay.
    for (int row = 1; row < sgMatrix->RowCount(); ++row) {
        for (int c = kmAnm; c < sgMatrix->ColCount(); ++c)
            sgMatrix->SetCells(c, row, QString());
        sgMatrix->SetCellObject(kmNote, row, nullptr);
        for (int c : {kmSumme, kmSchnitt, kmNote})
            sgMatrix->SetCells(c, row, QString());
    }
    // Without the right to read the class's grades in the subject, the page
    // shows no student and no grade, as the grade page does.
    const bool lesen = dmMain && dmMain->CanRead();
    sgMatrix->setVisible(lesen);
    panXStat->setVisible(lesen);
    // With no read right no test is taken, so the branch without a test runs.
    const auto arbeit = lesen ? GetAktNotengruppe() : nullptr;
    // arbeitNoten_ collects an image of every grade read, deleted ones included, for
    // acDelArbeitExecute.
    arbeitNoten_.clear();
    if (!arbeit) {
        EnableKorrektur(false);
        cbSchluessel->setCurrentIndex(-1);
        // Called while KorrLoading is true: no question is asked and nothing is saved.
        SetAktKey(nullptr);
    } else {
        EnableKorrektur(true);
        dtKorr->setDate(DateTimeToQDate(arbeit->Datum));
        edAnmerkung->setText(arbeit->Anmerkung);
        const int tasks = arbeit->AufgabenCount();
        // The grid gets one column per stored task, or kLeereAufgaben columns when the test has
        // none.
        sgMatrix->SetColCount(kmAufgabe1 + (tasks > 0 ? tasks : kLeereAufgaben));
        // The grade page's "show deleted" box decides whether deleted grades get a row here as
        // well.
        const bool deleted = FrmMain->tsNoten->findChild<QCheckBox*>("cbShowDeleted")->isChecked();
        TADOQuery& q = dmNoten->OpenArbeitNoten(arbeit->NGID);
        // The row is looked up again only when the SID differs from the previous grade's.
        // Consecutive grades of one student reuse the row found.
        int row = -1;
        int sid = -1;
        const TNotenSpalten spalten(q);
        for (q.First(); !q.Eof(); q.Next()) {
            auto note = std::make_unique<TNote>();
            note->LoadFromDataSet(q, spalten);
            // Every grade of the test as read, hidden deleted ones too.
            arbeitNoten_[note->NID] = note->Gelesen();
            if (note->IsDeleted() && !deleted)
                continue;
            note->SetFachText(dmMain->GetAktFachName());
            note->SetNotengruppe(arbeit);
            if (note->SID != sid) {
                sid = note->SID;
                row = -1;
                for (int r = 1; r < sgMatrix->RowCount() && row < 0; ++r)
                    if (sgMatrix->IntObject(kmNr, r) == sid)
                        row = r;
            }
            // A grade whose student has no row, for example a student signed off, is skipped.
            if (row < 0)
                continue;
            // The grid widens when a grade holds more part grades than there are columns.
            if (note->TeilnotenCount() + kmAufgabe1 > sgMatrix->ColCount())
                sgMatrix->SetColCount(note->TeilnotenCount() + kmAufgabe1);
            // Every task column of the row is set: part grades beyond the grade's count, or
            // outside 0..32767, show empty.
            for (int c = kmAufgabe1; c < sgMatrix->ColCount(); ++c) {
                const int i = c - kmAufgabe1;
                const bool shown = i < note->TeilnotenCount() && inRange(note->GetTeilnote(i).Wert);
                sgMatrix->SetCells(c, row, shown ? teilText(note->GetTeilnote(i).Wert) : QString());
            }
            sgMatrix->SetCells(kmAnm, row, note->Anm1);
            placeNote(sgMatrix, row, std::move(note));
        }
        q.Close();
        // The list shows the library key by its KeyID. The test's own stored key is cloned and
        // wins; the library key is loaded only when the test has none.
        const int keyID = arbeit->KeyID();
        cbSchluessel->setCurrentIndex(keyID > 0 ? ComboIndexOfObject(cbSchluessel, keyID) : -1);
        std::unique_ptr<TKeyParam> key = arbeit->Key() ? arbeit->Key()->Clone() : nullptr;
        if (!key && keyID > 0)
            key = dmNoten->LoadSchluessel(keyID);
        // SetAktKey also runs RecalcMatrix, so grades are recomputed and shown with the key. While
        // KorrLoading is true, SaveMatrixRow stores nothing and no error dialog appears.
        SetAktKey(std::move(key));
    }
    // Cleared before the info and statistics are drawn.
    KorrLoading = false;
    ShowArbeitInfo();
    LayoutXStat();
}

void TFraKorrektur::ShowArbeitInfo()
{
    const int ngid = GetAktNGID();
    // The info labels show the test's NGID, the key's name and its maximum points. Without a test
    // they are empty.
    QString info = ngid > 0 ? "NGID: " + IntToStr(ngid) : QString();
    if (ngid > 0 && AktKey)
        info += " Key: " + AktKey->Name();
    lbDebug->setText(info);
    lbDebug2->setText(ngid > 0 && AktKey ? "Punktemax: " + IntToStr(AktKey->MaxPunkte) : QString());
    cbSchluessel->setToolTip(AktKey ? AktKey->ToText() : QString());
}

// Task columns are NumColWidth wide and numbered.
static void layoutTasks(TMatrix* grid)
{
    // Called after any change of the column count: each task column gets NumColWidth and its
    // number.
    for (int c = TFraKorrektur::kmAufgabe1; c < grid->ColCount(); ++c) {
        grid->SetColWidths(c, NumColWidth);
        grid->SetCells(c, 0, IntToStr(c - TFraKorrektur::kmAnm));
    }
}

static bool taskColEmpty(const TMatrix* grid, int col)
{
    // Text made only of spaces counts as empty.
    for (int row = 1; row < grid->RowCount(); ++row)
        if (!grid->Cells(col, row).trimmed().isEmpty())
            return false;
    return true;
}

void TFraKorrektur::SetAktKey(std::unique_ptr<TKeyParam> key)
{
    // The question is asked only outside loading, and only when some row holds a grade value above
    // 0. If the user declines, the list goes back to the current key and nothing changes.
    if (key && !KorrLoading) {
        bool graded = false;
        for (int row = 1; row < sgMatrix->RowCount() && !graded; ++row)
            if (TNote* note = GetMatrixNote(row))
                graded = note->Wert() > 0;
        if (graded && MessageDlg("Durch das Ändern des Schlüssels werden alle Noten neu berechnet. Weitermachen?",
                                 mtConfirmation, {mbYes, mbNo}) != mrYes) {
            cbSchluessel->setCurrentIndex(AktKey && AktKey->KeyID > 0 ? ComboIndexOfObject(cbSchluessel, AktKey->KeyID)
                                                                      : -1);
            return;
        }
    }
    // The page now owns the key; a null key means grades are typed.
    AktKey = std::move(key);
    if (AktKey) {
        // A key that is not a weighting key shows the Summe column and hides Schnitt.
        if (AktKey->Art() != kaGewichtung) {
            sgMatrix->SetColWidths(kmSumme, kStatWidth);
            sgMatrix->SetColWidths(kmSchnitt, -1);
        } else {
            // A weighting key needs one task column per part grade. With as many or more parts
            // than columns, the count is set to the parts. Otherwise trailing empty columns go
            // while more than max(count, 1) remain. For example, a key of 3 and 5 columns with
            // columns 4 and 5 empty leaves 3; text in column 5 stops the trimming at 5.
            const int tasks = sgMatrix->ColCount() - kmAufgabe1;
            if (AktKey->Count() >= tasks)
                sgMatrix->SetColCount(AktKey->Count() + kmAufgabe1);
            else
                while (sgMatrix->ColCount() - kmAufgabe1 > std::max(AktKey->Count(), 1) &&
                       taskColEmpty(sgMatrix, sgMatrix->ColCount() - 1))
                    sgMatrix->SetColCount(sgMatrix->ColCount() - 1);
            sgMatrix->SetColWidths(kmSumme, -1);
            sgMatrix->SetColWidths(kmSchnitt, kStatWidth);
        }
        // With a key the grade column becomes fixed too, since the key computes it. Without a key
        // it is open to typing again.
        sgMatrix->SetFixedCols(kmAnm);
    } else {
        sgMatrix->SetFixedCols(kmNote);
        sgMatrix->SetColWidths(kmSumme, kStatWidth);
        sgMatrix->SetColWidths(kmSchnitt, kStatWidth);
    }
    layoutTasks(sgMatrix);
    showColumnChecks(*this);
    const auto arbeit = GetAktNotengruppe();
    // The test's key and the grades it gives are stored together.
    std::optional<TADOTransaction> t;
    // Only outside loading: the key ID, the key itself as a blob, its maximum points and the task
    // count are saved with the test. A failed save is reported, and the grades are still
    // recomputed.
    if (!KorrLoading && arbeit) {
        t.emplace(dmMain->ADOConn);
        arbeit->SetKeyID(AktKey ? AktKey->KeyID : -1);
        arbeit->SetKeyInfo(dmNoten->KeyToBlob(AktKey.get()));
        arbeit->MaxPunkte = AktKey ? AktKey->MaxPunkte : 0;
        arbeit->SetAufgabenCount(sgMatrix->ColCount() - kmAufgabe1);
        if (!arbeit->Save(&dmNoten->ADONotengruppen))
            MessageDlg("Die Arbeit konnte nicht gespeichert werden.", mtError, {mbOK});
        // The test list is refilled, which gives it new test objects; the loop below points each
        // grade at the chosen one.
        dmNoten->LoadArbeiten(cbArbeit);
        // The list holds new copies of its tests now; the grades follow the
        // one chosen, so what changes on the test reaches them.
        if (const auto listed = GetAktNotengruppe())
            for (int row = 1; row < sgMatrix->RowCount(); ++row)
                if (TNote* note = GetMatrixNote(row))
                    note->SetNotengruppe(listed);
    }
    // Every row is recomputed and saved with the new key before the transaction is committed.
    RecalcMatrix();
    if (t)
        t->Commit();
    ShowArbeitInfo();
}

// ---------------------------------------------------------------- rows

TNote* TFraKorrektur::GetMatrixNote(int row) const
{
    // A cell without an object, or with an object that is not a TNote, gives null.
    return dynamic_cast<TNote*>(sgMatrix->GetCellObject(kmNote, row));
}

TNote* TFraKorrektur::GetOrCreateMatrixNote(int row)
{
    // The grade is created only when the row has a student and a test is shown. It starts with
    // nfOffen and is owned by the grid once it is set as the cell object.
    if (TNote* note = GetMatrixNote(row))
        return note;
    const int sid = sgMatrix->IntObject(kmNr, row);
    const auto arbeit = GetAktNotengruppe();
    if (sid < 1 || !arbeit)
        return nullptr;
    auto note = std::make_unique<TNote>();
    note->SetSID(sid);
    note->SetNotengruppe(arbeit);
    note->SetFachText(dmMain->GetAktFachName());
    note->IncludeFlag(nfOffen);
    note->SetGrid(sgMatrix);
    note->SetRow(row);
    note->SetCol(kmNote);
    TNote* result = note.get();
    sgMatrix->SetCellObject(kmNote, row, note.release());
    return result;
}

// Deliberately: a row without a grade and without anything typed gets no
// grade, so a student who did not take part is not stored with an empty one.
bool TFraKorrektur::ReadMatrixRow(int row)
{
    int count = 0;
    // The scan runs from the right, so count is the number of the last non-empty task. For
    // example, points in tasks 1 and 3 give count 3, and the empty task 2 is stored as 0.
    for (int c = sgMatrix->ColCount() - 1; c >= kmAufgabe1 && count == 0; --c)
        if (!sgMatrix->Cells(c, row).trimmed().isEmpty())
            count = c - kmAnm;
    TNote* note = GetMatrixNote(row);
    // The cell texts are checked, not just the object, so a typed grade or remark still creates a
    // grade.
    if (!note && count == 0 && sgMatrix->Cells(kmNote, row).trimmed().isEmpty() &&
        sgMatrix->Cells(kmAnm, row).trimmed().isEmpty())
        return false;
    note = GetOrCreateMatrixNote(row);
    if (!note)
        return false;
    note->SetTeilnotenCount(count);
    for (int i = 0; i < count; ++i) {
        const QString text = sgMatrix->Cells(kmAufgabe1 + i, row);
        double value = 0;
        // An empty cell keeps value 0. A cell that does not read as points flags the grade with an
        // error and stops the row; the caller then neither computes nor saves it.
        if (!text.trimmed().isEmpty() && !readPunkte(text, value)) {
            note->IncludeFlag(nfFehler);
            // A number outside 0..32767 gets the range message; text that is no number is quoted
            // back.
            note->SetFehler(readNumber(text, value) ? QStringLiteral("Notenwert/Punktezahl ungültig.")
                                                    : "'" + text.trimmed() + "' ist kein gültiger Gleitkommawert.");
            if (!KorrLoading)
                MessageDlg(note->Fehler(), mtError, {mbOK});
            return false;
        }
        TTeilnote teil = note->GetTeilnote(i);
        teil.Wert = static_cast<float>(value);
        note->SetTeilnote(i, teil);
    }
    // The remark is stored trimmed.
    note->SetAnm1(sgMatrix->Cells(kmAnm, row).trimmed());
    return true;
}

void TFraKorrektur::ComputeMatrixRow(int row)
{
    TNote* note = GetMatrixNote(row);
    if (!note)
        return;
    // Deliberately: computing never brings a deleted grade back; only typing
    // its grade or its points does.
    const bool deleted = note->IsDeleted();
    // Berechne is given the key, or null when there is none.
    note->Berechne(AktKey.get());
    note->SetDeleted(deleted);
    // Only a grade computed by a key counts as given here; without a key, typing the grade does
    // that.
    if (AktKey)
        markGiven(*note);
    if (note->HasFehler() && !KorrLoading)
        MessageDlg(note->Fehler(), mtError, {mbOK});
    // Reformed classes show the average through SchnittText0, others through SchnittText.
    sgMatrix->SetCells(kmSchnitt, row, dmMain->IsReformiert() ? note->SchnittText0() : note->SchnittText());
    sgMatrix->SetCells(kmSumme, row, note->SummeText());
    note->UpdateCell();
}

// Deliberately: a grade out of range is said, not dropped without a word,
// and the grade goes back to what is stored; without a key an empty grade
// of a row with points or a remark stays as an empty grade, so they are
// kept instead of being stored as deleted; a deleted grade, whose cell is
// empty, stays deleted.
void TFraKorrektur::SaveMatrixRow(int row)
{
    TNote* note = GetMatrixNote(row);
    // Nothing is stored while loading, for a row without a grade, or for a grade with an error.
    if (KorrLoading || !note || note->HasFehler())
        return;
    const QString text = sgMatrix->Cells(kmNote, row).trimmed();
    // Without a key, the grade cell's text is the grade itself. The exception is a deleted grade
    // with an empty cell, which is saved unchanged.
    if (!AktKey && !(note->IsDeleted() && text.isEmpty())) {
        // Text that is no valid grade is reported. The cell is redrawn from the note, and nothing
        // is stored.
        if (!note->SetText(text)) {
            MessageDlg(note->Fehler(), mtError, {mbOK});
            note->UpdateCell();
            return;
        }
        if (text.isEmpty() && (note->TeilnotenCount() > 0 || !note->Anm1.isEmpty())) {
            note->SetDeleted(false);
            note->SetWert(0);
            note->SetEmpty(true);
        }
        markGiven(*note);
    }
    // The grade page's range check decides. A failing grade is reloaded from storage, so the row
    // shows what is stored.
    if (!FraNoten->IsNoteInRange(*note)) {
        MessageDlg("Notenwert/Punktezahl ungültig.", mtError, {mbOK});
        ReadBackMatrixNote(row);
        return;
    }
    // The grade is written to the grade set of its own test.
    if (!note->Save(dmNoten->ArbeitNotenSet(note->GetNotengruppe().NGID), nullptr))
        MessageDlg(note->Fehler(), mtError, {mbOK});
    note->UpdateCell();
}

void TFraKorrektur::ReadBackMatrixNote(int row)
{
    const TNote* note = GetMatrixNote(row);
    std::unique_ptr<TNote> stored = note ? dmNoten->LoadNoteByNID(note->NID) : nullptr;
    // A grade never stored, or one no longer found by its NID, leaves the row with no grade object
    // and an empty grade cell.
    if (!stored) {
        sgMatrix->SetCellObject(kmNote, row, nullptr);
        sgMatrix->SetCells(kmNote, row, QString());
        return;
    }
    stored->SetFachText(dmMain->GetAktFachName());
    stored->SetNotengruppe(GetAktNotengruppe());
    placeNote(sgMatrix, row, std::move(stored));
}

// The grades of all rows are written in one go.
void TFraKorrektur::RecalcMatrix()
{
    // Rows whose input fails ReadMatrixRow, or that have nothing typed, are skipped. The
    // statistics are recalculated even when no test is shown.
    if (GetAktNGID() > 0) {
        TADOTransaction t(dmMain->ADOConn);
        for (int row = 1; row < sgMatrix->RowCount(); ++row)
            if (ReadMatrixRow(row)) {
                ComputeMatrixRow(row);
                SaveMatrixRow(row);
            }
        t.Commit();
    }
    RecalcStatistik();
}

// A cell's text is stored when its editing ends (Enter, Tab, arrows, another
// cell, leaving the grid); while typing the cell only shows the text.
void TFraKorrektur::sgMatrixSetEditText(int col, int row, const QString& value)
{
    // This returns while the editor is still open, during loading, for the header or a row without
    // a student, and without the right to write.
    if (sgMatrix->EditorMode() || KorrLoading || row < 1 || sgMatrix->IntObject(kmNr, row) < 1 || !CanWriteArbeit())
        return;
    const bool unchanged = editStart.col == col && editStart.row == row && editStart.text == value;
    editStart = {};
    if (unchanged)
        return;
    // A cell left of the remark column is the grade itself. Its text is set directly, then stored
    // by SaveMatrixRow.
    if (col < kmAnm) {
        TNote* note = GetOrCreateMatrixNote(row);
        if (!note)
            return;
        if (!note->SetText(value.trimmed())) {
            MessageDlg(note->Fehler(), mtError, {mbOK});
            return;
        }
        markGiven(*note);
    } else {
        // A remark or task cell rereads the whole row, then recomputes the grade from its points.
        if (!ReadMatrixRow(row))
            return;
        // Points typed for a deleted grade bring it back on purpose.
        if (col >= kmAufgabe1)
            GetMatrixNote(row)->SetDeleted(false);
        ComputeMatrixRow(row);
    }
    SaveMatrixRow(row);
    RecalcStatistik();
}

// ---------------------------------------------------------------- statistics

void TFraKorrektur::RecalcStatistik()
{
    const bool reformiert = dmMain && dmMain->IsReformiert();
    // The distribution has 16 columns headed 0 to 15 for reformed classes, or Maxnote columns
    // headed 1 to Maxnote.
    const int noten = reformiert ? kReformNoten : Maxnote;
    sgXStat->SetColCount(noten + kStatFixed);
    sgXStat->SetFixedRows(1);
    const char* heads[] = {"Abw.", "Teilg.", "Schnitt"};
    for (int c = 0; c < kStatFixed; ++c)
        sgXStat->SetCells(c, 0, heads[c]);
    for (int g = 0; g < noten; ++g) {
        sgXStat->SetColWidths(kStatFixed + g, NumColWidth);
        sgXStat->SetCells(kStatFixed + g, 0, IntToStr(reformiert ? g : g + 1));
    }
    const int tasks = sgMatrix->ColCount() - kmAufgabe1;
    // sgXTeil keeps at least one column, so a test without tasks still shows an empty grid.
    sgXTeil->SetColCount(std::max(tasks, 1));
    sgXTeil->SetFixedRows(1);
    for (int c = 0; c < sgXTeil->ColCount(); ++c) {
        sgXTeil->SetCells(c, 0, c < tasks ? IntToStr(c + 1) : QString());
        sgXTeil->SetCells(c, 1, QString());
    }
    for (int c = 0; c < sgXStat->ColCount(); ++c)
        sgXStat->SetCells(c, 1, QString());
    // Without a test only the headers remain; every figure is empty.
    if (GetAktNGID() < 1)
        return;

    // The reformed buckets are indexed 0 to 15. Otherwise they are indexed 1 to Maxnote, and index
    // 0 is unused.
    std::vector<int> verteilung(reformiert ? kReformNoten : Maxnote + 1, 0);
    std::vector<double> teilSumme(tasks, 0.0);
    std::vector<int> teilAnzahl(tasks, 0);
    int abwesend = 0;
    int teilnehmer = 0;
    double summe = 0;
    for (int row = 1; row < sgMatrix->RowCount(); ++row) {
        // Rows without a student are neither participants nor absent.
        if (sgMatrix->IntObject(kmNr, row) < 1)
            continue;
        const TNote* note = GetMatrixNote(row);
        bool zaehlt = false;
        // A reformed grade counts once it is no longer open, 0 points included. Any other grade
        // counts only above 0. Everything else, missing grades included, counts as absent.
        if (note && !note->IsDeleted() && !note->IsEmpty() && FraNoten->IsNoteInRange(*note))
            zaehlt = reformiert ? !(note->Flags & nfOffen) : note->Wert() >= 1e-5;
        if (!zaehlt) {
            ++abwesend;
            continue;
        }
        const double v = note->GetWertMitTendenz();
        summe += v;
        ++teilnehmer;
        // The value is rounded half down into its bucket: 2.5 goes to 2, and 2.75, with 0.75 above
        // 0.50001, goes to 3.
        const double ganz = std::floor(v);
        const int bucket = int(ganz) + (v - ganz > 0.50001 ? 1 : 0);
        // Values whose bucket lies outside the distribution count toward the average but not in
        // any column.
        if (bucket >= 0 && bucket < int(verteilung.size()))
            ++verteilung[bucket];
        // Task means take only participants, and only cells that read as valid points; empty cells
        // are left out.
        for (int t = 0; t < tasks; ++t) {
            double punkte = 0;
            if (readPunkte(sgMatrix->Cells(kmAufgabe1 + t, row), punkte)) {
                teilSumme[t] += punkte;
                ++teilAnzahl[t];
            }
        }
    }
    sgXStat->SetCells(0, 1, IntToStr(abwesend));
    sgXStat->SetCells(1, 1, IntToStr(teilnehmer));
    // With no participant the average shows "*".
    sgXStat->SetCells(2, 1, teilnehmer > 0 ? FixedNote(summe / teilnehmer, 2) : QStringLiteral("*"));
    for (int g = 0; g < noten; ++g)
        sgXStat->SetCells(kStatFixed + g, 1, IntToStr(verteilung[reformiert ? g : g + 1]));
    for (int t = 0; t < tasks; ++t)
        sgXTeil->SetCells(t, 1, teilAnzahl[t] > 0 ? FixedNote(teilSumme[t] / teilAnzahl[t], 2) : QString());
}

void TFraKorrektur::LayoutXStat()
{
    // Recalculating first makes the column counts current before the sizes are derived from them.
    RecalcStatistik();
    const int cols = sgXStat->ColCount();
    const int height = sgXStat->RowHeights(0) + sgXStat->RowHeights(1) + 4;
    // Grade columns take NumColWidth each and the three fixed ones kStatWidth each, plus a pixel
    // per column and 4. For example, 16 reformed grades give 16*NumColWidth + 156 + 19 + 4.
    sgXStat->setFixedSize((cols - kStatFixed) * NumColWidth + kStatFixed * kStatWidth + cols + 4, height);
    // A task's mean needs the room of "10,00".
    const int teil = std::max(NumColWidth, sgXTeil->Canvas()->TextWidth("10,00") + 6);
    for (int c = 0; c < sgXTeil->ColCount(); ++c)
        sgXTeil->SetColWidths(c, teil);
    sgXTeil->setFixedSize(sgXTeil->ColCount() * (teil + 1) + 4, height);
}

// ---------------------------------------------------------------- tests

void TFraKorrektur::acNeueArbeitExecute()
{
    // Without the write right nothing opens. After OK the list is refilled and the new test, by
    // the NGID from the dialog, is shown.
    if (!dmMain->CanWrite())
        return;
    TFrmNeueArbeit dialog;
    if (dialog.ShowModal() != mrOk)
        return;
    dmNoten->LoadArbeiten(cbArbeit);
    SetAktNGID(dialog.GetNGID());
}

void TFraKorrektur::acEditArbeitExecute()
{
    // The id is taken before the dialog, so the same test is chosen again after the list is
    // refilled.
    const int ngid = GetAktNGID();
    if (!CanWriteArbeit())
        return;
    TFrmNeueArbeit dialog;
    dialog.LoadArbeit(ngid);
    if (dialog.ShowModal() != mrOk)
        return;
    dmNoten->LoadArbeiten(cbArbeit);
    SetAktNGID(ngid);
}

// The question names the test, so the teacher sees which one goes.
static QString arbeitTitel(const TNotengruppe& arbeit)
{
    // A name " \"Test\"" and the date are added only when set. With neither, the question reads
    // "Arbeit und alle zugehörigen Noten löschen?".
    QString titel = arbeit.Bezeichnung.trimmed().isEmpty() ? QString() : " \"" + arbeit.Bezeichnung.trimmed() + "\"";
    if (arbeit.Datum > 0)
        titel += " vom " + DateToStr(arbeit.Datum);
    return titel;
}

void TFraKorrektur::acDelArbeitExecute()
{
    const auto arbeit = GetAktNotengruppe();
    if (!arbeit || !CanWriteArbeit() ||
        MessageDlg("Arbeit" + arbeitTitel(*arbeit) + " und alle zugehörigen Noten löschen?", mtConfirmation,
                   {mbYes, mbNo}) != mrYes)
        return;
    // A grade being typed is stored first: it is one of those deleted.
    sgMatrix->SetEditorMode(false);
    // The images read at loading are updated by NID with each row's current grade. Grades never
    // stored (NID 0 or below) are not added.
    TdmNoten::TNotenBilder noten = arbeitNoten_;
    for (int row = 1; row < sgMatrix->RowCount(); ++row)
        if (const TNote* note = GetMatrixNote(row); note && note->NID > 0)
            noten[note->NID] = note->Gelesen();
    const int ngid = arbeit->NGID;
    try {
        // On ERowChanged the test is reloaded and shown before the exception is rethrown to the
        // caller.
        dmNoten->DeleteArbeit(*arbeit, noten);
    } catch (const ERowChanged&) {
        // The test as the other user left it is shown before the user is told.
        dmNoten->LoadArbeiten(cbArbeit);
        SetAktNGID(ngid);
        throw;
    }
    // After deletion no test is current; the list is then refilled without it.
    SetAktNGID(-1);
    dmNoten->LoadArbeiten(cbArbeit);
}

void TFraKorrektur::acAdjustArbeitExecute()
{
    dmNoten->LoadArbeiten(cbArbeit);
    // The chosen library key is remembered by id across the refill; 0 stands for no choice.
    const int keyID = cbSchluessel->currentIndex() >= 0 ? ComboObject(cbSchluessel, cbSchluessel->currentIndex()) : 0;
    dmNoten->FillSchluessel(cbSchluessel);
    cbSchluessel->setCurrentIndex(keyID > 0 ? ComboIndexOfObject(cbSchluessel, keyID) : -1);
    LoadArbeitMatrix();
}

void TFraKorrektur::acUpdateNGExecute()
{
    const auto arbeit = GetAktNotengruppe();
    if (!arbeit || !CanWriteArbeit())
        return;
    const TDateTime datum = QDateToDateTime(dtKorr->date());
    // Nothing is saved when date and remark equal the stored ones.
    if (arbeit->Datum == datum && arbeit->Anmerkung == edAnmerkung->text())
        return;
    arbeit->Datum = datum;
    arbeit->Anmerkung = edAnmerkung->text();
    if (!arbeit->Save(&dmNoten->ADONotengruppen))
        MessageDlg("Die Arbeit konnte nicht gespeichert werden.", mtError, {mbOK});
}

// A weighting key has one column per part grade; tasks are added only
// without a key or with a points key.
void TFraKorrektur::acAddColExecute()
{
    const auto arbeit = GetAktNotengruppe();
    if (!arbeit || !CanWriteArbeit() || (AktKey && AktKey->Art() == kaGewichtung))
        return;
    // One task column is appended and the new count is saved with the test.
    sgMatrix->SetColCount(sgMatrix->ColCount() + 1);
    layoutTasks(sgMatrix);
    arbeit->SetAufgabenCount(sgMatrix->ColCount() - kmAufgabe1);
    if (!arbeit->Save(&dmNoten->ADONotengruppen))
        MessageDlg("Die Arbeit konnte nicht gespeichert werden.", mtError, {mbOK});
    LayoutXStat();
}

bool TFraKorrektur::CanDelAufgabe()
{
    // At least two task columns must exist, and only an empty last one is removed.
    return sgMatrix->ColCount() > kmAufgabe1 + 1 && taskColEmpty(sgMatrix, sgMatrix->ColCount() - 1);
}

void TFraKorrektur::acDelColExecute()
{
    const auto arbeit = GetAktNotengruppe();
    if (!arbeit || !CanWriteArbeit() || !CanDelAufgabe())
        return;
    sgMatrix->SetColCount(sgMatrix->ColCount() - 1);
    arbeit->SetAufgabenCount(sgMatrix->ColCount() - kmAufgabe1);
    if (!arbeit->Save(&dmNoten->ADONotengruppen))
        MessageDlg("Die Arbeit konnte nicht gespeichert werden.", mtError, {mbOK});
    LayoutXStat();
}

void TFraKorrektur::acShowHideExecute(int col)
{
    // The remark column opens 5 number columns wide, Summe and Schnitt kStatWidth wide. Only the
    // remark choice is kept in ShowSGAnm for SetupMatrixGrid.
    const int shown = col == kmAnm ? 5 * NumColWidth : kStatWidth;
    const bool show = sgMatrix->ColWidths(col) <= 1;
    sgMatrix->SetColWidths(col, show ? shown : -1);
    if (col == kmAnm)
        ShowSGAnm = show;
    showColumnChecks(*this);
}

void TFraKorrektur::popMatrixPopup()
{
    showColumnChecks(*this);
    const bool write = CanWriteArbeit();
    acAddCol->SetEnabled(write && (!AktKey || AktKey->Art() != kaGewichtung));
    acDelCol->SetEnabled(write && CanDelAufgabe());
    acPunkte->SetEnabled(write);
    // Deleting needs a grade object in the current row.
    acDelXNote->SetEnabled(write && GetMatrixNote(sgMatrix->Row()));
}

void TFraKorrektur::popArbeitPopup()
{
    const bool write = CanWriteArbeit();
    acNeueArbeit->SetEnabled(dmMain && dmMain->CanWrite());
    acEditArbeit->SetEnabled(write);
    acDelArbeit->SetEnabled(write);
    acUpdateNG->SetEnabled(write);
}

void TFraKorrektur::acPunkteExecute()
{
    const auto arbeit = GetAktNotengruppe();
    if (!arbeit || !CanWriteArbeit())
        return;
    const int tasks = sgMatrix->ColCount() - kmAufgabe1;
    TFrmPunkte form;
    form.SetCount(tasks);
    // The test's task count is set to the column count first, so every column has a points entry
    // to show and set.
    arbeit->SetAufgabenCount(tasks);
    for (int i = 1; i <= tasks; ++i)
        form.SetPunkte(i, arbeit->GetAufgabenPunkte(i));
    if (form.ShowModal() != mrOk)
        return;
    for (int i = 1; i <= tasks; ++i)
        arbeit->SetAufgabenPunkte(i, form.GetPunkte(i));
    if (!arbeit->Save(&dmNoten->ADONotengruppen))
        MessageDlg("Die Arbeit konnte nicht gespeichert werden.", mtError, {mbOK});
    // Repainting the grid redraws the header row with the new maximum points.
    sgMatrix->viewport()->update();
}

void TFraKorrektur::acDelXNoteExecute()
{
    const int row = sgMatrix->Row();
    TNote* note = GetMatrixNote(row);
    if (!note || !CanWriteArbeit())
        return;
    // The question names the student and the SID.
    const QString caption = sgMatrix->Cells(kmName, row) + " (" + IntToStr(note->SID) + ")";
    if (MessageDlg("Note und Teilnoten löschen für " + caption, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // The editor is closed first, so no typed text lands in the cleared row afterwards.
    sgMatrix->SetEditorMode(false);
    note->SetWert(0);
    note->SetEmpty(true);
    // The task cells are cleared and the part grades dropped before the emptied grade is saved.
    // The row is then computed again and the statistics follow.
    for (int c = kmAufgabe1; c < sgMatrix->ColCount(); ++c)
        sgMatrix->SetCells(c, row, QString());
    note->SetTeilnotenCount(0);
    if (!note->Save(dmNoten->ArbeitNotenSet(note->GetNotengruppe().NGID), nullptr))
        MessageDlg(note->Fehler(), mtError, {mbOK});
    ComputeMatrixRow(row);
    RecalcStatistik();
}

// ---------------------------------------------------------------- keys

void TFraKorrektur::acChangeKeyExecute()
{
    if (!CanWriteArbeit())
        return;
    const int index = cbSchluessel->currentIndex();
    // With no entry chosen the test loses its key, as with acNoKeyExecute.
    SetAktKey(index >= 0 ? dmNoten->LoadSchluessel(ComboObject(cbSchluessel, index)) : nullptr);
}

void TFraKorrektur::acBasisKeyExecute()
{
    const int index = cbSchluessel->currentIndex();
    // The test's own key is replaced by the library version of the chosen key, after the user
    // agrees.
    if (index < 0 || !CanWriteArbeit() ||
        MessageDlg("Durch das Ändern des Schlüssel gehen die speziellen Einstellungen für den Schlüssel "
                   "der aktuellen Arbeit verloren. Weitermachen?",
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    SetAktKey(dmNoten->LoadSchluessel(ComboObject(cbSchluessel, index)));
}

void TFraKorrektur::acNoKeyExecute()
{
    if (!CanWriteArbeit())
        return;
    SetAktKey(nullptr);
    cbSchluessel->setCurrentIndex(-1);
}

void TFraKorrektur::popKeyPopup()
{
    const bool write = CanWriteArbeit();
    acEditThisKey->SetEnabled(write && AktKey);
    acNoKey->SetEnabled(write && AktKey);
    // Editing a library key is offered only while editing the test's own key is not.
    acEditKey->SetEnabled(cbSchluessel->currentIndex() >= 0 && !acEditThisKey->Enabled());
    acChangeKey->SetEnabled(write && cbSchluessel->currentIndex() >= 0);
    // Without a test the new key goes into the library only.
    acNewKey->SetEnabled(write || GetAktNGID() < 1);
    bool differs = false;
    // The basis key is offered only when the library key differs from the test's own copy.
    if (write && AktKey && cbSchluessel->currentIndex() >= 0) {
        const auto stored = dmNoten->LoadSchluessel(ComboObject(cbSchluessel, cbSchluessel->currentIndex()));
        differs = stored && !stored->Equals(AktKey.get());
    }
    acBasisKey->SetEnabled(differs);
}

// The key list shows a stored key under the name it has now.
static void refillKeys(QComboBox* combo, int keyID)
{
    // The chosen id is selected again after refilling; an id below 1 leaves no entry chosen.
    dmNoten->FillSchluessel(combo);
    combo->setCurrentIndex(keyID > 0 ? ComboIndexOfObject(combo, keyID) : -1);
}

// copy: the key chosen in the list is edited and stored in the library;
// otherwise the test's own key, and the library only when the user says so.
void TFraKorrektur::EditAktKey(bool copy)
{
    if (!copy && !CanWriteArbeit())
        return;
    std::unique_ptr<TKeyParam> key;
    // Without copy, the test's own key is cloned. In every other case the key chosen in the list
    // is loaded; with neither there is nothing to edit.
    if (!copy && AktKey)
        key = AktKey->Clone();
    else if (cbSchluessel->currentIndex() >= 0)
        key = dmNoten->LoadSchluessel(ComboObject(cbSchluessel, cbSchluessel->currentIndex()));
    if (!key)
        return;
    // The listed name and the KeyID are kept, to compare and reselect after editing.
    const QString listed = cbSchluessel->currentText();
    TfrmSkala editor;
    editor.SetKey(key.get());
    if (editor.ShowModal() != mrOk)
        return;
    editor.GetKey();
    const int keyID = key->KeyID;
    if (!copy) {
        auto forLibrary = key->Clone();
        const TKeyParam* edited = key.get();
        // SetAktKey may be declined by its question. The pointer comparison then shows that the
        // edited key was not taken, and the library is left alone. A key with no library id gets
        // no question either.
        SetAktKey(std::move(key));
        if (AktKey.get() != edited || keyID < 1 ||
            MessageDlg("Geänderten Schlüssel als Standard speichern?", mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
        key = std::move(forLibrary);
    }
    if (!dmNoten->SaveSchluessel(*key))
        MessageDlg("Der Schlüssel konnte nicht gespeichert werden.", mtError, {mbOK});
    // The list is refilled only when the key's name changed, so it shows the new name.
    if (key->Name() != listed)
        refillKeys(cbSchluessel, keyID);
}

// Deliberately: the new key reaches the library only on "Ja"; the test
// keeps its own copy either way.
void TFraKorrektur::acNewKeyExecute()
{
    if (GetAktNGID() > 0 && !CanWriteArbeit())
        return;
    TfrmSkala editor;
    editor.SetKey(nullptr);
    if (editor.ShowModal() != mrOk)
        return;
    auto key = editor.GetKey()->Clone();
    // KeyID -1 marks the key as new. The id selected afterwards is whatever KeyID holds after
    // SaveSchluessel.
    key->KeyID = -1;
    if (GetAktNGID() < 1) {
        dmNoten->SaveSchluessel(*key);
        refillKeys(cbSchluessel, key->KeyID);
        return;
    }
    auto forLibrary = key->Clone();
    const TKeyParam* neu = key.get();
    SetAktKey(std::move(key));
    // taken records whether SetAktKey kept the new key or the user declined the recomputation.
    const bool taken = AktKey.get() == neu;
    if (MessageDlg("Neuen Schlüssel als allgemeinen Schlüssel speichern?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    if (!dmNoten->SaveSchluessel(*forLibrary)) {
        MessageDlg("Der Schlüssel konnte nicht gespeichert werden.", mtError, {mbOK});
        return;
    }
    refillKeys(cbSchluessel, forLibrary->KeyID);
    // The test now uses the library's key.
    if (taken) {
        AktKey->KeyID = forLibrary->KeyID;
        if (const auto arbeit = GetAktNotengruppe()) {
            arbeit->SetKeyID(forLibrary->KeyID);
            if (!arbeit->Save(&dmNoten->ADONotengruppen))
                MessageDlg("Die Arbeit konnte nicht gespeichert werden.", mtError, {mbOK});
        }
    }
    ShowArbeitInfo();
}
