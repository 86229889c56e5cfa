#pragma once
// The final grades of a class: one row per student, one column per subject
// in use with its name written downwards, each cell the student's total
// grade of the year part chosen. Made for one print and freed after it.

#include "platform/Forms.h"
#include "platform/QuickRep.h"

#include <QStringList>
#include <vector>

class TFrmEnd : public TForm {
public:
    TFrmEnd();
    ~TFrmEnd() override;

    // Previews or prints the table of the year part in the low byte of Flags.
    void DoPrint(int Option, int Flags, bool Preview);

    TQuickRep qrEnd{"qrEnd"};
    TQRBand* TitleBand1;
    TQRExpr* lbHJ;
    TQRBand* DetailBand1;
    TQRGroup* QRGroup1;
    TQRBand* GroupFooterBand1;
    // The subjects (name, FID) and, for each, its heading and its cell.
    QStringList Faecher;
    std::vector<int> FaecherIDs;
    std::vector<TQRMemo*> Koepfe;
    std::vector<TQRLabel*> Labels;

private:
    void fillFaecher();
    void DetailBand1BeforePrint();
    int flags_ = 0;
    QString user_, klasse_;
};
