#pragma once
// The report form of printed check lists: the students of the current list
// with their marks in 32 columns under the columns' dates, and their sums.

#include "platform/Forms.h"
#include "platform/QuickRep.h"
#include "school/uDmSchule.h"

#include <array>

class TFrmListendruck : public TForm {
public:
    TFrmListendruck();

    // The column dates of the list to print, set before printing.
    TListenDaten Daten{};

    TQuickRep qrLDruck{"qrLDruck"};
    TQRBand* titleLDruck;
    TQRBand* PageHeaderBand;
    TQRBand* dbLDruck;
    TQRBand* PageFooterBand;
    TQRExpr* qrdbAnmerkung;
    TQRLabel* qrlbInfo;
    TQRLabel* qrlbInfo2;
    TQRDBText* qrdbName;
    TQRDBText* qrdbSumme;
    TQRDBText* qrdbSummeB;
    // Per column: the mark of a row and the heading with the date.
    std::array<TQRLabel*, kListenSpalten> Marken{};
    std::array<TQRMemo*, kListenSpalten> Koepfe{};

    void qrLDruckBeforePrint();
    void dbLDruckBeforePrint();

private:
    void buildReport();
    void placeColumns();
    QString user_, jahr_, klasse_, anmerkung_;
    int flag_ = 0;
};

extern TFormOnDemand<TFrmListendruck> FrmListendruck;

// Prints or previews the current list of the school module with its dates.
void PrintListendruck(const TListenDaten& daten, bool preview);
