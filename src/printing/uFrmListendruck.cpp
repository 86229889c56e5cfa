/*
 * Builds a banded report entirely in code and prints the current list of the school module with
 * it. The page header carries the user, the school year and a title, the title band the list's
 * remark, its kind and the column headings, and the detail band one row per record of the list
 * query with its 32 marks and two sums. Before the report runs, qrLDruckBeforePrint reads the
 * current list record and fills the headings from Daten. Before each row prints,
 * dbLDruckBeforePrint sets the marks. PrintListendruck sets Daten before printing because the
 * headings are read from it.
 */
#include "printing/uFrmListendruck.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"

TFormOnDemand<TFrmListendruck> FrmListendruck;

namespace {

// Places in tenths of a millimetre.
constexpr double kTitleHeight = 250;
constexpr double kInfoTop = 110;
constexpr double kHeadTop = 200;
constexpr double kRowHeight = 45;
constexpr double kMarkGap = 10;  // between the name and the first column
constexpr double kSumGap = 30;   // between the last column and the sums
constexpr TColor kOddColumn = 0xEEEEEE;

TDataSet* listen() { return &dmSchule->ADOquListen; }

template <class T>
T* place(T* c, double left, double top, double width, double height, double size, TFontStyles style = 0)
{
    c->Left = left;
    c->Top = top;
    c->Width = width;
    c->Height = height;
    c->Font.Size = size;
    c->Font.Style = style;
    // AutoSize is set last so each control keeps the size it was given here instead of sizing to
    // its text.
    c->AutoSize = false;
    return c;
}

TQRLabel* label(TQRCustomBand* band, const QString& name, const QString& caption, double left, double top, double width,
                double size, TFontStyles style = 0)
{
    auto* l = new TQRLabel(band, name);
    l->Caption = caption;
    return place(l, left, top, width, 46, size, style);
}

TQRDBText* field(TQRCustomBand* band, const char* name, TDataSet* ds, const char* dataField, double left, double width,
                 double size = 9)
{
    auto* f = new TQRDBText(band, name);
    f->DataSet = ds;
    f->DataField = dataField;
    return place(f, left, 0, width, kRowHeight, size);
}

TQRBand* band(TQuickRep& report, TQRBandType type, const char* name, double height)
{
    auto* b = new TQRBand(&report, type, name);
    b->Height = height;
    return b;
}

// The list's kind as the printed list names it: a caption and the legend of
// mark B.
struct TListenArt {
    const char* caption;
    const char* legende;
};

// Deliberately: every kind other than attendance and homework prints as a
// general list with its "+"/"-" marks, as the tab shows it; the lists made as
// "Sonstige" printed no caption and a legend of marks they never showed.
TListenArt listenArt(int flag)
{
    // Only the low byte of the flag picks the kind, so higher bits never change the caption or
    // legend.
    switch (flag & 0xFF) {
    case ltAnwesenheit: return {"Anwesenheitskontrolle (AN)", "E/U"};
    case ltHausaufgabe: return {"Hausaufgabenkontrolle (HA)", "T/F"};
    default: return {"Allgemeine Liste (*)", "+/-"};
    }
}

}  // namespace

TFrmListendruck::TFrmListendruck()
{
    setObjectName("FrmListendruck");
    SetCaption("Listendruck");
    buildReport();
}

void TFrmListendruck::buildReport()
{
    TQuickRep& r = qrLDruck;
    r.ReportTitle = "Liste";
    r.DataSet = listen();
    // The header and title still print when the list has no rows.
    r.PrintIfEmpty = true;
    r.Page.LeftMargin = r.Page.RightMargin = r.Page.TopMargin = r.Page.BottomMargin = 100;
    r.BeforePrint = [this](TQuickRep*, bool&) { qrLDruckBeforePrint(); };

    PageHeaderBand = band(r, rbPageHeader, "PageHeaderBand", 60);
    auto* user = new TQRExpr(PageHeaderBand, "qrlbUser");
    user->Expression = [this] { return user_; };
    place(user, 0, 0, 900, 40, 8);
    auto* jahr = new TQRExpr(PageHeaderBand, "qrlbJahr");
    jahr->Expression = [this] { return jahr_; };
    // At left 0 with AlignToBand and centred, the year sits in the middle of the header, while the
    // title label below goes to the right edge.
    place(jahr, 0, 0, 400, 40, 8)->AlignToBand = true;
    jahr->Alignment = taCenter;
    TQRLabel* titel = label(PageHeaderBand, "qrlbTitel", "Liste", 0, 0, 300, 8);
    titel->AlignToBand = true;
    titel->Alignment = taRightJustify;

    titleLDruck = band(r, rbTitle, "titleLDruck", kTitleHeight);
    qrdbAnmerkung = new TQRExpr(titleLDruck, "qrdbAnmerkung");
    qrdbAnmerkung->Expression = [this] { return anmerkung_; };
    place(qrdbAnmerkung, 0, 0, titleLDruck->Width(), 100, 12, fsBold)->WordWrap = true;
    qrlbInfo = label(titleLDruck, "qrlbInfo", QString(), 0, kInfoTop, 650, 10);
    label(titleLDruck, "qrlbSID", "SID", 0, kHeadTop, 100, 8, fsBold);
    label(titleLDruck, "qrlbKlasse", "Klasse", 110, kHeadTop, 100, 8, fsBold);
    label(titleLDruck, "qrlbName", "Name", 220, kHeadTop, 450, 8, fsBold);

    dbLDruck = band(r, rbDetail, "dbLDruck", kRowHeight);
    dbLDruck->Frame.DrawTop = true;
    dbLDruck->BeforePrint = [this](TQRCustomBand*, bool&) { dbLDruckBeforePrint(); };
    field(dbLDruck, "qrdbSID", listen(), "SID", 0, 100);
    auto* kg = new TQRExpr(dbLDruck, "qrdbKG");
    kg->Expression = [this] { return klasse_; };
    place(kg, 110, 0, 100, kRowHeight, 9);
    qrdbName = field(dbLDruck, "qrdbName", listen(), "Gesname", 220, 450);
    const double width = dbLDruck->Width();
    // Both sums hang off the band's right edge: with a band 1900 wide, SummeA spans 1800 to 1845
    // and SummeB 1855 to 1900.
    qrdbSummeB = field(dbLDruck, "qrdbSummeB", listen(), "SummeB", width - 45, 45);
    qrdbSumme = field(dbLDruck, "qrdbSumme", listen(), "SummeA", width - 100, 45);
    for (TQRDBText* sum : {qrdbSumme, qrdbSummeB})
        sum->Alignment = taRightJustify;
    // Heads both sum columns, 100 wide from SummeA's left; its caption is replaced by the legend
    // of the list kind at print time.
    qrlbInfo2 = label(titleLDruck, "qrlbInfo2", "Ges./Teil", qrdbSumme->Left, kHeadTop, 100, 8, fsBold);
    // This call has to come after the name and sum fields are placed, because the columns are
    // fitted between their positions.
    placeColumns();

    PageFooterBand = band(r, rbPageFooter, "PageFooterBand", 50);
    PageFooterBand->Frame.DrawTop = true;
    label(PageFooterBand, "qrlbQuilmar", "Quilmar", 0, 5, 300, 8);
    auto* datum = new TQRSysData(PageFooterBand, "qrsDatum");
    datum->Data = qrsDateTime;
    place(datum, 0, 5, 500, 40, 8)->AlignToBand = true;
    datum->Alignment = taRightJustify;
}

// The 32 columns share the room between the name and the sums.
void TFrmListendruck::placeColumns()
{
    // With the name at 220 and 450 wide, the columns start at 680.
    const double x0 = qrdbName->Left + qrdbName->Width + kMarkGap;
    // With SummeA at 1800, each column is (1800 - 680 - 30) / 32 ≈ 34.06 wide.
    const double w = (qrdbSumme->Left - x0 - kSumGap) / kListenSpalten;
    for (int i = 0; i < kListenSpalten; ++i) {
        const double x = x0 + i * w;
        TQRLabel* mark = label(dbLDruck, QStringLiteral("qrlbMarke%1").arg(i), IntToStr(i), x, 0, w, 6);
        mark->Height = dbLDruck->Height;
        // A fixed-width font keeps the mark characters the same width in every column.
        mark->Font.Name = "Courier New";
        mark->Alignment = taCenter;
        auto* kopf = new TQRMemo(titleLDruck, QStringLiteral("qrmKopf%1").arg(i));
        // Each heading runs from the info line down to 10 past the title band's height, 150 high.
        place(kopf, x, kInfoTop, w, kTitleHeight - kInfoTop + 10, 6);
        kopf->Alignment = taCenter;
        if (i % 2 == 1) {
            for (TQRPrintable* c : std::initializer_list<TQRPrintable*>{mark, kopf}) {
                c->Color = kOddColumn;
                // The colour only shows once the control is not transparent.
                c->Transparent = false;
            }
        }
        Marken[i] = mark;
        Koepfe[i] = kopf;
    }
}

void TFrmListendruck::qrLDruckBeforePrint()
{
    TdmMain& dm = *dmMain;
    TADOTable& liste = dmSchule->ADOListentext;
    // An inactive or empty list table gives flag 0, no class and no remark. flag_ is kept for the
    // rows, whose marks depend on it.
    flag_ = liste.Active() && !liste.IsEmpty() ? liste.FieldByName("Flag")->AsInteger() : 0;
    klasse_ = liste.Active() && !liste.IsEmpty() ? liste.FieldByName("KG")->AsString() : QString();
    // The remark's lines end in "\r\n"; the report breaks lines at "\n".
    anmerkung_ = liste.Active() && !liste.IsEmpty() ? liste.FieldByName("Anmerkung")->AsString().replace("\r\n", "\n")
                                                    : QString();
    user_ = dm.ADOPersonen.Active() && !dm.ADOPersonen.IsEmpty() ? dm.ADOPersonen.FieldByName("Gesname")->AsString()
                                                                 : QString();
    jahr_ = dm.GetAktJahrName();
    const TListenArt art = listenArt(flag_);
    qrlbInfo->Caption = art.caption;
    qrlbInfo2->Caption = art.legende;
    for (int i = 0; i < kListenSpalten; ++i) {
        const uint16_t word = Daten[i];
        const bool empty = ListWordEmpty(word);
        // An empty date word prints "*" over a blank line; otherwise the heading shows the day
        // over the month.
        Koepfe[i]->Lines = {empty ? "*" : IntToStr(ListWordDay(word)), empty ? " " : IntToStr(ListWordMonth(word))};
    }
}

void TFrmListendruck::dbLDruckBeforePrint()
{
    const TField* flagA = listen()->FieldByName("FlagA");
    const TField* flagB = listen()->FieldByName("FlagB");
    // Bit i of FlagA tells whether column i has a mark at all, and bit i of FlagB selects which
    // mark MarkeBText returns. For example, FlagA 5 marks columns 0 and 2.
    const auto a = static_cast<uint32_t>(flagA->AsInteger());
    const auto b = static_cast<uint32_t>(flagB->AsInteger());
    for (int i = 0; i < kListenSpalten; ++i) {
        const uint32_t bit = 1u << i;
        // Unmarked columns get a space rather than an empty caption.
        Marken[i]->Caption = (a & bit) ? MarkeBText(flag_, b & bit) : QStringLiteral(" ");
    }
}

void PrintListendruck(const TListenDaten& daten, bool preview)
{
    TFrmListendruck form;
    // Daten must be set before printing because the report's BeforePrint builds the column
    // headings from it.
    form.Daten = daten;
    if (preview)
        form.qrLDruck.Preview();
    else
        form.qrLDruck.Print();
}
