#pragma once
// The weekly timetable window: the lessons of the current school year as a
// week grid, edited by a double click, split, printed.

#include "calendar/uSTPL.h"
#include "platform/Forms.h"

class QComboBox;
class QDateEdit;
class TAction;
class TButton;
class TSpinEdit;

// The grid of the week, painted by the timetable list.
class TSTPLPaintBox : public QWidget {
    Q_OBJECT

public:
    TSTPLPaintBox(QWidget* parent, TSTPLList& list);
    std::function<void(int x, int y)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TSTPLList& list_;
};

class TFrmStplAll : public TForm {
public:
    TFrmStplAll();
    ~TFrmStplAll() override;

    TSTPLList STPLList;
    QDateEdit* dtSTPLVon;
    QDateEdit* dtSTPLBis;
    TSpinEdit* seFirstHr;
    TSpinEdit* seLastHr;
    QComboBox* cbTage;
    TSTPLPaintBox* pbSTPL;
    TAction* acPrintStpl;
    TButton* btnPrint;
    TButton* btnClose;
    TButton* btnRaster;

    void LoadList();
    void cbTageChange();
    void seHrChange();
    void pbSTPLDblClick(int x, int y);
    void btnRasterClick();
    void acPrintStplExecute();
    // Draws the printed page into r: title, header and footer lines, the grid.
    void PaintPage(TCanvas& canvas, const TRect& r);
    void FormShow();

private:
    // Whether the range was stored or chosen; until then it is the school year's.
    bool rangeSet_ = false;
    void setDefaultRange();
};

extern TFormOnDemand<TFrmStplAll> FrmStplAll;
