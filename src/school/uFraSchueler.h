#pragma once
// The students page of the main window: the students of the current class in
// a grid beside the tabs of the student's record, the photo, absences, verbal
// assessments, group membership and the class assignment between years.
// Built on the shell's tab sheet tsSchueler; its widgets are children of the
// main window as before, under the same names.

#include "core/uPage.h"

#include <QObject>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;
class TAction;
class TButton;
class TDateButton;
class TDBEdit;
class TDBGrid;
class TDBImage;
class TDBMemo;
class TDBText;
class TSpinEdit;
class TDBNavigator;
class TPageControl;
class TPanel;

class TFraSchueler : public QObject, public TMainPage {
public:
    TFraSchueler();
    ~TFraSchueler() override;

    void Show() override;
    void Refresh(bool reload) override;
    void SchuelerChanged() override;
    void ReloadFromOtherInstance() override;
    QString CaptionDetail() const override;
    void PageChange() override;
    void KeyDown(Word& key, TShiftState shift) override;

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
    // The check lists (school/uFraSchueler_Listen.cpp).
    TDBGrid* dbgListentext;
    TDBText* dbtInfoMarke;
    TDBMemo* dbmListe;
    TSpinEdit* udFlag;
    QLabel* lbDate;
    TButton* btnListendatum;
    TButton* btnNeueListe;
    TButton* btnDelListe;
    TButton* btnPrevListe;
    TButton* btnPrintListe;
    TDBGrid* dbgListen;
    // selectors: the row of the class and group boxes, at the tab's top.
    void BuildListenTab(QWidget* page, QBoxLayout* selectors);
    void BindListenTab();
    void ShowListe();
    void udFlagClick();
    void btnListendatumClick();
    void dbgListenDblClick();
    // Binds the page's data controls to the data modules once they exist.
    void BindSchuelerPage();
    void pcSchuelerChange();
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
    void showFehlSchueler();

    // Import and export of students (school/uFraSchueler_ImpExp.cpp).
    TAction* acImport;
    TAction* acSExport;
    void BuildImpExpActions();
    void acImportExecute();
    void acSExportExecute();
};

extern TFraSchueler* FraSchueler;
