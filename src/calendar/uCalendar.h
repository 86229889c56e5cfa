#pragma once
// The calendar window: one to seven days side by side, moving through the
// calendar, adding, editing, moving, archiving and deleting appointments and
// tasks, and the way to the timetable, the holidays and lesson planning.

#include "platform/Forms.h"

#include <functional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QMenu;
class TAction;
class TButton;
class TFrmEditTermin;
class TPanel;
class TPopupMenu;
class TSpinEdit;
class TTag;
class TTermin;

// The codes of the registered message "wmQuilmar" the window answers (its wParam).
enum TCalendarCode { ccCloseRequest = 4, ccToFront = 202, ccToFront2 = 203, ccHandshake = 255 };

class TFrmCalendar : public TForm {
public:
    TFrmCalendar();
    ~TFrmCalendar() override;

    TPanel* panTop;
    QWidget* panDays;
    TTag* Tag1;
    std::vector<TTag*> Tage;  // Tage[0] is Tag1
    QDateEdit* DatePicker;
    QLabel* lbDate;
    QCheckBox* cbShowArchived;
    TSpinEdit* seStartzeit;
    TSpinEdit* seEndzeit;
    TButton *btnBack7, *btnBack1, *btnVor1, *btnVor7;
    TPopupMenu* popTermin;
    QMenu* mnMinuten;

    TAction *ac1Tag, *ac2Tag, *ac5Tag, *ac6Tag, *ac7Tag;
    TAction *acVor1, *acVor7, *acBack1, *acBack7;
    TAction *acStartMinus, *acStartPlus, *acEndMinus, *acEndPlus;
    std::vector<TAction*> acMinutes;  // acMinutes5 .. acMinutes60; tag = the TMinTick index
    TAction *acFont, *acAddTermin, *acAddAufgabe, *acEditTermin, *acDelTermin, *acArchTermin, *acUPL;
    TAction *acPrint, *acSTPL, *acFerien, *acParams, *acReload, *acHelp, *acOutlook, *acClose;

    TFrmEditTermin* FrmEditTermin = nullptr;  // created once, kept
    // "Drucken...": the print centre on its appointments for the date; set
    // by the print centre, which lives in a later folder.
    static std::function<void(TDateTime date)> PrintHandler;

    // One exchange with the external calendar, which lies above this folder:
    // the main block sets it. Raises what ends the run.
    static std::function<void()> OnSyncOutlook;

    // ---- what is shown
    int DayCount() const { return static_cast<int>(Tage.size()); }
    void SetDayCount(int n);
    TDateTime AktDatum() const { return aktDatum_; }
    void SetAktDatum(TDateTime date);
    // The day view showing date, nullptr when none does.
    TTag* TagOf(TDateTime date) const;
    void ReloadAll();
    void LayoutDays();

    // ---- appointments
    // Opens the editor on a box of day and stores, deletes or splits as the
    // editor was left.
    void EditTermin(TTag* day, TTermin* box);
    // A new appointment (or task) on the day of the current date: at 08:00
    // from a menu, else at the time of the last click into the day.
    void NewTermin(bool fromMenu, bool aufgabe);
    // The day and box the popup menu was opened on.
    void popTerminPopup(TTag* day, TTermin* box);
    TTag* PopupTag() const { return popupTag_; }
    TTermin* PopupBox() const;

    // ---- handlers
    void acDayCountExecute(int n);
    void acMoveExecute(int days);
    void acStartMinusExecute();
    void acStartPlusExecute();
    void acEndMinusExecute();
    void acEndPlusExecute();
    void seStartzeitChange();
    void seEndzeitChange();
    void acMinutesExecute(int index);
    void acFontExecute();
    void acEditTerminExecute();
    void acDelTerminExecute();
    void acArchTerminExecute();
    void acUPLExecute();
    // Opens lesson planning on the lesson TID (0: on none); set by the main
    // block, as lesson planning is built on the calendar.
    static std::function<void(int TID)> OpenPlanning;
    void acPrintExecute();
    void acSTPLExecute();
    void acFerienExecute();
    void acHelpExecute();
    void acOutlookExecute();
    void cbShowArchivedClick();
    void panTopDblClick();
    void FormShow();
    void FormClose();
    void WndProc(TMessage& msg) override;
    bool CloseRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildTopPanel();
    TTag* newTag();
    void applyHours(int first, int last);
    void askSync();
    void loadFont();
    void saveFont() const;
    // Tells a failed store or delete and shows again what is stored.
    void reportFailure(const QString& what, const QString& reason);

    TDateTime aktDatum_ = 0;
    bool settingDate_ = false;
    HWND partner_ = 0;
    bool closeRequested_ = false;
    TTag* popupTag_ = nullptr;
    quint64 popupBox_ = 0;  // serial of the box under the popup menu
};

extern TFrmCalendar* FrmCalendar;
