/*
 * Builds the dialog that asks whether a delete takes one occurrence of a series or the whole
 * series, and reports the answer only through the modal result of the pressed button. The caller
 * fills the text with SetInfo before showing it: btnSelected gives mrOk and bntAll gives mrAll.
 */
#include "calendar/uFrmDelTermin.h"

#include "platform/StdCtrls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFrmDelTermin::TFrmDelTermin()
{
    setObjectName("FrmDelTermin");
    SetCaption("Termine löschen");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    layout->addWidget(new QLabel("Löschen eines Serientermins:", Client()));
    lbInfo = new QLabel(Client());
    lbInfo->setObjectName("lbInfo");
    lbInfo->setWordWrap(true);
    layout->addWidget(lbInfo, 1);
    btnSelected = new TButton(Client(), "btnSelected", "Aktuellen Termin löschen");
    btnSelected->ModalResult = mrOk;
    bntAll = new TButton(Client(), "bntAll", "Alle Termine löschen");
    bntAll->ModalResult = mrAll;
    bntAll->setToolTip("Alle Termine der Serie löschen");
    btnCancel = MakeCancelButton(Client());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelected);
    buttons->addWidget(bntAll);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(420, 140);
}

void TFrmDelTermin::SetInfo(const QString& text, TDateTime date)
{
    lbInfo->setText(text);
    // A date of zero or less keeps the generic caption "Aktuellen Termin löschen" and adds no
    // tooltip, so the dialog still reads correctly when no occurrence date is known.
    if (date > 0) {
        btnSelected->setText("Termin vom " + DateToStr(date) + " löschen");
        btnSelected->setToolTip("Nur aktuellen Termin löschen");
    }
}
