#pragma once
// The student list reports of the print centre: the names of the current
// class or group with the details chosen, a tick list with ten columns, an
// A5 list, the pre-printed Dediv list, a data sheet per student and the
// absences per year part. Never shown; the print centre creates it once
// and keeps it.

#include "platform/QuickRep.h"

#include <QObject>
#include <vector>

// What the print centre sets for the placing of a page, in tenths of a
// millimetre: the shift of pre-printed forms, the margins of A4 lists, and
// whether the printer's landscape rotation is the other way round.
struct TPrintPlacement {
    int Horz = 0, Vert = 0;
    int Left = 100, Right = 100, Top = 100, Bottom = 100;
    bool InvertRotation = false;
    // The print centre's edits while it exists, else the stored settings.
    static TPrintPlacement Current();
};

class TFrmReports : public QObject {
public:
    explicit TFrmReports(QObject* owner = nullptr);
    ~TFrmReports() override;

    // Previews or prints the list of an option of the print centre
    // (TListOption) with the details of FieldMask (TSListBit).
    void PrintListe(int Option, int FieldMask, bool Preview);

    // The rotation of landscape pages on the current printer: 90 or 270
    // degrees, turned round when the print centre says so.
    static int LandscapeRotation(bool invert);

    TQuickRep qrSchuler{"qrSchuler"};
    TQuickRep qrA5{"qrA5"};
    TQuickRep qrSchTT{"qrSchTT"};
    TQuickRep qrStammdaten{"qrStammdaten"};
    TQuickRep qrFehl{"qrFehl"};

    // qrSchuler
    TQRBand* PageHeaderBand1;
    TQRGroup* QRGroup1;
    TQRBand* GroupFooterBand1;
    TQRBand* DetailBand1;
    TQRBand* PageFooterBand1;
    TQRDBText* QRDBText3;  // the name, the least a row's height
    TQRDBText* QRDBText4;  // the details chosen, right of the name
    // The column variant's lines, the last one left of the name.
    std::vector<TQRShape*> Lines;

    // qrA5
    TQRBand* PageHeaderBand2;
    TQRGroup* QRGroup2;
    TQRBand* GroupFooterBand2;
    TQRBand* DetailBand2;
    TQRSysData* QRSysData5;  // running number
    TQRDBText* QRDBText5;    // KatNr
    TQRDBText* QRDBText6;    // the name

    // qrSchTT
    TQRSysData* QRSysData7;  // running number
    TQRDBText* QRDBText7;    // KatNr

    // qrStammdaten
    TQRBand* DetailBand4;
    TQRChildBand* ChildBand1;  // addresses
    TQRChildBand* ChildBand2;  // notes

    // qrFehl
    TQRSubDetail* QRSubDetail1;

    int Option = 0;

private:
    void buildSchuler();
    void buildA5();
    void buildSchTT();
    void buildStammdaten();
    void buildFehl();
    // The list's header labels: user, class and school year.
    void takeHeaderTexts();
    void ApplyMargins(TQuickRep& report);
    void qrSchulerBeforePrint();
    // Where the name ends, in the detail band of qrSchuler.
    double nameEnd() const;
    // The details and the tick columns right of the name, over the band's
    // width as the margins leave it.
    void placeColumns();
    void qrA5BeforePrint();
    void qrSchTTBeforePrint();
    void applyNumbering(TQRSysData* number, TQRDBText* katNr);
    int studentCount() const;

    QString user_, klasse_, jahr_;
    // The design margins of the pre-printed form, in millimetres.
    double ttRight_ = 5, ttLeft_ = 33, ttTop_ = 5, ttBottom_ = 5;
};
