#include "core/uFrmDatum.h"

#include <memory>

TFrmDatum* FrmDatum = nullptr;

TFrmDatum::TFrmDatum()
{
    setObjectName(QStringLiteral("FrmDatum"));
    SetCaption(QStringLiteral("Datum"));
    SetBorderStyle(bsDialog);

    QWidget* client = Client();
    Calendar = new TMonthCalendar(client, QStringLiteral("Calendar"));
    btnOK = MakeOkButton(client);
    btnCancel = MakeCancelButton(client);
    lbDatum = new QLabel(client);
    lbDatum->setObjectName(QStringLiteral("lbDatum"));

    // The buttons stand right of the calendar with the same gap on both
    // sides of them; the window is as high as the calendar.
    const QSize cal = Calendar->sizeHint();
    const QSize btn = btnOK->sizeHint();
    const int gap = 8;
    Calendar->setGeometry(0, 0, cal.width(), cal.height());
    btnOK->setGeometry(cal.width() + gap, gap, btn.width(), btn.height());
    btnCancel->setGeometry(cal.width() + gap, 2 * gap + btn.height(), btn.width(), btn.height());
    lbDatum->setGeometry(cal.width() + gap, 3 * gap + 2 * btn.height(), btn.width(), btn.height());
    const int clientWidth = cal.width() + btn.width() + 2 * (btnOK->x() - cal.width());
    setFixedSize(clientWidth, cal.height());

    Calendar->OnClick = [this] { CalendarClick(); };
    Calendar->OnDblClick = [this] { CalendarDblClick(); };
}

void TFrmDatum::SetDatum(TDateTime date)
{
    Calendar->SetDate(date);
    lbDatum->setText(DateToStr(date));
}

void TFrmDatum::CalendarClick() { lbDatum->setText(DateToStr(Calendar->Date())); }

void TFrmDatum::CalendarDblClick() { SetModalResult(mrOk); }

bool ChooseDate(TDateTime& date)
{
    // The dialog of the main block when there is one, else one for this call.
    std::unique_ptr<TFrmDatum> own;
    TFrmDatum* form = FrmDatum;
    if (!form) {
        own = std::make_unique<TFrmDatum>();
        form = own.get();
    }
    form->SetDatum(date);
    if (form->ShowModal() != mrOk)
        return false;
    date = form->Datum();
    return true;
}
