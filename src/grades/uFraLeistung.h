#pragma once
// The performance page of the main window: a student's grades of the school
// year, for the current subject or for all subjects, as a chart, as a list
// and as an overview with a row per subject. Built on the shell's tab sheet
// tsLeistung and plugged in by the main block.

#include "core/uPage.h"
#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"

#include <QObject>
#include <memory>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class TCanvas;
class TDBGrid;
class TDBNavigator;
class TImage;
class TMatrix;
class TNote;
class TPanel;
struct TRect;

class TFraLeistung : public QObject, public TMainPage {
public:
    explicit TFraLeistung(TTabSheet* page);
    ~TFraLeistung() override;

    void Show() override;
    void Refresh(bool reload) override;
    void SchuelerChanged() override;
    QString CaptionDetail() const override;

    TTabSheet* tsLeistung;
    QComboBox* cbGruppeL;
    QComboBox* cbFachL;
    QComboBox* cbSchueler;
    QCheckBox* cbAlleNoten;
    TImage* ImageL;
    void InitLeistung();
    void LoadLeistung();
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

private:
    void buildTop();
};

extern TFraLeistung* FraLeistung;
