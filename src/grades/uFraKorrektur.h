#pragma once
// The correction aid page of the main window: one test of the current class
// or group corrected task by task, with the test's statistics below. Built
// on the shell's tab sheet tsKorrektur and plugged in by the main block; its
// actions sit in the shell's popups popMatrix, popArbeit and popKey, which
// the menu Korrektur mirrors.

#include "core/uPage.h"
#include "grades/uDmNoten.h"
#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"

#include <QObject>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TButton;
class TKeyParam;
class TMatrix;
struct TMessage;
class TNote;
class TNotengruppe;
class TPanel;

class TFraKorrektur : public QObject, public TMainPage {
public:
    explicit TFraKorrektur(TTabSheet* page);
    ~TFraKorrektur() override;

    void DatabaseReady() override;
    void BeforePageChange() override;
    void Show() override;
    void Refresh(bool reload) override;
    void SelectionChanged() override;
    void JahrChanged() override;
    QString CaptionDetail() const override;

    TTabSheet* tsKorrektur;
    QComboBox* cbKlGrKorr;
    QComboBox* cbFachKorr;
    QComboBox* cbArbeit;
    QComboBox* cbSchluessel;
    TMatrix* sgMatrix;
    QDateEdit* dtKorr;
    void SetupMatrixGrid();
    void ReloadArbeiten();
    void LoadSchuelerList();
    void ShowArbeitInfo();
    void GotoKorrektur(int NGID);
    void WMKorrekturRefresh(TMessage& msg);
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

private:
    // Every grade of the test shown, as read: the grid holds only those it
    // shows, and its own as last written.
    TdmNoten::TNotenBilder arbeitNoten_;
    void buildTop();
    void buildMirroredMenu();
};

extern TFraKorrektur* FraKorrektur;
