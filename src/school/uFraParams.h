#pragma once
// The settings page of the main window: the lookup lists of the table Params,
// the grading options with the list of grading keys, school years, classes,
// groups and year parts, the options of the calendar exchange and the
// service tab. Built on the shell's tab sheet tsParams; its widgets are
// children of the main window as before, under the same names.

#include "core/uPage.h"

#include <QObject>

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TAction;
class TButton;
class TDBGrid;
class TPageControl;
class TPopupMenu;
class TRadioGroup;
class TSpinEdit;
class TTabControl;
class TTabSheet;

class TFraParams : public QObject, public TMainPage {
public:
    TFraParams();
    ~TFraParams() override;

    void Show() override;
    void JahrSelected() override;
    void StartupDone(bool dbReady) override;
    void SchnittartChanged(int schnittart) override;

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
    void btnRestrucDBClick();
    // The shell's command that opens the user administration (uFraParams_User.cpp).
    void acUserExecute();

    // ---- years, classes and groups (settings tab tsKlassen, uFraParams_Klassen.cpp)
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
};

extern TFraParams* FraParams;
