/*
 * Shows the timetable window. It owns a TSTPLList, and TSTPLPaintBox asks that list to paint
 * itself and reports double clicks. A double click goes through HitTest and FindEntry, or builds a
 * new entry. It then runs the FrmSTPL dialog, saves the entry, optionally splits its series, and
 * reloads the list. The constructor takes range, hours and days from the global settings, and the
 * destructor writes them back. Printing paints the same list onto the printer canvas and then
 * repaints the screen so the hit-test layout matches the window again.
 */
#include "calendar/uStplAll.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uFrmRaster.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/PrintDlg.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

TFormOnDemand<TFrmStplAll> FrmStplAll;

// The box keeps a reference to the list, so the list must outlive it. Here the list is a member of
// the window that owns the box.
TSTPLPaintBox::TSTPLPaintBox(QWidget* parent, TSTPLList& list) : QWidget(parent), list_(list)
{
    setObjectName("pbSTPL");
}

void TSTPLPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TCanvas canvas(&painter);
    // Each repaint lays out the grid again and refreshes the geometry that HitTest relies on.
    list_.Paint(canvas, Rect(0, 0, width(), height()));
}

void TSTPLPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDblClick)
        Application->Guard([&] { OnDblClick(event->position().toPoint().x(), event->position().toPoint().y()); });
}

TFrmStplAll::TFrmStplAll()
{
    FrmStplAll = this;
    setObjectName("FrmStplAll");
    // This window always draws grid lines.
    STPLList.GridLines = true;
    auto* layout = new QVBoxLayout(Client());
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Gültigkeit:  Von: ", Client()));
    dtSTPLVon = new TDateTimePicker(Client(), "dtSTPLVon");
    top->addWidget(dtSTPLVon);
    top->addWidget(new QLabel("Bis:", Client()));
    dtSTPLBis = new TDateTimePicker(Client(), "dtSTPLBis");
    top->addWidget(dtSTPLBis);
    top->addSpacing(12);
    top->addWidget(new QLabel("Uhrzeit von", Client()));
    seFirstHr = new TSpinEdit(Client(), "seFirstHr");
    seFirstHr->SetMinValue(0);
    seFirstHr->SetMaxValue(23);
    top->addWidget(seFirstHr);
    top->addWidget(new QLabel("bis", Client()));
    seLastHr = new TSpinEdit(Client(), "seLastHr");
    seLastHr->SetMinValue(0);
    seLastHr->SetMaxValue(23);
    top->addWidget(seLastHr);
    cbTage = new QComboBox(Client());
    cbTage->setObjectName("cbTage");
    cbTage->addItems({"Mo-Fr", "Mo-Sa", "Mo-So"});
    top->addWidget(cbTage);
    top->addStretch(1);
    layout->addLayout(top);

    pbSTPL = new TSTPLPaintBox(Client(), STPLList);
    pbSTPL->OnDblClick = [this](int x, int y) { pbSTPLDblClick(x, y); };
    layout->addWidget(pbSTPL, 1);

    acPrintStpl = new TAction(this, "acPrintStpl", "Stundenplan drucken...");
    acPrintStpl->OnExecute = [this] { acPrintStplExecute(); };
    btnPrint = new TButton(Client(), "btnPrint", "");
    btnPrint->SetAction(acPrintStpl);
    btnRaster = new TButton(Client(), "btnRaster", "Raster...");
    btnRaster->setToolTip("Stundenraster bearbeiten");
    btnRaster->OnClick = [this] { btnRasterClick(); };
    btnClose = new TButton(Client(), "btnClose", "Schließen");
    btnClose->OnClick = [this] { Close(); };
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnRaster);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    seFirstHr->SetValue(FirstHrStpl);
    seLastHr->SetValue(LastHrStpl);
    STPLList.FirstHr = FirstHrStpl;
    STPLList.LastHr = LastHrStpl;
    // A stored day count outside 4 to 6 is clamped, so the combo index stays between 0 and 2. For
    // example, a stored 3 gives 4, which is "Mo-Fr".
    STPLList.LastDOW = std::clamp(LastDOW, 4, 6);
    cbTage->setCurrentIndex(STPLList.LastDOW - 4);
    // The range counts as stored only when both dates are positive; otherwise FormShow fills in
    // the school year.
    rangeSet_ = STPLVon > 0 && STPLBis > 0;
    dtSTPLVon->setDate(DateTimeToQDate(rangeSet_ ? STPLVon : Date()));
    dtSTPLBis->setDate(DateTimeToQDate(rangeSet_ ? STPLBis : Date()));
    // These connections come after the initial setDate calls, so only later changes mark the range
    // as chosen and have the destructor save it.
    for (QDateEdit* edit : {dtSTPLVon, dtSTPLBis})
        QObject::connect(edit, &QDateEdit::dateChanged, this, [this] { rangeSet_ = true; });
    seFirstHr->OnChange = [this] { seHrChange(); };
    seLastHr->OnChange = [this] { seHrChange(); };
    QObject::connect(cbTage, &QComboBox::currentIndexChanged, this, [this] { cbTageChange(); });
    OnShow = [this] { Application->Guard([this] { FormShow(); }); };
    resize(900, 620);
}

TFrmStplAll::~TFrmStplAll()
{
    // The range is written back only when it was stored, chosen or filled in, so an unused default
    // does not become a stored setting.
    if (rangeSet_) {
        STPLVon = QDateToDateTime(dtSTPLVon->date());
        STPLBis = QDateToDateTime(dtSTPLBis->date());
    }
    FirstHrStpl = seFirstHr->Value();
    LastHrStpl = seLastHr->Value();
}

void TFrmStplAll::FormShow()
{
    SetCaption("Quilmar Stundenplan (Schuljahr: " + dmMain->GetAktJahrName() + ")");
    if (!rangeSet_)
        setDefaultRange();
    LoadList();
}

// Deliberately: without a stored range the timetable shows the current
// school year, so lessons made without changing the range show.
void TFrmStplAll::setDefaultRange()
{
    TDateTime von = Date(), bis = Date();
    // Both dates start as today, and GetSchuljahrRange is asked to fill them with the current
    // school year's bounds.
    dmQuilmar->GetSchuljahrRange(dmMain->GetAktJahrID(), von, bis);
    dtSTPLVon->setDate(DateTimeToQDate(von));
    dtSTPLBis->setDate(DateTimeToQDate(bis));
    // Filling the dates already triggers the dateChanged connections; setting the flag here also
    // covers dates that did not change.
    rangeSet_ = true;
}

void TFrmStplAll::LoadList()
{
    // The end date is passed first, matching TSTPLList::Load, where D1 is the end and D2 the
    // start.
    STPLList.Load(QDateToDateTime(dtSTPLBis->date()), QDateToDateTime(dtSTPLVon->date()));
    pbSTPL->update();
}

void TFrmStplAll::cbTageChange()
{
    // Combo index 0 to 2 becomes the last day 4 to 6 (Friday to Sunday). It is also stored
    // globally for the next opening.
    STPLList.LastDOW = cbTage->currentIndex() + 4;
    LastDOW = STPLList.LastDOW;
    pbSTPL->update();
}

void TFrmStplAll::seHrChange()
{
    // Changing the hours only repaints. The loaded lessons do not depend on the hours shown.
    STPLList.FirstHr = seFirstHr->Value();
    // Deliberately: at least the first hour, so the grid never has no rows.
    STPLList.LastHr = std::max(seLastHr->Value(), STPLList.FirstHr);
    pbSTPL->update();
}

void TFrmStplAll::pbSTPLDblClick(int x, int y)
{
    int weekday, hour, minute;
    STPLList.HitTest(x, y, weekday, hour, minute);
    // The fresh entry lives on the stack and is used only when the click hits no lesson.
    TEntry fresh;
    TEntry* entry = STPLList.FindEntry(hour, minute, weekday);
    if (!entry) {
        entry = &fresh;
        // A new lesson is valid for the shown range at the clicked time and lasts StdDauer
        // minutes. Hour 8, minute 15 and StdDauer 45 give a start of 8.25/24 and an end of 9/24 of
        // a day.
        fresh.Beginn = QDateToDateTime(dtSTPLVon->date()) + (hour + minute / 60.0) / 24;
        fresh.Ende = QDateToDateTime(dtSTPLBis->date()) + (hour + (minute + StdDauer) / 60.0) / 24;
        // A click left of the grid or past the last column can give a weekday outside 1 to 7, so
        // it is clamped.
        fresh.SetWeekday(std::clamp(weekday, 1, 7));
    }
    FrmSTPL->LoadEntry(*entry);
    if (FrmSTPL->ShowModal() == mrOk) {
        if (FrmSTPL->DeleteEntry) {
            // A delete only marks the entry; Save then asks before removing anything.
            entry->Deleted = true;
        } else {
            FrmSTPL->StoreEntry(*entry);
        }
        try {
            STPLList.Save(*entry);
        } catch (const ERowChanged&) {
            // The lessons as the other user left them are shown before the user is told.
            LoadList();
            throw;
        }
        // The split runs after the save, on the entry's TID. Counts of 0 or more are reported,
        // spRefused is silent, and any other negative result is shown as an error code.
        if (FrmSTPL->SplitEntry && !FrmSTPL->DeleteEntry) {
            const int result = dmQuilmar->SplitSerie(entry->TID);
            if (result >= 0) {
                entry->Anzahl = result;
                MessageDlg("Termin wurde in " + IntToStr(result) + " Termine gesplittet.", mtInformation, {mbOK});
            } else if (result != spRefused) {
                MessageDlg(cErrSplit + IntToStr(result), mtError, {mbOK});
            }
        }
        // Reloading clears Items, which may own entry, so nothing uses entry after this call.
        LoadList();
    }
    // Repaints after the dialog whatever its result.
    pbSTPL->update();
}

void TFrmStplAll::btnRasterClick()
{
    TFrmRaster raster;
    raster.ShowModal();
}

void TFrmStplAll::PaintPage(TCanvas& canvas, const TRect& r)
{
    // This is pixels per millimetre vertically, used for the gaps between the title, the grid and
    // the footer.
    const int ppmY = std::max(1, canvas.DeviceCaps(VERTRES) / std::max(1, canvas.DeviceCaps(VERTSIZE)));
    canvas.Brush.SetStyle(bsClear);
    canvas.Font.SetSize(12);
    const int titleHeight = canvas.TextHeight("Stundenplan");
    canvas.TextOut(r.Left + (r.Width() - canvas.TextWidth("Stundenplan")) / 2, r.Top, "Stundenplan");
    canvas.Font.SetSize(8);
    const int small = canvas.TextHeight("Quilmar");
    canvas.TextOut(r.Left, r.Top, "Quilmar");
    canvas.TextOut(r.Right - canvas.TextWidth("Termine"), r.Top, "Termine");
    // The footer name comes from the current row of ADOPersonen only when that table is open and
    // has rows. trimmed() drops the spaces left when a name part is empty.
    const QString user = dmMain->ADOPersonen.Active() && !dmMain->ADOPersonen.IsEmpty()
                             ? dmMain->ADOPersonen.FieldByName("Vorname")->AsString() + " " +
                                   dmMain->ADOPersonen.FieldByName("Famname")->AsString()
                             : QString();
    const QString stamp = FormatDateTime("dd/mm/yy hh:nn", Now());
    canvas.TextOut(r.Left, r.Bottom - small, user.trimmed());
    canvas.TextOut(r.Right - canvas.TextWidth(stamp), r.Bottom - small, stamp);
    // The grid sits between the title and the footer, with about 2 mm below the title and 1 mm
    // above the footer.
    const TRect grid = Rect(r.Left, r.Top + titleHeight + 2 * ppmY, r.Right, r.Bottom - small - ppmY);
    const bool gridLines = STPLList.GridLines;
    STPLList.Paint(canvas, grid);
    STPLList.GridLines = gridLines;
}

void TFrmStplAll::acPrintStplExecute()
{
    // Deliberately: the printer and the copies are chosen first, and Cancel
    // prints nothing; the timetable went to the current printer at once.
    TPrintDialog dialog;
    if (!dialog.Execute())
        return;
    TPrinter* printer = Printer();
    // The copies are this job's only.
    const auto restoreCopies = qScopeGuard([printer, copies = printer->Copies] { printer->Copies = copies; });
    printer->Copies = dialog.Copies;
    printer->Orientation = poLandscape;
    printer->Title = "Stundenplan";
    printer->BeginDoc();
    TCanvas& canvas = *printer->Canvas();
    // The page margins cLeft to cBottom are scaled by pixels per millimetre and divided by 10. For
    // example, 150 at 23 px/mm gives 345 device pixels.
    const int ppmX = std::max(1, canvas.DeviceCaps(HORZRES) / std::max(1, canvas.DeviceCaps(HORZSIZE)));
    const int ppmY = std::max(1, canvas.DeviceCaps(VERTRES) / std::max(1, canvas.DeviceCaps(VERTSIZE)));
    const TRect page = Rect(cLeft * ppmX / 10, cTop * ppmY / 10, printer->PageWidth() - cRight * ppmX / 10,
                            printer->PageHeight() - cBottom * ppmY / 10);
    // Painting the page overwrites the list's cached layout with printer geometry.
    PaintPage(canvas, page);
    printer->EndDoc();
    // The hit test answers for the screen again.
    pbSTPL->update();
}
