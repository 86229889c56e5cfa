#pragma once
// The grade page of the main window: the students of a class or group with
// their averages and total grades, one block per grade type, the column
// statistics, and grades typed straight into the cells. Built on the shell's
// tab sheet tsNoten and plugged in by the main block.

#include "core/uPage.h"
#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"

#include <QFont>
#include <QObject>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class TMatrix;
struct TMessage;
class TNote;
class TNotenMatrix;
class TPanel;
struct TSchnittKontext;

class TFraNoten : public QObject, public TMainPage {
public:
    explicit TFraNoten(TTabSheet* page);
    ~TFraNoten() override;

    void DatabaseReady() override;
    void Show() override;
    void Refresh(bool reload) override;
    void SchuelerChanged() override;
    void JahrChanged() override;
    void ParamsChanged() override;
    void SchnittartChanged(int n) override;
    void ReloadFromOtherInstance() override;
    QString CaptionDetail() const override;

    TTabSheet* tsNoten;
    QComboBox* cbKGN;
    QComboBox* cbFN;
    QComboBox* cbSchnittArt;
    QCheckBox* cbReformiert;
    TMatrix* sgNoten;
    QDateEdit* dtVorgabe;
    std::vector<double> SumHJ, CntHJ;
    QFont VerticalFont;
    void SetupNotenGrid();
    void BuildNotenMatrizen();
    void DBGrid3DblClick();
    // The key chosen on the settings page, in the key editor (the shell's acEditKey2).
    void acEditKey2Execute();
    void mnAnzeigeClick();
    void WMMatrixChanged(TMessage& msg);
    void WMReformChanged(TMessage& msg);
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

private:
    void buildTop();
    void recalcRow(int row, const TSchnittKontext& ctx);
};

extern TFraNoten* FraNoten;

// The debug page (Shift+F3) shows the grade table as it is stored.
class TFraNotenDebug : public TMainPage {
public:
    void Show() override;
};

// What the caption of a grade page shows after its title: class or group,
// subject and student.
QString NotenCaptionDetail();
