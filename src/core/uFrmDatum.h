#pragma once
// The modal month-calendar dialog behind ChooseDate.

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <QLabel>

class TFrmDatum : public TForm {
public:
    TFrmDatum();

    // Shows the date on the calendar and in the label.
    void SetDatum(TDateTime date);
    TDateTime Datum() const { return Calendar->Date(); }

    TMonthCalendar* Calendar;
    QLabel* lbDatum;
    TButton* btnOK;
    TButton* btnCancel;

    void CalendarClick();
    void CalendarDblClick();
};

// The dialog ChooseDate shows when one is kept here; without one it makes
// its own for the call.
extern TFrmDatum* FrmDatum;

// Lets the user pick a date, starting at date; on OK the chosen date is
// written back and the answer is true.
bool ChooseDate(TDateTime& date);
