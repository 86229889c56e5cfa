#pragma once
// The main window, the program's shell: menus, actions, the selectors and the
// page control. The pages themselves are classes of their subsystems behind
// TMainPage (core/uPage.h), plugged in by the main block; the window knows
// them only through that interface.

#include "core/uPage.h"
#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class TDateButton;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBImage;
class TDBLookupComboBox;
class TDBMemo;
class TDBNavigator;
class TFrmSplash;
class TStringGrid;
class TPanel;
class TRadioGroup;
class TTabControl;

class TFrmMain : public TForm {
public:
    TFrmMain();
    ~TFrmMain() override;

    // ---------------------------------------------------------- shell
    // The pages of pcMain, in the order they are built; the menu Funktion
    // and the stored PageIndex reach the first five.
    enum MainPage { pgSchueler, pgNoten, pgKorrektur, pgLeistung, pgParams, pgDebug };
    TPageControl* pcMain;
    TTabSheet* tsSchueler;
    TTabSheet* tsNoten;
    TTabSheet* tsKorrektur;
    TTabSheet* tsLeistung;
    TTabSheet* tsParams;
    TTabSheet* tsDebug0;
    QMenu* mnDatei;
    QMenu* mnFunktion;
    QMenu* mnKorr;
    QMenu* mnAnzeige;
    QMenu* mn_Sort;
    TAction* acOpenDB;
    TAction* acPrint;
    TAction* acKennwort;
    TAction* acUser;
    TAction* acClose;
    TAction* acHelp;
    QAction* mnBackup;
    QAction* mnRestore;
    QAction* mnTermin;  // connected when the calendar is plugged in
    QAction* mnUPL;     // connected when lesson planning is plugged in
    TPopupMenu* popMatrix;
    TPopupMenu* popArbeit;
    TPopupMenu* popKey;
    QLabel* StatusBar;

    void FormCreate();
    void FormDestroy();
    void FormCloseQuery(bool& CanClose);
    void StartupDone(TMessage& msg);
    // Start-up ends without the database: the splash must not stay behind.
    void FreeSplash();
    void pcMainChange();
    void RefreshPage(bool reload);
    void UpdateCaption();
    QString PageTitle(int page) const;
    void WndProc(TMessage& msg) override;
    void FormKeyDown(Word& key, TShiftState shift);
    void mnFunktionClick(QAction* item);
    void acHelpExecute();
    void acCloseExecute();
    void acOpenDBExecute();
    void mnBackupClick();
    void mnRestoreClick();
    void acKennwortExecute();
    // The sort menu orders the student lists of every page.
    void mnSortClick(QAction* item);
    void mn_SortClick();

    // The change messages.
    void WMSelectionChanged(TMessage& msg);
    void WMFachChanged(TMessage& msg);
    void WMSchuelerChanged(TMessage& msg);
    void WMJahrChanged(TMessage& msg);
    void WMSortChanged(TMessage& msg);
    void WMParamsChanged(TMessage& msg);
    void WMNotify(TMessage& msg);
    void WMUpdateCaption(TMessage& msg);

    // The subsystems' pages, plugged in by the main block; the window owns them.
    void AddPage(MainPage index, std::unique_ptr<TMainPage> page);
    TMainPage* Page(int index) const;
    // The print centre's correction aid, set when printing is plugged in.
    std::function<void(bool preview)> OnPrintKorrekturhilfe;

    // The print centre prints or previews the correction aid, when it is plugged in.
    void PrintKorrekturhilfe(bool preview);

    // ---------------------------------------------------------- debug page
    void BuildDebugPage();

private:
    void buildMenus();
    void buildActions();
    void showPageMenus();
    void wireMessages();
    // What the change messages of one pass of the event loop ask of the
    // pages, done once after them: a change of year posts a message for each
    // list that follows the year, and each would reload the page.
    struct TPendingChanges {
        bool scheduled = false;
        bool jahr = false;       // the pages follow the new year
        bool refresh = false;    // the page is refreshed
        bool reload = false;     // ... and reloads its data
        bool selection = false;  // the pages follow the new class or group
    } pending_;
    void scheduleChanges();
    void applyChanges();
    TFrmSplash* splash_ = nullptr;
    bool splashRaised_ = false;
    QStringList gridNames_;
    std::vector<QObject*> objects_;
    std::vector<std::unique_ptr<TMainPage>> pages_;
};

extern TFrmMain* FrmMain;
// The main window's shared column width of grade grids.
extern int NumColWidth;
