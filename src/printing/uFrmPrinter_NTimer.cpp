// The Dediv grade form: the students of the grade page in the rows of a
// pre-printed landscape form, the grades of the first three grade types in
// five columns each per year part, the year parts' averages and the overall
// average.

#include "printing/uFrmPrinter.h"

#include "printing/uFrmReports.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr double kFormLength = 2790;  // the pre-printed form, A4 being 2970 long
// The form's margins beside its rows; between them the rows' fields.
constexpr double kFormLinks = 140;
constexpr double kFormRechts = 50;
constexpr double kZeilenBreite = kFormLength - kFormLinks - kFormRechts;
constexpr double kKopfHoehe = 100;
constexpr double kZeilenHoehe = 60;
constexpr int kNotenJeGruppe = 5;
constexpr int kBloecke = 3;
// Where the groups of a year part start in the list of labels: number and
// name first, then five columns per block for the first year part and the
// year part's average, then the same for the second.
constexpr std::array<int, 3> kGruppeHJ1 = {2, 7, 12};
constexpr std::array<int, 3> kGruppeHJ2 = {18, 23, 28};

// Deliberately: a margin is never below 0; a large position correction
// made it negative, and the form then started outside the sheet.
double margin(double tenths) { return std::max(0.0, tenths); }

// Deliberately: the designed places overlap, the second year part's first
// grade 4.4 mm over the first year part's average and that part's average
// against the total; whenever both were printed they ran into each other.
// The fields keep their order and widths: each moves right as far as the one
// before it reaches, then, where the row would pass the form's width, back
// left as far as the one after it needs.
void fitInRow(const std::vector<TQRLabel*>& fields, double width)
{
    for (size_t i = 1; i < fields.size(); ++i)
        fields[i]->Left = std::max(fields[i]->Left, fields[i - 1]->Left + fields[i - 1]->Width);
    double right = width;
    for (size_t i = fields.size(); i-- > 0;) {
        fields[i]->Left = std::max(0.0, std::min(fields[i]->Left, right - fields[i]->Width));
        right = fields[i]->Left;
    }
}

TQRLabel* headerLabel(TQRCustomBand* band, const char* name, double left, double size)
{
    auto* l = new TQRLabel(band, name);
    l->Left = left;
    l->Top = 20;
    l->Width = 500;
    l->Height = 50;
    l->Font.Size = size;
    l->Font.Style = fsBold;
    return l;
}

}  // namespace

void TFrmPrinter::buildNTimer()
{
    TQuickRep& r = qrNTimer;
    r.ReportTitle = "Notenliste";
    r.Page.Orientation = poLandscape;
    r.PrintIfEmpty = true;
    QRBand1 = new TQRBand(&r, rbPageHeader, "QRBand1");
    QRBand1->Height = kKopfHoehe;
    qrlbFach = headerLabel(QRBand1, "qrlbFach", 90, 10);
    qrlbKlasse = headerLabel(QRBand1, "qrlbKlasse", 610, 10);
    auto* zeit = new TQRSysData(QRBand1, "qrsDatumZeit");
    zeit->Data = qrsDateTime;
    zeit->AlignToBand = true;
    zeit->Alignment = taRightJustify;
    zeit->Top = 20;
    zeit->Width = 400;
    zeit->Font.Size = 8;
    qrNTDet = new TQRBand(&r, rbDetail, "qrNTDet");
    qrNTDet->Height = kZeilenHoehe;
    r.BeforePrint = [this](TQuickRep*, bool&) { qrNTimerBeforePrint(); };
    r.OnNeedData = [this](bool& more) { qrNTimerNeedData(more); };
}

void TFrmPrinter::BeginNTimer(TNotenModel model)
{
    if (!QRBand1)
        buildNTimer();
    notenModel_ = std::move(model);
}

void TFrmPrinter::printNTimer(bool preview)
{
    // Deliberately: the grade page is loaded first when another page is
    // shown, as for the grade list; the form printed what the page showed
    // last, perhaps of another class, under the current class's name.
    BeginNTimer(notenModelJetzt());
    if (preview)
        qrNTimer.Preview();
    else
        qrNTimer.Print();
}

TQRLabel* TFrmPrinter::AddNTimerColumn(double& X, double Width)
{
    auto* l = new TQRLabel(qrNTDet, QStringLiteral("qrlbNT%1").arg(NTimerLabels.size()));
    l->Caption = "YYY";
    l->Left = X;
    l->Top = 1.0;
    l->Width = Width;
    l->Height = qrNTDet->Height;
    l->Alignment = taLeftJustify;
    l->AutoSize = false;
    // At 8 points an average such as "2,67" fits its 7 mm, which the form's
    // columns were measured for; a text too long for its field ends in "…"
    // rather than being cut off unseen.
    l->Font.Size = 8;
    l->Ellipsis = true;
    NTimerLabels.push_back(l);
    X += Width;
    return l;
}

void TFrmPrinter::qrNTimerBeforePrint()
{
    qrlbFach->Caption = notenModel_.FachName;
    qrlbKlasse->Caption = notenModel_.KlasseKurz;

    const TPrintPlacement at = TPrintPlacement::Current();
    TQRPageSetup& page = qrNTimer.Page;
    const double h = at.Horz, v = at.Vert;
    if (TFrmReports::LandscapeRotation(at.InvertRotation) < 181) {
        page.RightMargin = margin(kFormRechts - v);
        page.LeftMargin = margin(kFormLinks - v + (2970 - kFormLength));
        page.TopMargin = page.BottomMargin = margin(h + 50);
    } else {
        page.RightMargin = margin(v + kFormRechts);
        page.LeftMargin = margin(v + kFormLinks);
        page.TopMargin = page.BottomMargin = margin(50 - h);
    }

    for (TQRLabel* l : NTimerLabels)
        delete l;
    NTimerLabels.clear();
    double x = 5.0;
    NTimerNumber = AddNTimerColumn(x, 50.0);
    NTimerNumber->Alignment = taRightJustify;
    x = 90.0;
    NTimerName = AddNTimerColumn(x, 510.0);
    NTimerName->Font.Style = fsBold;
    x = 610.0;
    for (int i = 0; i < 15; ++i)
        AddNTimerColumn(x, 60.0);
    NTimerSum1 = AddNTimerColumn(x, 70.0);
    x = 1536.0;
    for (int i = 0; i < 15; ++i)
        AddNTimerColumn(x, 60.0);
    NTimerSum2 = AddNTimerColumn(x, 70.0);
    NTimerTotal = AddNTimerColumn(x, 85.0);
    fitInRow(NTimerLabels, kZeilenBreite);
    NTimerRowNo = 0;
}

void TFrmPrinter::qrNTimerNeedData(bool& MoreData)
{
    const TNotenModel& m = notenModel_;
    MoreData = NTimerRowNo < m.Schueler.RowCount() - 1;
    if (!MoreData)
        return;
    const int row = ++NTimerRowNo;
    NTimerNumber->Caption = m.Schueler.Text(0, row);
    NTimerName->Caption = m.Schueler.Text(2, row);
    for (size_t i = 2; i < NTimerLabels.size(); ++i)
        NTimerLabels[i]->Caption.clear();

    for (int b = 1; b <= std::min(kBloecke, m.BlockCount()); ++b) {
        const TNotenBlock& block = m.Block(b);
        // Deliberately: a group takes at most five grades; the sixth went
        // into the next group's columns, under the wrong type, and past the
        // last label.
        std::array<int, 2> used = {0, 0};
        auto put = [&](const TModelZelle& z) {
            if (!z.IstNote || z.Leer || (z.JSubID != 1 && z.JSubID != 2))
                return;
            int& n = used[size_t(z.JSubID - 1)];
            if (n >= kNotenJeGruppe)
                return;
            const int first = (z.JSubID == 1 ? kGruppeHJ1 : kGruppeHJ2)[size_t(b - 1)];
            NTimerLabels[size_t(first + n)]->Caption = z.Text;
            ++n;
        };
        for (int c = 0; c < block.Matrix.ColCount(); ++c)
            put(block.Matrix.Zelle(c, row - 1));
        for (int c = 0; c < block.Spalten.ColCount(); ++c)
            put(block.Spalten.Zelle(c, row));
    }
    NTimerSum1->Caption = m.Schueler.Text(4, row);
    NTimerSum2->Caption = m.Schueler.Text(5, row);
    NTimerTotal->Caption = m.Schueler.Text(3, row);
}
