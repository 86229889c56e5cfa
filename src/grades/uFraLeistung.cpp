// The performance page of the main window: a student's grades of the school
// year, for the current subject or for all subjects, as a chart, as the list
// of the student grade query and as an overview grid with a row per subject.

#include "grades/uFraLeistung.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "grades/uFraNoten.h"
#include "grades/uLeistungsGraph.h"
#include "grades/uObjects.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>

namespace {

// Lower bound on the overview grid's column count. InitLeistung and FillLeistungUebersicht both
// take the larger of this and the fixed columns plus one. With two year parts, for example, there
// are 3 fixed columns, so the grid keeps max(12, 4) = 12 columns.
constexpr int kUebersichtSpalten = 12;

// Calls a handler after every resize of a widget.
class ResizeWatch : public QObject {
public:
    // The watcher is parented to the widget it watches, so it is destroyed with it. The handler is
    // stored wrapped by TApplication::Guarded.
    ResizeWatch(QWidget* widget, std::function<void()> handler)
        : QObject(widget), handler_(TApplication::Guarded(std::move(handler)))
    {
        widget->installEventFilter(this);
    }

    // Returns false on every event, so the resize still reaches the widget itself after the
    // handler has run.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

// Appends one column bound to the named dataset field, with its title taken as UTF-8 and a width
// in pixels.
void addColumn(TDBGrid* grid, const char* field, const char* title, int width)
{
    TColumn* column = grid->Columns().Add();
    column->SetFieldName(field);
    column->SetTitle(QString::fromUtf8(title));
    column->SetWidth(width);
}

}  // namespace

TFraLeistung* FraLeistung = nullptr;

// Registers the global FraLeistung pointer before buildTop runs.
TFraLeistung::TFraLeistung(TTabSheet* page) : tsLeistung(page)
{
    FraLeistung = this;
    buildTop();
}

// Clears the global pointer only while it still points at this page, so a newer page that has
// registered itself is not unhooked.
TFraLeistung::~TFraLeistung()
{
    if (FraLeistung == this)
        FraLeistung = nullptr;
}

// Opens the student query only when it is not already active, then rebuilds the overview grid's
// layout and reloads through InitLeistung.
void TFraLeistung::Show()
{
    dmMain->SetSchuelerQuelle(false);
    if (!dmMain->ADOquSchueler.Active())
        dmMain->ADOquSchueler.Open();
    InitLeistung();
}

// Ignores the reload flag: every refresh reads the grades anew.
void TFraLeistung::Refresh(bool) { LoadLeistung(); }

// Nothing happens until the database is ready; after that, every student change asks the main
// window to refresh the page.
void TFraLeistung::SchuelerChanged()
{
    if (DBReady)
        FrmMain->RefreshPage(true);
}

QString TFraLeistung::CaptionDetail() const { return NotenCaptionDetail(); }

// Builds three tabs (chart, list and overview) plus a status panel with a navigator. cbAlleNoten
// must already exist when this runs, because it is connected at the end.
void TFraLeistung::BuildLeistungPage(QBoxLayout* layout)
{
    pcLeistung = new TPageControl(tsLeistung, "pcLeistung");
    tsLImage = new TTabSheet(pcLeistung, "tsLImage", "Grafik");
    tsLListe = new TTabSheet(pcLeistung, "tsLListe", "Liste");
    tsLUeb = new TTabSheet(pcLeistung, "tsLUeb", "Übersicht");
    layout->addWidget(pcLeistung, 1);

    ImageL = new TImage(tsLImage, "ImageL");
    (new QVBoxLayout(tsLImage))->addWidget(ImageL);
    // Moving the mouse over the chart puts the hint of the nearest grade into the status panel.
    ImageL->OnMouseMove = [this](TShiftState, int x, int y) { ImageLMouseMove(x, y); };
    // Every resize of the image redraws the chart, once InitLeistung has set LeistungInit.
    new ResizeWatch(ImageL, [this] { tsLeistungResize(); });
    acPrintLGraph = new TAction(FrmMain, "acPrintLGraph", "Leistungsübersicht drucken");
    acPrintLGraph->OnExecute = [this] { acPrintLGraphExecute(); };
    // The chart's context menu offers exactly one action, printing the chart.
    ImageL->setContextMenuPolicy(Qt::ActionsContextMenu);
    ImageL->addAction(acPrintLGraph);

    // The read-only list gets its data source in LoadLeistung; it is set to none when the user may
    // not read the subject.
    dbgNoten = new TDBGrid(tsLListe, "dbgNoten");
    dbgNoten->SetReadOnly(true);
    addColumn(dbgNoten, "Datum", "Datum", 80);
    addColumn(dbgNoten, "Fach", "Fach", 110);
    addColumn(dbgNoten, "LTyp", "Leistungstyp", 110);
    addColumn(dbgNoten, "Bezeichnung", "Bezeichnung", 160);
    addColumn(dbgNoten, "strNote", "Note", 50);
    addColumn(dbgNoten, "Gewicht", "Gewicht", 60);
    addColumn(dbgNoten, "TypGewicht", "Typgewicht", 70);
    (new QVBoxLayout(tsLListe))->addWidget(dbgNoten);

    sgLUeb = new TMatrix(tsLUeb, "sgLUeb");
    sgLUeb->SetReadOnly(true);
    // Grades look as they do on the grade page.
    sgLUeb->OnDrawCell = [this](QObject*, int ACol, int ARow, const TRect& Rect, TGridDrawState) {
        // The objects are the raw TNote pointers that FillLeistungUebersicht places, owned by
        // LNoten; cells without a grade keep the default drawing.
        if (auto* note = dynamic_cast<TNote*>(sgLUeb->Objects(ACol, ARow)))
            FraNoten->DrawNoteCell(sgLUeb, note, ACol, ARow, Rect);
    };
    (new QVBoxLayout(tsLUeb))->addWidget(sgLUeb);

    panLStatus = new TPanel(tsLeistung, "panLStatus");
    panLStatus->SetBevelOuter(bvLowered);
    panLStatus->SetAlignment(Qt::AlignLeft);
    panLStatus->setFixedHeight(26);
    dbnLeistung = new TDBNavigator(panLStatus, "dbnLeistung");
    dbnLeistung->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
    dbnLeistung->adjustSize();
    // The status text runs left of the navigator.
    panLStatus->setContentsMargins(0, 0, dbnLeistung->width() + 4, 0);
    // Keeps the navigator at the right edge, 2 pixels in and vertically centred. For example, a
    // 26-pixel panel with a 22-pixel navigator puts it at y = 2.
    panLStatus->OnResize = [this] {
        dbnLeistung->move(panLStatus->width() - dbnLeistung->width() - 2,
                          (panLStatus->height() - dbnLeistung->height()) / 2);
    };
    layout->addWidget(panLStatus);

    QObject::connect(cbAlleNoten, &QCheckBox::clicked, this, TApplication::Guarded([this] { cbAlleNotenClick(); }));
}

// Binds the navigator to the grade list and reads the year parts. The overview gets one fixed
// column per part plus the subject column. With two parts, the fixed columns are 0 to 2 and the
// grades start in column 3. LeistungInit is set before the load, so resizes redraw from then on.
void TFraLeistung::InitLeistung()
{
    dbnLeistung->SetDataSource(&dmNoten->dsNotenliste);
    TJahresteile teile = dmNoten->GetJahresteile();
    LHJVon = std::move(teile.Von);
    LHJBis = std::move(teile.Bis);
    const int fixedCols = static_cast<int>(LHJVon.size()) + 1;
    sgLUeb->SetColCount(std::max(kUebersichtSpalten, fixedCols + 1));
    sgLUeb->SetRowCount(1);
    sgLUeb->SetFixedRows(0);
    sgLUeb->SetFixedCols(fixedCols);
    sgLUeb->SetDefaultColWidth(NumColWidth);
    sgLUeb->SetColWidths(0, 5 * NumColWidth);
    LeistungInit = true;
    LoadLeistung();
}

// Does nothing without a database connection. LNoten is emptied first because the grid's objects
// are raw pointers into it.
void TFraLeistung::LoadLeistung()
{
    if (!dmMain->ADOConn.Connected())
        return;
    LNoten.clear();
    // No cell keeps a grade that has gone, even when the query fails.
    FillLeistungUebersicht();
    // Filled on every load, so the student list follows the class or group.
    dmMain->FillSchuelerCombo(cbSchueler);
    const bool alle = cbAlleNoten->isChecked();
    // Passing -1 as the subject asks for the grades of all subjects.
    TADOQuery& q = dmNoten->OpenNotenliste(dmMain->GetAktSchuelerID(), alle ? -1 : dmMain->GetAktFachID());
    // Deliberately: with all subjects shown the right on the current subject
    // does not decide; the query holds only the subjects the user may read.
    if (alle || dmMain->CanRead()) {
        dbgNoten->SetDataSource(&dmNoten->dsNotenliste);
        dmNoten->LoadLeistungsNoten(q, LNoten);
    } else {
        // Without the read right, LNoten stays empty, so the overview and the chart show no grades
        // either.
        dbgNoten->SetDataSource(nullptr);
    }
    FillLeistungUebersicht();
    DrawLeistungImage();
}

// Restores the column count, then clears the object and text of every cell and shrinks the grid to
// one row. It then lays out LNoten in order: a new row starts whenever the subject ID changes. One
// row per subject therefore needs the grades of a subject to be consecutive. For example, subject
// IDs 5, 5, 7 give row 0 with two grades and row 1 with one, while 5, 7, 5 give three rows.
void TFraLeistung::FillLeistungUebersicht()
{
    sgLUeb->SetColCount(std::max(kUebersichtSpalten, sgLUeb->FixedCols() + 1));
    for (int row = 0; row < sgLUeb->RowCount(); ++row)
        for (int col = 0; col < sgLUeb->ColCount(); ++col) {
            sgLUeb->SetObjects(col, row, nullptr);
            sgLUeb->SetCells(col, row, QString());
        }
    sgLUeb->SetRowCount(1);
    int row = -1, col = 0, fach = 0;
    for (const auto& note : LNoten) {
        const int FID = note->GetNotengruppe().FID;
        // The row < 0 test makes the first grade open row 0 even when its subject ID equals the
        // initial 0.
        if (row < 0 || FID != fach) {
            fach = FID;
            ++row;
            if (row >= sgLUeb->RowCount())
                sgLUeb->SetRowCount(row + 1);
            sgLUeb->SetCells(0, row, note->FachText);
            col = sgLUeb->FixedCols();
        }
        // Columns grow as a subject needs them and are never cut back here, so the widest subject
        // decides the grid's width until the next load.
        if (col >= sgLUeb->ColCount())
            sgLUeb->SetColCount(col + 1);
        sgLUeb->SetCells(col, row, note->GetText());
        sgLUeb->SetObjects(col, row, note.get());
        ++col;
    }
}

// Shared by the screen and the printer: the graph draws into whatever canvas and rectangle it is
// given. The student's caption is added only when a student is selected.
void TFraLeistung::DrawLeistung(TCanvas& canvas, const TRect& R)
{
    QString title = QStringLiteral("Leistungsübersicht: ");
    if (dmMain->GetAktSchuelerID() > 0)
        title += dmMain->GetSchuelerCaption();
    TLeistungsGraph graph(canvas, R, TJahresteile{LHJVon, LHJBis}, Maxnote, dmMain->IsReformiert());
    graph.Draw(title, LNoten, cbAlleNoten->isChecked(), TMonatsnamen::Kurz);
}

// Sizes the picture to the widget before drawing, so the chart always fills the current area.
// dmMain is checked because a resize can arrive before the data module exists.
void TFraLeistung::DrawLeistungImage()
{
    if (!dmMain || !dmMain->ADOConn.Connected())
        return;
    ImageL->SetPictureSize(ImageL->width(), ImageL->height());
    TCanvas* canvas = ImageL->Canvas();
    DrawLeistung(*canvas, Rect(0, 0, ImageL->Picture().width(), ImageL->Picture().height()));
    canvas->End();
    ImageL->update();
}

// While all subjects are shown, the subject combo is disabled, since it does not decide the query.
void TFraLeistung::cbAlleNotenClick()
{
    cbFachL->setEnabled(!cbAlleNoten->isChecked());
    FrmMain->RefreshPage(true);
}

void TFraLeistung::tsLeistungResize()
{
    if (LeistungInit)
        DrawLeistungImage();
}

// With no grade near the pointer, the caption becomes just the padding spaces, which clears the
// old hint.
void TFraLeistung::ImageLMouseMove(int x, int y)
{
    TNote* note = NoteNear(LNoten, x, y);
    panLStatus->SetCaption((note ? note->GetHint() : QString()) + "   ");
}

// Prints the chart in landscape on a full page.
void TFraLeistung::acPrintLGraphExecute()
{
    TPrinter* printer = Printer();
    printer->Orientation = poLandscape;
    printer->Title = QStringLiteral("Leistungsübersicht");
    printer->BeginDoc();
    // If drawing throws, the print job is aborted and the exception passed on, so EndDoc runs only
    // after a complete drawing.
    try {
        DrawLeistung(*printer->Canvas(), Rect(0, 0, printer->PageWidth(), printer->PageHeight()));
    } catch (...) {
        printer->Abort();
        throw;
    }
    printer->EndDoc();
}
