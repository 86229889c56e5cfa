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
#include <memory>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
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
class TCanvas;
class TFrmSplash;
class TImage;
class TMatrix;
class TNote;
class TNotenMatrix;
struct TSchnittKontext;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class TStringGrid;
class TNotengruppe;
class TKeyParam;
class TNote;
class TStringGrid;
class TPanel;
class TRadioGroup;
class TTabControl;
struct TRect;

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
    void WMMatrixChanged(TMessage& msg);
    void WMKorrekturRefresh(TMessage& msg);
    void WMParamsChanged(TMessage& msg);
    void WMNotify(TMessage& msg);
    void WMReformChanged(TMessage& msg);
    void WMUpdateCaption(TMessage& msg);
    void WMShowForm(TMessage& msg);

    // The subsystems' pages, plugged in by the main block; the window owns them.
    void AddPage(MainPage index, std::unique_ptr<TMainPage> page);
    TMainPage* Page(int index) const;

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
    void ReloadArbeiten();
    void LoadSchuelerList();
    void ShowArbeitInfo();
    void InitLeistung();
    void LoadLeistung();
    // ---- performance overview (grades/uMain_Leistung.cpp)
    TPanel* panLStatus;
    TDBNavigator* dbnLeistung;
    TPageControl* pcLeistung;
    TTabSheet* tsLImage;
    TTabSheet* tsLListe;
    TTabSheet* tsLUeb;
    TDBGrid* dbgNoten;
    TMatrix* sgLUeb;
    TAction* acPrintLGraph;
    std::vector<std::shared_ptr<TNote>> LNoten;  // the student's grades, in query order
    std::vector<int> LHJVon, LHJBis;             // the whole days of the year parts
    bool LeistungInit = false;
    void BuildLeistungPage(QBoxLayout* layout);
    void DrawLeistung(TCanvas& canvas, const TRect& R);
    void DrawLeistungImage();
    void FillLeistungUebersicht();
    void cbAlleNotenClick();
    void tsLeistungResize();
    void ImageLMouseMove(int x, int y);
    void acPrintLGraphExecute();

    // ---- grade grid page (grades/uMain_NotenGrid.cpp)
    QCheckBox* cbShowDeleted = nullptr;
    TPanel* panNoten = nullptr;
    TPanel* panStatusLeft = nullptr;
    TPanel* panStatusRight = nullptr;
    TStringGrid* sgNStat = nullptr;
    QScrollArea* sbNotenBack = nullptr;
    QWidget* sbNoten = nullptr;
    QScrollBar* sbSchueler = nullptr;
    TAction* acAdjust = nullptr;
    TAction* acGetNoten = nullptr;
    // Item 0 stands for no block; items 1.. are the grade types in their order.
    std::vector<TNotenMatrix*> NotenMatrizen{nullptr};
    int SchuelerCount = 0;
    void BuildNotenGrid(QWidget* page, QVBoxLayout* layout);
    TNotenMatrix* CreateNotenMatrix(int index);
    // Lays the page out again when the year's number of parts has changed.
    void AdjustNotenLayout();
    // 0 when loaded, -1 when the user may not read the class and subject.
    int LoadNotenGrid();
    void RecalcAll();
    void RecalcRow(int row);
    void RecalcColumns();
    void ShowTypAnteile();
    void SetSchuelerCount(int n);
    bool IsNoteInRange(const TNote& note);
    TDateTime GetVorgabeDatum();
    void DrawCell(QObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
    void DrawSpaltenCell(QObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
    void DrawNoteCell(TStringGrid* grid, TNote* note, int ACol, int ARow, const TRect& Rect);
    void DrawSchnittCell(TStringGrid* grid, int ACol, int ARow, const TRect& Rect);
    void SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
    void SyncGridSelection(TMatrix* sender, int row);
    void nGridEditText(QObject* Sender, int ACol, int ARow, const QString& Value);
    void NotenMouseDown(QObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void topLeftChanged(QObject* Sender);
    void NotenDblClick(QObject* Sender);
    void sgNotenDblClick();
    void cbSchnittArtChange();
    void cbReformiertClick();
    void sbSchuelerChange();
    void KategorieClick(QAction* item);
    void acAdjustExecute();
    void acGetNotenExecute();
    // The hint of a cell of the page's grids.
    QString NotenGridHint(TStringGrid* grid, int col, int row);
    // Commits a grade being typed on the page.
    void EndNotenEdit();

    // ---- correction aid (grades/uMain_Korrektur.cpp)
    // The columns of sgMatrix; the task columns follow from kmAufgabe1 on.
    enum KorrSpalte { kmNr, kmKatNr, kmName, kmSumme, kmSchnitt, kmNote, kmAnm, kmAufgabe1 };
    TPanel* panKorrTop;
    QLineEdit* edAnmerkung;
    TButton* btnNeu;
    QLabel* lbDebug;
    QLabel* lbDebug2;
    TPanel* panXStat;
    TStringGrid* sgXStat;
    TStringGrid* sgXTeil;
    TAction *acNeueArbeit, *acEditArbeit, *acDelArbeit, *acAdjustArbeit, *acAddCol, *acDelCol, *acUpdateNG;
    TAction *acShowHideSumme, *acShowHideSchnitt, *acShowHideAnm;
    TAction *acEditKey, *acEditThisKey, *acNewKey, *acNoKey, *acBasisKey, *acChangeKey;
    TAction *acPunkte, *acDelXNote, *acPrevKorr, *acPrintKorr;
    // The key in force on the test shown; shared so that the window, whose
    // header does not know the key type, can free it.
    std::shared_ptr<TKeyParam> AktKey;
    bool KorrLoading = false;  // a test is being loaded: no questions, nothing stored
    void BuildKorrektur();
    // The test chosen in cbArbeit: its NGID, -1 when none.
    int GetAktNGID();
    std::shared_ptr<TNotengruppe> GetAktNotengruppe();
    void SetAktNGID(int NGID);
    void LoadArbeitMatrix();
    void cbArbeitChange();
    void EnableKorrektur(bool on);
    // A test is chosen and the user may change the grades of the current
    // class and subject.
    bool CanWriteArbeit();
    void SetAktKey(std::unique_ptr<TKeyParam> key);
    void RecalcMatrix();
    void RecalcStatistik();
    bool ReadMatrixRow(int row);
    void ComputeMatrixRow(int row);
    void SaveMatrixRow(int row);
    TNote* GetMatrixNote(int row) const;
    TNote* GetOrCreateMatrixNote(int row);
    // Puts the row's grade back as it is stored, or none when it is not.
    void ReadBackMatrixNote(int row);
    bool CanDelAufgabe();
    void EditAktKey(bool copy);
    void LayoutXStat();
    void sgMatrixSetEditText(int col, int row, const QString& value);
    void acNeueArbeitExecute();
    void acEditArbeitExecute();
    void acDelArbeitExecute();
    void acAdjustArbeitExecute();
    void acAddColExecute();
    void acDelColExecute();
    void acUpdateNGExecute();
    void acShowHideExecute(int col);
    void acChangeKeyExecute();
    void acBasisKeyExecute();
    void acNoKeyExecute();
    void acNewKeyExecute();
    void acPunkteExecute();
    void acDelXNoteExecute();
    void popKeyPopup();
    void popMatrixPopup();
    void popArbeitPopup();
    // The print centre prints or previews the correction aid (printing/uMain_Print.cpp).
    void PrintKorrekturhilfe(bool preview);

    // ---------------------------------------------------------- settings page
    // The key button of the settings page edits the key chosen there.
    void acEditKey2Execute();  // grades/uMain_Noten.cpp

    // ---------------------------------------------------------- debug page
    void BuildDebugPage();

private:
    void buildMenus();
    void buildActions();
    void buildMirroredMenu();
    void recalcRow(int row, const TSchnittKontext& ctx);  // grades/uMain_NotenGrid.cpp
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
