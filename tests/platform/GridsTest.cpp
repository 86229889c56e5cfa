/*
 * Tests the string grid widget by sending it synthetic key and mouse events and reading back its
 * cells, current cell, selection, scroll position and event callbacks. Most tests start from
 * makeGrid, a shown 10 x 10 grid in which row 0 and column 0 are fixed, so the current cell starts
 * at column 1, row 1. Editing tests record each OnSetEditText call as an Edit and compare the
 * whole sequence, which shows both live reports and commits. GridCommit runs on the QmTest
 * fixture, whose dialogs object answers the message boxes that a handler raises.
 */
#include "platform/Grids.h"

#include "platform/Dialogs.h"
#include "support/QmTest.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>

namespace {

// The event is delivered with sendEvent, so the grid has finished handling it when press returns,
// and no key release follows. The text matters as much as the key code: tests pass "\t", "\r" or
// "\x7f" wherever the grid may act on the character.
void press(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent ev(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &ev);
}

// Clicks 3 pixels inside the top-left corner of the cell, in the viewport coordinates that
// CellRect gives. Both events go to the viewport because the scroll area receives its mouse input
// there.
void click(TDrawGrid& g, int col, int row, Qt::MouseButton button = Qt::LeftButton)
{
    const TRect r = g.CellRect(col, row);
    const QPointF p(r.Left + 3, r.Top + 3);
    QMouseEvent down(QEvent::MouseButtonPress, p, g.viewport()->mapToGlobal(p), button, button, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &down);
    // The release carries Qt::NoButton as the held buttons, because no button is still down after
    // it.
    QMouseEvent up(QEvent::MouseButtonRelease, p, g.viewport()->mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &up);
}

// A grid of 10 x 10 cells of 40 x 20 pixels, with room for about 5 x 5.
std::unique_ptr<TStringGrid> makeGrid()
{
    auto g = std::make_unique<TStringGrid>(nullptr, "sgTest");
    g->SetColCount(10);
    g->SetRowCount(10);
    g->SetDefaultColWidth(40);
    g->SetDefaultRowHeight(20);
    // With no scroll bars and no frame, all of the widget's size goes to cells, so the sizing
    // below gives predictable visible counts.
    g->SetScrollBars(ssNone);
    g->SetBorder(false);
    // Each cell takes 41 x 21 pixels with its 1-pixel grid line. The height is 115 pixels: the
    // fixed row takes 21 and leaves 94, which holds four full rows of 21 with 10 pixels to spare.
    // VisibleRowCount is therefore 4, and the same holds for columns.
    g->resize(5 * 41 + 10, 5 * 21 + 10);
    g->show();
    return g;
}

// One OnSetEditText report. The defaulted == lets whole vectors of reports be compared in
// EXPECT_EQ.
struct Edit {
    int col, row;
    QString text;
    friend bool operator==(const Edit&, const Edit&) = default;
};

// Grids whose edits show message boxes.
class GridCommit : public QmTest {};

}  // namespace

TEST(Grids, ContentAndObjectsSurviveSizeChanges)
{
    TStringGrid g(nullptr, "sgNoten");
    EXPECT_EQ(g.objectName(), "sgNoten");
    g.SetCells(4, 4, "x");
    // The integer is kept in the cell's object slot, as the read-back through IntObject shows.
    g.SetIntObject(0, 4, 4711);
    TObject obj;
    g.SetObjects(2, 1, &obj);
    // Growing the grid must keep both text and objects at the same coordinates.
    g.SetRowCount(40);
    g.SetColCount(40);
    EXPECT_EQ(g.Cells(4, 4), "x");
    EXPECT_EQ(g.IntObject(0, 4), 4711);
    EXPECT_EQ(g.Objects(2, 1), &obj);
    g.SetCells(39, 39, "last");
    // The platform keeps what lies beyond a shrunken grid.
    g.SetRowCount(3);
    g.SetColCount(3);
    EXPECT_EQ(g.Cells(4, 4), "x");
    g.SetRowCount(40);
    g.SetColCount(40);
    EXPECT_EQ(g.Cells(39, 39), "last");
    // Reading far outside any size ever set gives empty text and a null object rather than an
    // exception.
    EXPECT_EQ(g.Cells(100, 100), "");
    EXPECT_EQ(g.Objects(100, 100), nullptr);
    g.SetIntObject(1, 1, -1);
    EXPECT_EQ(g.IntObject(1, 1), -1);
}

TEST(Grids, SizesKeepCurrentCellAndFixedCountsConsistent)
{
    TStringGrid g(nullptr, "sg");
    g.SetColCount(6);
    g.SetRowCount(6);
    g.SetCol(5);
    g.SetRow(5);
    g.SetColCount(3);
    g.SetRowCount(2);
    // Shrinking clamps the current cell to the last remaining index: 3 columns leave column 2, 2
    // rows leave row 1.
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.Row(), 1);
    // With only 2 rows, 2 fixed rows would leave no row that can be selected, so the grid refuses.
    EXPECT_THROW(g.SetFixedRows(2), EInvalidGridOperation);
    g.SetRowCount(1);  // fewer rows than fixed rows: the fixed rows give way
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.Row(), 0);
    g.SetDefaultColWidth(26);
    // A width of -1 hides the column, and ColWidths reports the -1 itself.
    g.SetColWidths(1, -1);
    EXPECT_EQ(g.ColWidths(1), -1);
    EXPECT_EQ(g.ColWidths(0), 26);
    // A ColCount of 3 means indices 0 to 2, so column 3 does not exist.
    EXPECT_THROW(g.SetColWidths(3, 10), EInvalidGridOperation);
    g.SetDefaultColWidth(30);  // resets every width, hidden ones too
    EXPECT_EQ(g.ColWidths(1), 30);
}

TEST(Grids, FixedCellsAreNeitherSelectedNorEdited)
{
    auto g = makeGrid();
    g->SetOptions(g->Options() | goEditing);
    // Row 0 is fixed, and column 10 lies past the last index, 9.
    EXPECT_THROW(g->SetRow(0), EInvalidGridOperation);
    EXPECT_THROW(g->SetCol(10), EInvalidGridOperation);
    EXPECT_EQ(g->Row(), 1);
    // Clicks on the fixed row and on the fixed column move nothing and, even with goEditing, open
    // no editor.
    click(*g, 2, 0);
    click(*g, 0, 3);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_FALSE(g->EditorMode());
    click(*g, 3, 2);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 2);
    // The right button leaves the selection alone but is reported.
    int downs = 0;
    // Only right-button downs are counted. The earlier left clicks ran before any handler was set.
    g->OnMouseDown = [&](QObject*, Qt::MouseButton b, TShiftState, int, int) { downs += b == Qt::RightButton; };
    click(*g, 4, 4, Qt::RightButton);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 2);
}

TEST(Grids, KeyboardSkipsHiddenColumnsAndRows)
{
    auto g = makeGrid();
    g->SetColWidths(2, -1);
    g->SetColWidths(9, -1);
    g->SetRowHeights(2, -1);
    // From column 1, Right passes over the hidden column 2 and lands on 3, and Left comes back to
    // 1. Down likewise passes over the hidden row 2.
    press(g.get(), Qt::Key_Right);
    EXPECT_EQ(g->Col(), 3);
    press(g.get(), Qt::Key_Left);
    EXPECT_EQ(g->Col(), 1);
    press(g.get(), Qt::Key_Down);
    EXPECT_EQ(g->Row(), 3);
    // End stops at column 8 because column 9 is hidden.
    press(g.get(), Qt::Key_End);
    EXPECT_EQ(g->Col(), 8);
    press(g.get(), Qt::Key_Home, {}, Qt::ControlModifier);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    press(g.get(), Qt::Key_End, {}, Qt::ControlModifier);
    EXPECT_EQ(g->Col(), 8);
    EXPECT_EQ(g->Row(), 9);

    // Tab moves between cells only with goTabs, and wraps into the next row.
    g->SetOptions(g->Options() | goTabs);
    g->SetRow(3);
    // The current cell is column 8, row 3. Tab has no visible column after 8, so it wraps to
    // column 1 of row 4. Shift+Tab then goes back past the hidden column 9 to column 8 of row 3.
    press(g.get(), Qt::Key_Tab, "\t");
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 4);
    press(g.get(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
    EXPECT_EQ(g->Col(), 8);
    EXPECT_EQ(g->Row(), 3);
}

TEST(Grids, ShiftArrowsExtendTheSelection)
{
    auto g = makeGrid();
    press(g.get(), Qt::Key_Right, {}, Qt::ShiftModifier);
    press(g.get(), Qt::Key_Down, {}, Qt::ShiftModifier);
    // The selection spans from the anchor at 1,1 to the current cell at 2,2.
    EXPECT_EQ(g->Selection(), (TGridRect{1, 1, 2, 2}));
    press(g.get(), Qt::Key_Down);
    // A plain arrow collapses the selection onto the new current cell at column 2, row 3.
    EXPECT_EQ(g->Selection(), (TGridRect{2, 3, 2, 3}));
    g->SetOptions(g->Options() | goRowSelect);
    // goRowSelect widens the selection to every non-fixed column, 1 to 9, of the current row.
    EXPECT_EQ(g->Selection(), (TGridRect{1, 3, 9, 3}));
}

TEST(Grids, SelectCellCanRefuseAndClickFollowsAMove)
{
    auto g = makeGrid();
    std::vector<std::pair<int, int>> asked;
    int clicks = 0;
    g->OnSelectCell = [&](QObject* sender, int c, int r, bool& can) {
        EXPECT_EQ(sender, g.get());
        asked.emplace_back(c, r);
        // Every move to row 3 is refused, whatever the column.
        can = r != 3;
    };
    g->OnClick = [&](QObject*) { ++clicks; };
    g->SetRow(2);
    EXPECT_EQ(g->Row(), 2);
    g->SetRow(3);
    EXPECT_EQ(g->Row(), 2);
    press(g.get(), Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    click(*g, 2, 3);
    EXPECT_EQ(g->Row(), 2);
    g->SetRow(2);  // no move, no question
    // SetRow(2) asks for 1,2 and is allowed. SetRow(3) and Down each ask for 1,3 and are refused.
    // The click asks for 2,3 and is refused. The final SetRow(2) asks nothing because the row does
    // not change.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(clicks, 4);
}

TEST(Grids, EditorReportsChangesAndCommits)
{
    auto g = makeGrid();
    g->SetCells(1, 1, "old");
    std::vector<Edit> edits;
    g->OnSetEditText = [&](QObject*, int c, int r, const QString& v) { edits.push_back({c, r, v}); };
    press(g.get(), Qt::Key_4, "4");
    EXPECT_FALSE(g->EditorMode());  // editing is off without goEditing
    g->SetOptions(g->Options() | goEditing);

    // A typed character opens the editor with that character replacing the cell's text.
    press(g.get(), Qt::Key_4, "4");
    ASSERT_TRUE(g->EditorMode());
    ASSERT_NE(g->InplaceEditor(), nullptr);
    press(g->InplaceEditor(), Qt::Key_5, "5");
    EXPECT_EQ(g->InplaceEditor()->text(), "45");
    EXPECT_EQ(g->Cells(1, 1), "45");  // the cell follows the editor
    press(g->InplaceEditor(), Qt::Key_Return, "\r");
    EXPECT_FALSE(g->EditorMode());
    // One report when the editor opens with "4", one for the keystroke that makes "45", and one
    // more with the same text when Return commits.
    EXPECT_EQ(edits, (std::vector<Edit>{{1, 1, "4"}, {1, 1, "45"}, {1, 1, "45"}}));

    // Escape gives the cell back the text it had when editing started.
    edits.clear();
    press(g.get(), Qt::Key_F2);
    // F2 opens the editor on the cell's current text without replacing it.
    EXPECT_EQ(g->InplaceEditor()->text(), "45");
    press(g->InplaceEditor(), Qt::Key_X, "x");
    press(g->InplaceEditor(), Qt::Key_Escape, "\x1b");
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(1, 1), "45");
    // After Escape, the final report gives back the text from before the "x".
    EXPECT_EQ(edits.back(), (Edit{1, 1, "45"}));

    // Enter opens the editor too; an arrow key ends the editing and moves on.
    edits.clear();
    press(g.get(), Qt::Key_Return, "\r");
    ASSERT_TRUE(g->EditorMode());
    // Enter opened the editor on "45". End puts the cursor after that text, so the "7" appends and
    // gives "457".
    press(g->InplaceEditor(), Qt::Key_End);
    press(g->InplaceEditor(), Qt::Key_7, "7");
    press(g->InplaceEditor(), Qt::Key_Down);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Cells(1, 1), "457");
    EXPECT_EQ(edits.back(), (Edit{1, 1, "457"}));

    // Opening without typing and leaving reports nothing.
    edits.clear();
    press(g.get(), Qt::Key_F2);
    press(g->InplaceEditor(), Qt::Key_Up);
    EXPECT_TRUE(edits.empty());
    // Up ends the editing and moves from row 2 back to row 1, without any report, since nothing
    // was typed.
    EXPECT_EQ(g->Row(), 1);
}

// With goTabs, Tab ends the editing of every cell as leaving it does, the
// last one (the first with Shift) too, where there is no cell to go on to.
TEST(Grids, TabInTheLastCellStoresItAsInEveryOtherCell)
{
    auto g = makeGrid();
    g->SetOptions(g->Options() | goEditing | goTabs);
    std::vector<Edit> edits;
    g->OnSetEditText = [&](QObject*, int c, int r, const QString& v) { edits.push_back({c, r, v}); };
    // Three cases: Tab in 8,9 can move on to 9,9, Tab in 9,9 has no next cell, and Shift+Tab in
    // 1,1 has no previous one.
    for (const auto& [col, row, key, mods] :
         {std::tuple{8, 9, Qt::Key_Tab, Qt::NoModifier}, std::tuple{9, 9, Qt::Key_Tab, Qt::NoModifier},
          std::tuple{1, 1, Qt::Key_Backtab, Qt::ShiftModifier}}) {
        edits.clear();
        g->SetCol(col);
        g->SetRow(row);
        press(g.get(), Qt::Key_7, "7");
        ASSERT_TRUE(g->EditorMode());
        // Shift+Tab carries no text, as in press calls elsewhere.
        press(g->InplaceEditor(), key, key == Qt::Key_Tab ? "\t" : QString(), mods);
        EXPECT_FALSE(g->EditorMode()) << col << "/" << row;
        EXPECT_EQ(g->Cells(col, row), "7");
        EXPECT_EQ(edits.back(), (Edit{col, row, "7"})) << col << "/" << row;
    }
    // The last case leaves the grid at 1,1 because Shift+Tab in the first cell has nowhere to go.
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
}

TEST(Grids, DeleteAndBackspaceClearACellAsConfirmingAnEmptyTextDoes)
{
    auto g = makeGrid();
    g->SetOptions(g->Options() | goEditing);
    for (int c = 1; c <= 3; ++c)
        g->SetCells(c, 1, "2");
    std::vector<Edit> commits;
    g->OnSetEditText = [&](QObject*, int c, int r, const QString& v) {
        // Reports made while the editor is open are skipped, so only commits are recorded.
        if (!g->EditorMode())
            commits.push_back({c, r, v});
    };
    // Delete clears cell 1,1 and commits the empty text at once, without leaving an editor open.
    press(g.get(), Qt::Key_Delete, "\x7f");
    EXPECT_FALSE(g->EditorMode());
    g->SetCol(2);
    press(g.get(), Qt::Key_Backspace, "\b");
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(commits, (std::vector<Edit>{{1, 1, ""}, {2, 1, ""}}));
    EXPECT_EQ(g->Cells(1, 1), "");
    EXPECT_EQ(g->Cells(2, 1), "");

    // Ctrl+Delete is left to the program (a data grid deletes its row), and
    // a grid that takes no typing keeps its text.
    g->SetCol(3);
    // Ctrl+Delete must leave cell 3,1 as it was. The later check that its text is still "2" covers
    // this key as well.
    press(g.get(), Qt::Key_Delete, "\x7f", Qt::ControlModifier);
    g->SetOptions(g->Options() & ~goEditing);
    press(g.get(), Qt::Key_Delete, "\x7f");
    press(g.get(), Qt::Key_Backspace, "\b");
    EXPECT_EQ(g->Cells(3, 1), "2");
    EXPECT_EQ(commits.size(), 2u);
}

TEST(Grids, NoControlCharacterReachesACell)
{
    auto g = makeGrid();
    g->SetOptions(g->Options() | goEditing);
    std::vector<Edit> edits;
    g->OnSetEditText = [&](QObject*, int c, int r, const QString& v) { edits.push_back({c, r, v}); };
    // Pasted from a spreadsheet: a tab and a line break come along.
    press(g.get(), Qt::Key_F2);
    // Text inserted into the editor drops the tab and the line-break characters, leaving "12".
    g->InplaceEditor()->insert("1\t2\r\n");
    EXPECT_EQ(g->InplaceEditor()->text(), "12");
    // A key handler that turns a key into a control character types nothing.
    g->OnKeyPress = [](QObject*, QChar& k) { k = QChar(0x7f); };
    // The handler turns the "3" into a control character, so nothing is typed and the text stays
    // "12".
    press(g->InplaceEditor(), Qt::Key_3, "3");
    // Down is sent to the grid, not to the editor, and ends the editing there.
    press(g.get(), Qt::Key_Down);
    g->OnKeyPress = nullptr;
    EXPECT_EQ(g->Cells(1, 1), "12");
    for (const Edit& e : edits)
        EXPECT_EQ(e.text, "12");
    EXPECT_FALSE(edits.empty());
}

TEST(Grids, EditTextHandlersSeeAndShapeTheEditor)
{
    auto g = makeGrid();
    g->SetOptions(g->Options() | goEditing);
    g->SetCells(1, 1, "2,5");
    // The editor shows the handler's version of the text, so "2,5" opens as "[2,5]".
    g->OnGetEditText = [](QObject*, int, int, QString& v) { v = "[" + v + "]"; };
    g->OnKeyPress = [](QObject*, QChar& k) {
        if (k == u'.')
            k = u',';
        else if (k == u'z')
            k = QChar();
    };
    press(g.get(), Qt::Key_F2);
    EXPECT_EQ(g->InplaceEditor()->text(), "[2,5]");
    g->InplaceEditor()->setText("1");
    // The handler turns "." into ",", giving "1,". It turns "z" into a null character, which types
    // nothing.
    press(g->InplaceEditor(), Qt::Key_Period, ".");
    press(g->InplaceEditor(), Qt::Key_Z, "z");
    EXPECT_EQ(g->InplaceEditor()->text(), "1,");

    // Taking goEditing away ends the editing and keeps what was typed.
    g->SetOptions(g->Options() & ~goEditing);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(1, 1), "1,");
}

TEST(Grids, ScrollingReportsTopLeftChanges)
{
    auto g = makeGrid();
    int changes = 0;
    g->OnTopLeftChanged = [&](QObject*) { ++changes; };
    // Four scrolling rows fit, as worked out in makeGrid's sizing.
    EXPECT_EQ(g->VisibleRowCount(), 4);
    for (int i = 0; i < 4; ++i)
        press(g.get(), Qt::Key_Down);
    EXPECT_EQ(g->Row(), 5);
    // Rows 1 to 4 are in view, so reaching row 5 scrolls by one row. That is the single TopRow
    // change counted.
    EXPECT_EQ(g->TopRow(), 2);
    EXPECT_EQ(changes, 1);
    g->SetTopRow(6);
    // Setting the same top row again is not a change and is not reported.
    g->SetTopRow(6);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(g->CellRect(1, 5).IsEmpty());   // scrolled out of view
    EXPECT_FALSE(g->CellRect(0, 0).IsEmpty());  // fixed cells stay
    g->SetTopRow(100);
    // A top row beyond the grid is clamped to the last row, 9. This is the third change.
    EXPECT_EQ(g->TopRow(), 9);
    g->SetLeftCol(3);
    // A new left column is reported through the same callback as a new top row.
    EXPECT_EQ(changes, 4);
    g->SetScrollBars(ssBoth);
    // Moving the scroll bar changes TopRow and is reported like SetTopRow.
    g->verticalScrollBar()->setValue(2);
    EXPECT_EQ(g->TopRow(), 2);
    EXPECT_EQ(changes, 5);
}

TEST(Grids, AMoveScrollsOnlyAsFarAsNeededAndAGridThatIsNotSeenNotAtAll)
{
    auto g = makeGrid();
    g->SetRow(4);
    EXPECT_EQ(g->TopRow(), 1);  // in view already
    // Row 7 is brought in as the last of the four visible rows, so the top row is 7 - 4 + 1 = 4.
    g->SetRow(7);
    EXPECT_EQ(g->TopRow(), 4);  // the last line, not the top one
    g->SetRow(2);
    EXPECT_EQ(g->TopRow(), 2);

    // A grid hidden before it was ever laid out, and one in a hidden panel.
    QWidget window;
    QWidget panel(&window);
    TStringGrid hidden(&window, "sgHidden");
    TStringGrid inPanel(&panel, "sgInPanel");
    hidden.hide();
    panel.hide();
    window.resize(400, 400);
    window.show();
    // Neither grid was ever shown, so setting the row must not scroll. TopRow stays 1 while Row
    // follows the call.
    for (TStringGrid* grid : {&hidden, &inPanel}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        grid->SetRowCount(10);
        grid->SetRow(8);
        EXPECT_EQ(grid->Row(), 8);
        EXPECT_EQ(grid->TopRow(), 1);
    }
}

TEST(Grids, CellGeometryFollowsWidthsAndLines)
{
    auto g = makeGrid();
    g->SetColWidths(1, -1);
    EXPECT_EQ(g->CellRect(0, 0), Rect(0, 0, 40, 20));
    EXPECT_TRUE(g->CellRect(1, 1).IsEmpty());
    // Column 1 is hidden and takes no room, so column 2 starts right after column 0's 40 pixels
    // and its 1-pixel line, at 41. Row 1 spans 21 to 41.
    EXPECT_EQ(g->CellRect(2, 1), Rect(41, 21, 81, 41));
    int c = 0;
    int r = 0;
    g->MouseToCell(45, 25, c, r);
    EXPECT_EQ(std::make_pair(c, r), std::make_pair(2, 1));
    g->MouseToCell(81, 41, c, r);  // the line belongs to the cell before it
    EXPECT_EQ(std::make_pair(c, r), std::make_pair(2, 1));
    g->MouseToCell(5000, 5, c, r);
    EXPECT_EQ(std::make_pair(c, r), std::make_pair(-1, -1));
    g->SetGridLineWidth(0);
    // Without grid lines, cells abut: column 2 spans 40 to 80.
    EXPECT_EQ(g->CellRect(2, 1), Rect(40, 20, 80, 40));
}

TEST(Grids, PaintingDrawsOnlyCellsInView)
{
    auto g = makeGrid();
    g->SetColCount(40);
    g->SetRowCount(40);
    // Column 3 is hidden, so it must never be drawn.
    g->SetColWidths(3, -1);
    std::set<std::pair<int, int>> drawn;
    g->OnDrawCell = [&](QObject*, int c, int r, const TRect& rect, TGridDrawState state) {
        drawn.emplace(c, r);
        EXPECT_EQ(rect, g->CellRect(c, r));
        EXPECT_EQ(bool(state & gdFixed), c == 0 || r == 0);
    };
    // With the top row at 10, the visible non-fixed columns are 1, 2, 4, 5 and a partly shown 6.
    // The visible rows are 10 to 13 and a partly shown 14. Row 0 and column 0 are drawn as fixed
    // cells, so rows 1 to 9 must not appear.
    g->SetTopRow(10);
    QImage img(g->viewport()->size(), QImage::Format_RGB32);
    g->viewport()->render(&img);
    ASSERT_FALSE(drawn.empty());
    for (const auto& [c, r] : drawn) {
        EXPECT_TRUE(c <= 6 && (r == 0 || (r >= 10 && r <= 14))) << c << "," << r;
        EXPECT_NE(c, 3);
    }
    EXPECT_TRUE(drawn.count({0, 0}));
    EXPECT_TRUE(drawn.count({1, 10}));
    EXPECT_FALSE(drawn.count({1, 1}));
}

TEST(Grids, PaintToDrawsTheWholeGridOnAnotherCanvas)
{
    // This grid is never shown, yet PaintTo must still draw all of it.
    TStringGrid g(nullptr, "sgPrint");
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetDefaultColWidth(60);
    g.SetDefaultRowHeight(20);
    g.SetColor(clWhite);
    g.SetFixedColor(clWhite);
    g.Font.SetColor(clBlack);
    g.SetCells(2, 2, "WWW");
    int calls = 0;
    g.OnDrawCell = [&](QObject*, int c, int r, const TRect& rect, TGridDrawState) {
        ++calls;
        if (c == 1 && r == 1) {
            g.Canvas()->Brush.SetColor(clRed);
            g.Canvas()->FillRect(rect);
        }
    };
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas canvas(&img);
    // Draws the grid with its top-left corner at 10,5 on the image.
    g.PaintTo(canvas, 10, 5);
    // The canvas is ended before any pixels are read, so the drawing is complete.
    canvas.End();
    EXPECT_EQ(calls, 9);
    // Cell 1,1 starts at 60 + 1 and 20 + 1 from the grid's corner. The point lies 5 pixels inside
    // it, where the handler filled the cell red.
    EXPECT_EQ(QColorToColor(img.pixelColor(10 + 61 + 5, 5 + 21 + 5)), clRed);
    bool ink = false;
    // This scans cell 2,2, which starts 122 and 42 pixels from the grid's corner, for the dark
    // pixels of its "WWW" text.
    for (int y = 5 + 42; y < 5 + 62; ++y)
        for (int x = 10 + 122; x < 10 + 182; ++x)
            ink |= qGray(img.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
    EXPECT_EQ(QColorToColor(img.pixelColor(5, 2)), clWhite);  // nothing outside the grid
}

TEST_F(GridCommit, CommittingEndsTheEditingAndSaysWhetherTheProgramRefusedIt)
{
    auto g = makeGrid();
    g->SetOptions(g->Options() | goEditing);
    std::vector<Edit> commits;
    // Reports made while editing are ignored. Each commit shows a message box whose kind depends
    // on the value.
    g->OnSetEditText = [&](QObject*, int c, int r, const QString& v) {
        if (g->EditorMode())
            return;
        commits.push_back({c, r, v});
        if (v == "x")
            MessageDlg("'x' ist keine Note.", mtError, {mbOK});
        else
            MessageDlg("Gespeichert.", mtInformation, {mbOK});
    };
    // With no editor open there is nothing to commit, and CommitEdit returns true.
    EXPECT_TRUE(g->CommitEdit());  // nothing being edited
    press(g.get(), Qt::Key_2, "2");
    // The answer to the box is registered before the commit raises it.
    dialogs->Answer("Gespeichert.", mrOk);
    EXPECT_TRUE(g->CommitEdit());
    EXPECT_FALSE(g->EditorMode());
    press(g.get(), Qt::Key_X, "x");
    dialogs->Answer("'x' ist keine Note.", mrOk);
    // After the handler has shown its error box, CommitEdit returns false, yet the editor is still
    // closed.
    EXPECT_FALSE(g->CommitEdit());
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(commits, (std::vector<Edit>{{1, 1, "2"}, {1, 1, "x"}}));
}
