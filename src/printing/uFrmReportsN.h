#pragma once
// The performance overview of the print centre: for each student of the
// class (or the current one) the grades of the school year with their test
// data, a summary of each subject's total grades and averages by the
// average type in force, and the student's performance chart. Never shown;
// the print centre creates it once and keeps it.

#include "grades/uSchnitt.h"
#include "platform/QuickRep.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

// The averages of one subject as the overview prints them: per year part
// (index n from 1) and over the year (index 0), none where no weight counts;
// and each grade type's average over the year, in slot order.
struct TLUebSchnitt {
    std::vector<std::optional<double>> HJ;
    struct Typ {
        int TypID = 0;
        std::optional<double> Schnitt;
    };
    std::vector<Typ> Typen;
};

// Averages s by the average type (0 over all grades, 1 over the grade
// types, 2 by year parts weighted with hjGewicht, index = year part).
TLUebSchnitt BerechneLUebSchnitt(const TSchnitt& s, int schnittart, const std::vector<double>& hjGewicht);

class TFrmReportsN : public QObject {
public:
    explicit TFrmReportsN(QObject* owner = nullptr);
    ~TFrmReportsN() override;

    // Previews or prints the overview of a grade option of the print centre
    // (0 to 3) with the grade-report flags.
    void PrintUebersicht(int Option, int Flags, bool Preview);

    TQuickRep qrLUeb{"qrLUeb"};
    TQRBand* PageHeaderBand1;
    // On a page that a student's part goes on to: his line again, and the
    // heading when his grade rows go on.
    TQRChildBand* ChildBandWeiter;
    TQRChildBand* ChildBandKopfWeiter;
    TQRBand* DetailBand1;
    TQRSubDetail* QRSubDetail1;  // the grade rows
    TQRBand* SubDetailHeader;
    TQRGroup* QRGroupFach;
    TQRBand* GroupFooterFach;
    TQRBand* SubDetailFooter;
    TQRSubDetail* QRSubDetailText;  // once per student: the summary
    TQRRichText* reLUeb;
    TQRChildBand* ChildBandKurve;
    TQRImage* ImageKurve;
    TQRBand* SummaryBand1;

    // The subjects of the current student, each with its averages table.
    std::vector<std::unique_ptr<TSchnitt>> Schnitte;
    int AktSchnitt = -1;
    int LastSID = -1;
    int LastFID = -1;
    int Option = 0;

    // The summary of the current student's subjects, as rich text.
    QString LUebText() const;

private:
    void buildHeader();
    void buildDetail();
    void buildNoten();
    void buildText();
    void DetailBand1BeforePrint();
    void QRSubDetail1BeforePrint(bool& PrintBand);
    void ChildBandKurveBeforePrint();
    // The subject's block of the summary.
    QString fachText(const TSchnitt& s) const;

    // Which part of the current student is about to print: a page begun
    // now goes on with it.
    enum TTeil { tpKeiner, tpName, tpKopf, tpZeilen, tpText };
    TTeil teil_ = tpKeiner;
    int flags_ = 0;
    int hjCount_ = 0;
    std::vector<double> hjGewicht_;
    bool textDone_ = false;
    QString user_, klasse_;
};
