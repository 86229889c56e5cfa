#pragma once
// The main window: menus, actions and the page control whose pages carry the
// program's main views. The window serves every subsystem; each page is built
// and driven by member definitions next to its subsystem
// (uMain_<concern>.cpp in that folder).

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
    void btnRestrucDBClick();
    void acOpenDBExecute();
    void mnBackupClick();
    void mnRestoreClick();
    void acKennwortExecute();
    void acUserExecute();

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

    // ---------------------------------------------------------- student page
    // The pages of pcSchueler; those from tabUebungen on carry no tab.
    enum SchuelerTab {
        tabStamm,
        tabAdressen,
        tabNotizen,
        tabVerbal,
        tabFehl,
        tabGruppen,
        tabListen,
        tabZuordnung,
        tabUebungen,
        tabService,
        tabDebug
    };
    TPageControl* pcSchueler;
    QComboBox* cbKlasse0;
    TDBGrid* dbgSchueler;
    TDBNavigator* dbnSchueler;
    TDBEdit* dbedFamname;
    QComboBox* cbKlasse03;
    QComboBox* cbGruppe03;
    QComboBox* cbKlasse6;
    QComboBox* cbGruppe6;
    QComboBox* cbGruppen6;
    QComboBox* cbKlasseFehl;
    QComboBox* cbSchuelerFehl;
    QComboBox* cbKlassenA;
    QComboBox* cbKlassenB;
    QComboBox* cbJahreB;
    QCheckBox* cbAbgemeldetA;
    QCheckBox* cbAbgemeldetB;
    QComboBox* cbKlGrL;
    QComboBox* cbTyp0;
    TPanel* panImage;
    TDBImage* DBImage;
    TDateButton* btnGebDat;
    TDBGrid* dbgVorklassen;
    TAction* acOpenPic;
    TAction* acPastePic;
    TAction* acCutPic;
    TAction* acCopyPic;
    TAction* acDelPic;
    TDBGrid* dbgFehl;
    TDBGrid* dbgFehlSum;
    TButton* btnFehlNeu;
    TButton* btnFehlEdit;
    TButton* btnFehlDel;
    TButton* btnFehlPost;
    TDBGrid* dbgNGSchueler;
    TDBGrid* dbgGSchueler;
    TAction* acSzuG;
    TAction* acSvonG;
    TAction* acAlleZuG;
    TAction* acAlleVonG;
    TAction* acGruppeLeeren;
    QLabel* lbJahrA;
    TButton* btnKeineKlasse;
    TButton* btnNeueKlasse;
    TDBGrid* dbgSA;
    TDBGrid* dbgSB;
    TButton* btnA2B;
    TButton* btn2B;
    TButton* btnDelA;
    TButton* btnDelB;
    void BuildSchuelerPage();
    void BuildStammTab(QWidget* page);
    void BuildAdressenTab(QWidget* page);
    void BuildFehlTab(QWidget* page);
    void BuildGruppenTab(QWidget* page);
    void BuildZuordnungTab(QWidget* page);
    // Binds the page's data controls to the data module once it exists.
    void BindSchuelerPage();
    void pcSchuelerChange();
    void mnSortClick(QAction* item);
    void mn_SortClick();
    void cbKlassenAChange();
    void cbKlassenBChange();
    void cbJahreBChange();
    void btnKeineKlasseClick();
    void btnNeueKlasseClick();
    void FitPicture();
    void acOpenPicExecute();
    void acPastePicExecute();
    void acCutPicExecute();
    void acCopyPicExecute();
    void acDelPicExecute();
    void btnFehlNeuClick();
    void btnFehlEditClick();
    void btnFehlDelClick();
    void btnFehlPostClick();

    // ---------------------------------------------------------- grade pages (grades/uFra*.h)
    // The print centre prints or previews the correction aid, when it is plugged in.
    void PrintKorrekturhilfe(bool preview);

    // ---------------------------------------------------------- settings page
    TPageControl* pcEinstellungen;
    TTabSheet* tsParameter;
    TTabSheet* tsNotengebung;
    TTabSheet* tsKlassen;
    TTabSheet* tsSync;
    QComboBox* cbJahr;
    QSpinBox* seJSubCnt;
    QLabel* lbJSubCnt;
    QComboBox* cbKeys;
    QPlainTextEdit* memoRestruc;
    TTabControl* tcParams;
    TDBGrid* dbgParam;
    TPopupMenu* popParam;
    TAction* acNewParam;
    TAction* acParamEdit;
    TAction* acNachOben;
    TAction* acNachUnten;
    TAction* acParamDisable;
    TAction* acDelParam;
    int ParamPTyp = 1;  // the list kind the parameter tab shows
    TSpinEdit* seMaxNote;
    QCheckBox* cbInvers;
    QLineEdit* edWarnNote;
    QComboBox* cbSchnittart2;
    QComboBox* cbRunden;
    QCheckBox* cbTendenz;
    QComboBox* cbTend;
    TAction* acEditKey2;
    TAction* acDelKey;
    TButton* btnEditKey;
    TButton* btnDelKey;
    TSpinEdit* seSyncBackTime;
    TRadioGroup* rgOutlkSyncMode;
    QCheckBox* cbAllT;
    // Set while the settings controls are filled, and until they first are:
    // their change handler writes nothing meanwhile.
    bool Loading = true;
    void BuildParamsPage();
    void BuildParameterTab();
    void BuildNotengebungTab();
    void BuildKlassenTab();
    void BuildSyncTab();
    void pcEinstellungenChange();
    void tcParamsChange();
    void LoadSettingsControls();
    void ParamChange();
    void edWarnNoteExit();
    void FitParamGrid();
    void acNewParamExecute();
    void acParamEditExecute();
    void acNachObenExecute();
    void acNachUntenExecute();
    void acParamDisableExecute();
    void acDelParamExecute();
    void acDelKeyExecute();
    void UpdateKeyButtons();
    void UpdateJSub();
    // The part count box and its label show the stored parts of the year.
    void ShowJSubCount();

    // ---- years, classes and groups (settings tab tsKlassen)
    TDBGrid* dbgKlassen;
    TDBGrid* dbgGruppen;
    TDBGrid* dbgJSub;
    TPopupMenu* popKG;
    TButton* btnNeuesJahr;
    TAction* acKGNeu;
    TAction* acGNeu;
    TAction* acKGEdit;
    TAction* acGEdit;
    TAction* acKGDelete;
    TAction* acGDelete;
    TAction* acHJplus;
    TAction* acHJMinus;
    TAction* acHJEdit;
    TAction* acDelJahr;
    void acKGNeuExecute();
    void acGNeuExecute();
    void acKGEditExecute();
    void acGEditExecute();
    void acKGDeleteExecute();
    void acGDeleteExecute();
    void acHJplusExecute();
    void acHJMinusExecute();
    void acHJEditExecute();
    void acDelJahrExecute();
    void btnNeuesJahrClick();
    void popKGPopup();

    // ---------------------------------------------------------- debug page
    void BuildDebugPage();

private:
    void buildMenus();
    void buildActions();
    void showPageMenus();
    void wireMessages();
    TFrmSplash* splash_ = nullptr;
    QStringList gridNames_;
    std::vector<QObject*> objects_;
    std::vector<std::unique_ptr<TMainPage>> pages_;
};

extern TFrmMain* FrmMain;
// The main window's shared column width of grade grids.
extern int NumColWidth;
