/*
 * Builds the grading-key report in code and refills it for each print. A page header carries the
 * program line and the date, a title band carries the key's name, and a detail band's memo holds
 * the lines that describe the key. A child band under it splits the key's table into three equal
 * memo columns. The constructor hooks PrintSchluessel into TfrmSkala::OnDrucken as a preview, and
 * the destructor unhooks it and clears the global.
 */
#include "printing/uFrmSchlDruck.h"

#include "grades/USkala.h"

TFormOnDemand<TFrmSchlDruck> FrmSchlDruck;

namespace {

constexpr char kTitel[] = "Notenschlüssel";

// Every memo starts at the band's top, 50 high, and stretches with its lines, so a long
// description or column grows the band.
TQRMemo* memo(TQRCustomBand* band, const char* name, double left, double width)
{
    auto* m = new TQRMemo(band, name);
    m->Left = left;
    m->Top = 0;
    m->Width = width;
    m->Height = 50;
    m->AutoStretch = true;
    m->Font.Size = 10;
    return m;
}

}  // namespace

TFrmSchlDruck::TFrmSchlDruck()
{
    FrmSchlDruck = this;
    setObjectName("FrmSchlDruck");
    TQuickRep& r = qrSchlDruck;
    r.ReportTitle = QString::fromUtf8(kTitel);
    r.PrintIfEmpty = true;

    auto* header = new TQRBand(&r, rbPageHeader, "PageHeaderBand1");
    header->Height = 60;
    auto* quilmar = new TQRLabel(header, "qrlbQuilmar");
    quilmar->Caption = "Quilmar Notenschlüssel";
    quilmar->Font.Size = 8;
    auto* datum = new TQRSysData(header, "qrsDatum");
    datum->Data = qrsDate;
    datum->Font.Size = 8;
    datum->AlignToBand = true;
    datum->Alignment = taRightJustify;

    auto* title = new TQRBand(&r, rbTitle, "TitleBand1");
    title->Height = 100;
    qrlbTitel = new TQRLabel(title, "qrlbTitel");
    qrlbTitel->Caption = QString::fromUtf8(kTitel);
    qrlbTitel->Top = 20;
    qrlbTitel->Font.Size = 10;
    qrlbTitel->Font.Style = fsBold;
    qrlbTitel->AlignToBand = true;
    qrlbTitel->Alignment = taCenter;

    auto* detail = new TQRBand(&r, rbDetail, "DetailBand1");
    detail->Height = 60;
    qrmDetails = memo(detail, "qrmDetails", 0, detail->Width());

    auto* columns = new TQRChildBand(detail, "ChildBand1");
    columns->Height = 60;
    // Example: a band 1800 wide puts the columns at 0, 600 and 1200, each 600 wide.
    const double third = columns->Width() / 3;
    Spalte1 = memo(columns, "Spalte1", 0, third);
    Spalte2 = memo(columns, "Spalte2", third, third);
    Spalte3 = memo(columns, "Spalte3", 2 * third, third);
    for (TQRMemo* m : {Spalte1, Spalte2, Spalte3})
        m->Alignment = taCenter;
    TfrmSkala::OnDrucken = [this](const TSkalaDruck& key) { PrintSchluessel(key, true); };
}

TFrmSchlDruck::~TFrmSchlDruck()
{
    TfrmSkala::OnDrucken = nullptr;
    // The global is cleared only while it still names this form, so another instance registered
    // since keeps its place.
    if (FrmSchlDruck == this)
        FrmSchlDruck = nullptr;
}

void TFrmSchlDruck::PrintSchluessel(const TSkalaDruck& key, bool Preview)
{
    // An empty key name falls back to the default title.
    qrlbTitel->Caption = key.Name.isEmpty() ? QString::fromUtf8(kTitel) : key.Name;
    qrmDetails->Lines = key.Zeilen;
    // The separating blank line keeps the table clear of the description.
    qrmDetails->Lines << QString();
    // The key supplies three column lists, indexed 0 to 2, one per memo.
    Spalte1->Lines = key.Spalten[0];
    Spalte2->Lines = key.Spalten[1];
    Spalte3->Lines = key.Spalten[2];
    Preview ? qrSchlDruck.Preview() : qrSchlDruck.Print();
}
