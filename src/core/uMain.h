#pragma once
// The main window: menus, actions and the page control whose pages carry the
// program's main views. The window serves every subsystem; each page is built
// and driven by member definitions next to its subsystem
// (uMain_<concern>.cpp in that folder).

#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

#include <QStringList>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBImage;
class TDBLookupComboBox;
class TDBMemo;
class TDBNavigator;
class TFrmSplash;
class TImage;
class TMatrix;
class TPanel;
class TRadioGroup;
class TTabControl;

class TFrmMain : public TForm {
public:
    TFrmMain();
    ~TFrmMain() override;

    // ---------------------------------------------------------- shell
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
    TPopupMenu* popMatrix;
    TPopupMenu* popArbeit;
    TPopupMenu* popKey;
    QLabel* StatusBar;

    void FormCreate();
    void FormDestroy();
    void StartupDone(TMessage& msg);
    void pcMainChange();
    void RefreshPage(bool reload);
    void UpdateCaption();
    QString PageTitle(int page) const;
    void GotoKorrektur(int NGID);
    void WndProc(TMessage& msg) override;
    void FormKeyDown(Word& key, TShiftState shift);
    void mnFunktionClick(QAction* item);
    void mnTerminClick();
    void mnUPLClick();
    void acPrintExecute();
    void acHelpExecute();
    void acCloseExecute();
    void mnAnzeigeClick();
    void DBGrid3DblClick();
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
    void WMMatrixChanged(TMessage& msg);
    void WMKorrekturRefresh(TMessage& msg);
    void WMParamsChanged(TMessage& msg);
    void WMNotify(TMessage& msg);
    void WMReformChanged(TMessage& msg);
    void WMUpdateCaption(TMessage& msg);
    void WMShowForm(TMessage& msg);

    // ---------------------------------------------------------- student page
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
    void BuildSchuelerPage();
    void pcSchuelerChange();
    void mnSortClick(QAction* item);
    void mn_SortClick();
    void cbKlassenAChange();
    void cbKlassenBChange();
    void cbJahreBChange();
    void FitPicture();

    // ---------------------------------------------------------- grade pages (views of the grade book)
    QComboBox* cbKGN;
    QComboBox* cbFN;
    QComboBox* cbSchnittArt;
    QCheckBox* cbReformiert;
    TMatrix* sgNoten;
    QComboBox* cbKlGrKorr;
    QComboBox* cbFachKorr;
    QComboBox* cbArbeit;
    QComboBox* cbSchluessel;
    TMatrix* sgMatrix;
    QComboBox* cbGruppeL;
    QComboBox* cbFachL;
    QComboBox* cbSchueler;
    QCheckBox* cbAlleNoten;
    TImage* ImageL;
    QDateEdit* dtVorgabe;
    QDateEdit* dtKorr;
    std::vector<double> SumHJ, CntHJ;
    QFont VerticalFont;
    void BuildNotenPages();
    void SetupNotenGrid();
    void SetupMatrixGrid();
    void BuildNotenMatrizen();
    void LoadNotenGrid();
    void ReloadArbeiten();
    void SetAktNGID(int NGID);
    void LoadSchuelerList();
    void ShowArbeitInfo();
    void InitLeistung();
    void LoadLeistung();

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
    void BuildParamsPage();
    void BuildParameterTab();
    void BuildNotengebungTab();
    void BuildKlassenTab();
    void BuildSyncTab();
    void pcEinstellungenChange();
    void LoadSettingsControls();
    void UpdateJSub();

    // ---------------------------------------------------------- debug page
    void BuildDebugPage();

private:
    void buildMenus();
    void buildActions();
    void buildMirroredMenu();
    void wireMessages();
    TFrmSplash* splash_ = nullptr;
    QStringList gridNames_;
    std::vector<QObject*> objects_;
};

extern TFrmMain* FrmMain;
// The main window's shared column width of grade grids.
extern int NumColWidth;
