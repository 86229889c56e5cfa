#pragma once
// The appointment editor: times, text and notes, the options of the box,
// and pages for the series, its exceptions, the alarm and the class and
// subject of a lesson.

#include "calendar/uTermin.h"
#include "platform/Forms.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimeEdit;
class TButton;
class TPageControl;
class TRadioGroup;
class TSpinEdit;
class TTabSheet;
class TfraKlGrFach;

// The pages of pcTermin.
enum TEditTerminPage { epSerie, epAusnahmen, epAlarm, epKlasseFach };

// The Flags bits the editor shows and so rebuilds; every other bit of a box
// (colour variant, split marker, inactive ...) is kept as it was.
inline constexpr int kEditorFlags = tfDescription | tfExceptions | tfNotes | tfSerie | tfAlarm | tfAnFeiertagen;

class TFrmEditTermin : public TForm {
public:
    TFrmEditTermin();

    QDateEdit* dtVon;
    QTimeEdit* dtVonTime;
    QDateEdit* dtBis;
    QTimeEdit* dtBisTime;
    QPlainTextEdit* mmText;
    QPlainTextEdit* mmNotes;
    QCheckBox* cbWH;
    QCheckBox* cbAlarm;
    QCheckBox* cbArchived;
    QCheckBox* cbSecret;
    QCheckBox* cbNoTime;
    QCheckBox* cbStpl;
    TSpinEdit* seStdNr;
    TButton* btnOK;
    TButton* btnCancel;
    TButton* btnHelp;
    TButton* btnDelete;
    TButton* btnArchiv;
    TButton* btnSplit;
    TPageControl* pcTermin;
    TTabSheet* tsSerie;
    TTabSheet* tsAusnahmen;
    TTabSheet* tsAlarm;
    TTabSheet* tsKlasseFach;
    // Series.
    QDateEdit* dtGVon;
    QDateEdit* dtGBis;
    QCheckBox* cbNoRTime;
    TRadioGroup* rgRepeatType;
    QWidget* panWeekly;
    TSpinEdit* seRepeatFreq;
    QListWidget* cbRepeatWOn;
    QWidget* panMonthly;
    QComboBox* cbRepeatMOn;
    QLabel* lbRepeatMonth;  // the month of a yearly series on the n-th weekday
    TSpinEdit* seRepeatStartWeek;
    // Exceptions.
    QListWidget* lbExceptions;
    QDateEdit* dtException;
    TButton* btnAddException;
    TButton* btnDelException;
    QCheckBox* cbAllTime;
    // Alarm.
    TSpinEdit* seAlarm;
    QComboBox* cbAlarmUnit;
    // Class and subject.
    TfraKlGrFach* KlGrF;

    void LoadFromTermin(const TTermin& termin);
    void StoreToTermin(TTermin& termin) const;
    // The occurrence being edited.
    void SetDate(TDateTime date);
    // A copy of the box as it was loaded; nullptr before the first load.
    const TTermin* GetTermin() const { return loaded_ ? &termin_ : nullptr; }
    bool DeleteFlag = false;
    bool SplitFlag = false;

    void UpdateControls();
    void rgRepeatTypeClick();
    void btnAddExceptionClick();
    void btnDelExceptionClick();
    void FormCloseQuery(bool& canClose);

private:
    QWidget* buildSeriePage();
    QWidget* buildAusnahmenPage();
    QWidget* buildAlarmPage();
    TDateTime beginn() const;
    TDateTime ende() const;
    int weekdayBits() const;
    void showExceptions(const QByteArray& buffer);

    TTermin termin_;
    bool loaded_ = false;
    int flags_ = 0;
    bool hasDocuments_ = false;
    // A damaged exception buffer is written back as read.
    bool exceptionsLocked_ = false;
};
