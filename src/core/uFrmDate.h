#pragma once
// The month picker a date button drops down: year and month chosen with
// buttons, a month list and the keys, the day on a one-month calendar.

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <QComboBox>

class TfrmDate : public TForm {
public:
    TfrmDate();

    // Takes the whole date at once, whatever the picker showed before.
    void SetDate(TDateTime date);
    TDateTime GetDate() const;

    QComboBox* cbMonth;
    TPanel* panYear;
    TButton* btnBackY;
    TButton* btnFwdY;
    TButton* btnBackM;
    TButton* btnFwdM;
    TMonthCalendar* Cal;

    void btnBackYClick();
    void btnFwdYClick();
    void btnBackMClick();
    void btnFwdMClick();
    void cbMonthChange();
    void CalClick();
    void CalDblClick();
    void FormKeyDown(Word& key, TShiftState shift);
    void FormKeyUp(Word& key, TShiftState shift);

private:
    // A year or month change keeps the day; a day that the new month lacks
    // refuses the change with the invalid-date error, shown to the user.
    void changeYear(int year);
    void changeMonth(int month);
    void checkDay(int year, int month) const;
    void showDate();
    // Closes with OK or Cancel; closing the window otherwise answers Cancel.
    void finish(int result);

    int year_;
    int month_;
    int day_;
};
