/*
 * Builds five QuickRep student lists once, in the constructor, and prints one of them on demand: a
 * class list with optional tick columns, an A5 list on half a landscape sheet, the Dediv form
 * list, a data sheet per student and an absence list. PrintListe sets the list query's mode, opens
 * it, fills the header texts and runs the chosen report. It leaves the query open or closed as it
 * found it. Each report's BeforePrint hook applies margins from TPrintPlacement::Current() just
 * before printing, and the class list and the A5 list also size their rows to the page there.
 * Every report reads dmSchule->ADOquSList, and the absence list also reads ADOquSListFehl.
 */
#include "printing/uFrmReports.h"

#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "printing/uFrmPrinter.h"
#include "printing/uReportControls.h"
#include "school/uDmSchule.h"

#include <QCheckBox>
#include <algorithm>
#include <cmath>

namespace {

using namespace reportControls;

// Heights and places in tenths of a millimetre.
constexpr double kRowTop = 4;         // text below a row's top rule
// Added below the name's bottom in qrSchuler when FitToHeight is off or the list is empty.
constexpr double kExtraRow = 40;      // a row's room to write in when it is not fitted to the page
// Upper bound of the A5 detail height, so a few students are not stretched to rows over 100 mm
// each.
constexpr double kMaxA5Row = 1000;    // the A5 list's rows at most
// Used in qrSchTTBeforePrint: the 180 tenths by which the form falls short of A4 become an 18 mm
// shift when the page is turned.
constexpr double kFormLength = 2790;  // the pre-printed Dediv form, A4 being 2970 long

// Every report's data set; each call returns the same query.
TDataSet* liste() { return &dmSchule->ADOquSList; }

// "Seite n", the program's name and the print date.
TQRBand* pageFooter(TQuickRep& report, const char* name)
{
    // Used by qrSchuler and qrFehl; qrStammdaten builds its own footer without the page number.
    TQRBand* footer = band(report, rbPageFooter, name, 50, true);
    sysData(footer, "qrsSeite", qrsPageNumber, "Seite ", 0, 5, 300, 8);
    alignToBand(label(footer, "lbQuilmar", "Quilmar", 0, 5, 8), taCenter);
    alignToBand(sysData(footer, "qrsDatum", qrsDate, "", 0, 5, 300, 8), taRightJustify);
    return footer;
}

// The class or group of a row of the list (the student has a KID of his own).
QVariant listClass() { return liste()->FieldByName("g.KID")->AsVariant(); }

// True in Geschlecht prints M, false prints W; used only on the data sheet.
QString geschlecht(TDataSet* ds) { return ds->FieldByName("Geschlecht")->AsBoolean() ? "M" : "W"; }

// Deliberately: a margin is never below 0; a large position correction
// made it negative, and the page then started outside the sheet.
double margin(double tenths) { return std::max(0.0, tenths); }

// All four margins go through margin(), so a shift larger than a margin clamps it at 0 rather than
// making it negative.
void setMargins(TQRPageSetup& page, double left, double right, double top, double bottom)
{
    page.LeftMargin = margin(left);
    page.RightMargin = margin(right);
    page.TopMargin = margin(top);
    page.BottomMargin = margin(bottom);
}

}  // namespace

TPrintPlacement TPrintPlacement::Current()
{
    TPrintPlacement p;
    // While the print centre exists, its live edit values are used, so a changed shift applies to
    // the next print; otherwise the globals cHorz to InvertRotation are used. The initializer
    // follows the field order Horz, Vert, Left, Right, Top, Bottom, InvertRotation.
    if (FrmPrinter) {
        const TFrmPrinter& c = *FrmPrinter;
        p = {c.edHorz->Value(), c.edVert->Value(),   c.edLeft->Value(),         c.edRight->Value(),
             c.edTop->Value(),  c.edBottom->Value(), c.cbInvertRot->isChecked()};
    } else {
        p = {cHorz, cVert, cLeft, cRight, cTop, cBottom, ::InvertRotation};
    }
    return p;
}

TFrmReports::TFrmReports(QObject* owner) : QObject(owner)
{
    setObjectName("FrmReports");
    // Each build step creates its report's bands and controls once and hooks its BeforePrint;
    // nothing is rebuilt per print, so sizes that depend on the print are set in those hooks.
    buildSchuler();
    buildA5();
    buildSchTT();
    buildStammdaten();
    buildFehl();
}

TFrmReports::~TFrmReports() = default;

int TFrmReports::LandscapeRotation(bool invert)
{
    // The printer's landscape rotation is reduced to 90 (at most 180) or 270; invert turns 90 into
    // 270 and back, e.g. a printer reporting 90 with invert gives 270. The A5 and Dediv margins
    // mirror on this value.
    const int rotation = GetLandscapeRotation(Printer()->PrinterIndex(), false) <= 180 ? 90 : 270;
    return invert ? 360 - rotation : rotation;
}

// A closed list counts as 0 students, so qrSchuler falls back to the fixed row height and qrA5
// divides by 1.
int TFrmReports::studentCount() const { return liste()->Active() ? liste()->RecordCount() : 0; }

void TFrmReports::buildSchuler()
{
    TQuickRep& r = qrSchuler;
    r.ReportTitle = "Schülerliste";
    r.DataSet = liste();
    PageHeaderBand1 = band(r, rbPageHeader, "PageHeaderBand1", 60);
    // Header and group texts are read through lambdas from user_, klasse_ and jahr_, so they show
    // what takeHeaderTexts stored before this print.
    expr(
        PageHeaderBand1, "qrlbUser", [this] { return user_; }, 0, 0, 8);
    alignToBand(label(PageHeaderBand1, "qrlbTitel", "Schülerliste", 0, 0, 8), taRightJustify);

    QRGroup1 = new TQRGroup(&r, "QRGroup1");
    QRGroup1->Height = 100;
    // Each class or group starts on a new page; a new group begins whenever g.KID differs from the
    // row before.
    QRGroup1->ForceNewPage = true;
    QRGroup1->Expression = listClass;
    label(QRGroup1, "qrlbKlasse", "Klasse/Gruppe:", 0, 20, 12);
    expr(
        QRGroup1, "qrlbKurz", [this] { return klasse_; }, 400, 20, 12);
    alignToBand(expr(
                    QRGroup1, "qrlbJahr", [this] { return jahr_; }, 0, 20, 12),
                taRightJustify);
    GroupFooterBand1 = band(r, rbGroupFooter, "GroupFooterBand1", 20, true);
    QRGroup1->FooterBand = GroupFooterBand1;

    // Initial height only; qrSchulerBeforePrint sets the real height at each print.
    DetailBand1 = band(r, rbDetail, "DetailBand1", kRowTop + kTextHeight + kExtraRow, true);
    sysData(DetailBand1, "QRSysData1", qrsDetailNo, "", 15, kRowTop, 70, 10);
    field(DetailBand1, "QRDBText2", liste(), "KatNr", 90, kRowTop, 80, 10);
    // The name's bottom sets the least row height, and its right edge (nameEnd) sets where the
    // details and columns begin.
    QRDBText3 = keepToWidth(field(DetailBand1, "QRDBText3", liste(), "Gesname", 190, kRowTop, 560, 10, fsBold));
    // Width 0 here: placeColumns sets its left and width from the band's width when the list
    // prints, and word wrap with AutoStretch lets long details grow the row.
    QRDBText4 = field(DetailBand1, "QRDBText4", liste(), "SListInfo", nameEnd(), kRowTop, 0, 10);
    QRDBText4->Alignment = taRightJustify;
    QRDBText4->AutoSize = false;
    QRDBText4->WordWrap = true;
    QRDBText4->AutoStretch = true;
    // Ten columns to tick right of the name, placed when the list prints:
    // eleven lines up to the right edge, one at the left edge and one before
    // the name.
    for (int k = 0; k <= 12; ++k) {
        // Lines[0..10] are the column lines from right to left, Lines[11] is the left edge and
        // Lines[12] the line before the name; placeColumns relies on this index order.
        auto* s = new TQRShape(DetailBand1, QStringLiteral("QRShape%1").arg(k + 1));
        s->Shape = qrsVertLine;
        s->Top = 0;
        Lines.push_back(s);
    }
    PageFooterBand1 = pageFooter(r, "PageFooterBand1");
    r.BeforePrint = [this](TQuickRep*, bool&) { qrSchulerBeforePrint(); };
}

void TFrmReports::qrSchulerBeforePrint()
{
    ApplyMargins(qrSchuler);
    const TQRPageSetup& page = qrSchuler.Page;
    // The row is never shorter than the name's bottom, whatever room the page allows.
    const double nameHeight = QRDBText3->Top + QRDBText3->Height;
    const int n = studentCount();
    double height = nameHeight + kExtraRow;
    // Fitting spreads the page's free height evenly over all students, e.g. a length of 2970 less
    // footer 50, header 60, group 100, margins 100 and 100 and an enabled 20 footer counted twice
    // leaves 2520, and 30 students give rows of 84.
    if (n > 0 && FitToHeight) {
        const double second = GroupFooterBand1->Height * (GroupFooterBand1->Enabled ? 2 : 1);
        const double free = page.Length() - PageFooterBand1->Height - PageHeaderBand1->Height - QRGroup1->Height -
                            page.TopMargin - page.BottomMargin - second;
        // trunc drops the fraction, so the rows of n students stay within the free height.
        height = std::max(nameHeight, std::trunc(free / n));
    }
    DetailBand1->Height = height;
    // The lines of a row meet the rule of the next.
    for (TQRShape* s : Lines)
        s->Height = height;
    // Must run after ApplyMargins, since the band's width follows the margins just set.
    placeColumns();
}

double TFrmReports::nameEnd() const { return QRDBText3->Left + QRDBText3->Width; }

// Deliberately: the columns are placed from the band's width when the list
// prints; placed once when the form was made, they kept the width of the
// margins of that moment, so other margins put lines outside the table or
// off the sheet and left the last column open. The first line stands wholly
// right of the name's field, which a long name fills to its end.
void TFrmReports::placeColumns()
{
    const double width = DetailBand1->Width();
    QRDBText4->Left = nameEnd();
    QRDBText4->Width = std::max(0.0, width - nameEnd());
    // Ten equal steps over the room right of the name, with 2 tenths kept back; e.g. width 1900
    // and nameEnd 750 give floor(1148 / 10) = 114, so lines stand at 1899, 1785, and so on down to
    // 759.
    const double step = std::floor((width - nameEnd() - 2) / 10);
    // Each line is as wide as its pen and centred on x, so a 2-wide line at 1899 covers 1898 to
    // 1900 and ends at the band's edge.
    auto place = [this](size_t i, double x, double penWidth) {
        TQRShape* s = Lines[i];
        s->PenWidth = penWidth;
        s->Width = penWidth;
        s->Left = x - penWidth / 2;
    };
    for (int k = 0; k <= 10; ++k)
        place(size_t(k), width - 1 - k * step, 2);
    // The left edge line sits half its 1-wide pen in, so it stays on the band; the name's line
    // stands 4 tenths before the name's field.
    place(11, 0.5, 1);
    place(12, QRDBText3->Left - 4, 1);
}

void TFrmReports::buildA5()
{
    TQuickRep& r = qrA5;
    r.ReportTitle = "Schülerliste";
    r.DataSet = liste();
    // Landscape, and qrA5BeforePrint's margins keep the list to one half of the sheet.
    r.Page.Orientation = poLandscape;
    PageHeaderBand2 = band(r, rbPageHeader, "PageHeaderBand2", 60);
    alignToBand(sysData(PageHeaderBand2, "qrsDatumA5", qrsDate, "", 0, 0, 300, 8), taRightJustify);
    expr(
        PageHeaderBand2, "qrlbKurzA5", [this] { return klasse_; }, 0, 10, 10, fsBold);
    expr(
        PageHeaderBand2, "qrlbJahrA5", [this] { return jahr_; }, 300, 10, 10);

    // Deliberately: grouped by the list's class or group and headed by its
    // short name; the list has no field "Klasse" to group on.
    QRGroup2 = new TQRGroup(&r, "QRGroup2");
    QRGroup2->Height = 60;
    QRGroup2->Frame.DrawTop = true;
    QRGroup2->Expression = listClass;
    expr(
        QRGroup2, "qrlbGruppeA5", [this] { return klasse_; }, 0, 8, 10, fsBold);
    GroupFooterBand2 = band(r, rbGroupFooter, "GroupFooterBand2", 20, true);
    QRGroup2->FooterBand = GroupFooterBand2;

    DetailBand2 = band(r, rbDetail, "DetailBand2", kRowTop + kTextHeight, true);
    QRSysData5 = sysData(DetailBand2, "QRSysData5", qrsDetailNo, "", 0, kRowTop, 70, 10);
    QRDBText5 = field(DetailBand2, "QRDBText5", liste(), "KatNr", 0, kRowTop, 70, 10);
    QRDBText6 = keepToWidth(field(DetailBand2, "QRDBText6", liste(), "Gesname", 90, kRowTop, 500, 10, fsBold));
    // The details start at 600, just right of the name's 500-wide field at 90.
    TQRDBText* info = field(DetailBand2, "QRDBText8", liste(), "SListInfo", 600, kRowTop, 600, 8);
    info->AutoSize = false;
    info->WordWrap = true;
    info->AutoStretch = true;
    r.BeforePrint = [this](TQuickRep*, bool&) { qrA5BeforePrint(); };
}

void TFrmReports::qrA5BeforePrint()
{
    // Shows either the running number or KatNr, as VirtualSNr chooses.
    applyNumbering(QRSysData5, QRDBText5);
    // The list fills one half of the landscape sheet, 150 mm being 297 - 147.
    const TPrintPlacement at = TPrintPlacement::Current();
    TQRPageSetup& page = qrA5.Page;
    const double v = at.Vert, h = at.Horz;
    // The half used swaps with the rotation: at 90 degrees the wide left margin of 1630 - v puts
    // the list in the right half, and at 270 the wide margin is on the right. Both leave 2970 -
    // 1700 = 1270 for the list whatever v is, and h moves top against bottom.
    if (LandscapeRotation(at.InvertRotation) <= 180)
        setMargins(page, 1500 + 130 - v, v + 70, h + 100, 100 - h);
    else
        setMargins(page, v + 130, 1500 + 70 - v, 100 - h, h + 100);
    const double nameHeight = QRDBText6->Top + QRDBText6->Height;
    const double free = page.Length() - PageHeaderBand2->Height - QRGroup2->Height - GroupFooterBand2->Height -
                        page.TopMargin - page.BottomMargin;
    // Rows share the free height, never shorter than the name nor longer than kMaxA5Row, and an
    // empty list divides by 1; e.g. 1600 free over 20 students gives 80.
    DetailBand2->Height = std::clamp(std::trunc(free / std::max(1, studentCount())), nameHeight, kMaxA5Row);
}

void TFrmReports::buildSchTT()
{
    TQuickRep& r = qrSchTT;
    r.ReportTitle = "Schülerliste";
    r.DataSet = liste();
    r.Page.Orientation = poLandscape;
    TQRBand* header = band(r, rbPageHeader, "PageHeaderBand3", 100);
    sysData(header, "qrsDatumTT", qrsDate, "", 0, 0, 300, 8)->Font.Style = fsBold;
    expr(
        header, "qrlbJahrTT", [this] { return jahr_; }, 0, 40, 10, fsBold);
    expr(
        header, "qrlbKurzTT", [this] { return klasse_; }, 400, 40, 10, fsBold);

    TQRBand* detail = band(r, rbDetail, "DetailBand3", 60);
    QRSysData7 = sysData(detail, "QRSysData7", qrsDetailNo, "", 0, 5, 80, 10);
    QRDBText7 = field(detail, "QRDBText7", liste(), "KatNr", 0, 5, 80, 10);
    // Running number and KatNr share one place; applyNumbering shows one of them.
    for (TQRCustomLabel* number : std::initializer_list<TQRCustomLabel*>{QRSysData7, QRDBText7}) {
        number->Alignment = taRightJustify;
        number->Font.Style = fsBold;
    }
    for (TQRDBText* text : {field(detail, "QRDBText9", liste(), "Famname", 120, 5, 450, 10, fsBold),
                            field(detail, "QRDBText10", liste(), "Vorname", 600, 5, 420, 10, fsBold),
                            field(detail, "QRDBText11", liste(), "TelNr", 1050, 5, 380, 10, fsBold),
                            field(detail, "QRDBText12", liste(), "GebDat", 1450, 5, 250, 10),
                            field(detail, "QRDBText13", liste(), "Adresse", 1750, 5, 800, 9, fsBold)})
        keepToWidth(text);
    r.BeforePrint = [this](TQuickRep*, bool&) { qrSchTTBeforePrint(); };
}

void TFrmReports::qrSchTTBeforePrint()
{
    applyNumbering(QRSysData7, QRDBText7);
    const TPrintPlacement at = TPrintPlacement::Current();
    TQRPageSetup& page = qrSchTT.Page;
    const double v = at.Vert, h = at.Horz;
    // Turned the other way, the form's short side lies at the other end.
    const double e = (2970 - kFormLength) / 10;
    // Upright: 330 - v left, v + 50 right, h + 50 top and 50 - h bottom from the design margins.
    // Turned: left and right gain and lose e, giving v + 150 and 230 - v, and h moves the other
    // way, so left and right still add up to 380.
    if (LandscapeRotation(at.InvertRotation) <= 180)
        setMargins(page, 10 * ttLeft_ - v, v + 10 * ttRight_, h + 10 * ttTop_, 10 * ttBottom_ - h);
    else
        setMargins(page, v + 10 * (ttLeft_ - e), 10 * (ttRight_ + e) - v, 10 * ttTop_ - h, h + 10 * ttBottom_);
}

void TFrmReports::buildStammdaten()
{
    TQuickRep& r = qrStammdaten;
    r.ReportTitle = "Schülerliste";
    r.DataSet = liste();
    // PrintIfEmpty prints the report even when the list has no rows.
    r.PrintIfEmpty = true;
    TQRBand* header = band(r, rbPageHeader, "PageHeaderBand4", 120);
    expr(
        header, "qrlbUser4", [this] { return user_; }, 0, 0, 8);
    alignToBand(label(header, "qrlbSchuelerdaten", "Schülerdaten", 0, 0, 8), taRightJustify);
    alignToBand(label(header, "qrlbDatenblatt", "Schülerdatenblatt", 0, 50, 12), taCenter);
    TQRBand* footer = band(r, rbPageFooter, "PageFooterBand4", 50);
    label(footer, "lbQuilmar4", "Quilmar", 0, 5, 8);
    alignToBand(sysData(footer, "qrsDatum4", qrsDate, "", 0, 5, 300, 8), taRightJustify);

    TDataSet* ds = liste();
    DetailBand4 = band(r, rbDetail, "DetailBand4", 760, true);
    // One sheet per student.
    DetailBand4->ForceNewPage = true;
    // A silver box from 20 to 740 behind the details, as wide as the band when built.
    auto* box = new TQRShape(DetailBand4, "QRShape20");
    box->Shape = qrsRectangle;
    box->BrushColor = clSilver;
    box->PenColor = clSilver;
    box->Left = 0;
    box->Top = 20;
    box->Width = DetailBand4->Width();
    box->Height = 720;
    expr(
        DetailBand4, "qrlbKlasse4", [this] { return klasse_; }, 40, 50, 12, fsBold);
    field(DetailBand4, "QRDBSID", ds, "SID", 1100, 50, 300, 10)->AutoSize = true;
    label(DetailBand4, "qrlbSID", "SID: ", 950, 50, 10);
    label(DetailBand4, "qrlbKatNr", "Kat.Nr.: ", 1400, 50, 10);
    field(DetailBand4, "QRDBKatNr", ds, "KatNr", 1600, 50, 200, 10);
    label(DetailBand4, "qrlbFamname", "Familienname: ", 40, 150, 12);
    field(DetailBand4, "QRDBFamname", ds, "Famname", 500, 150, 1300, 12, fsBold)->Height = 55;
    struct Row {
        const char* name;
        const char* caption;
        const char* field;
    };
    const Row rows[] = {{"Vorname", "Vorname(n): ", "Vorname"},
                        {"GebDat", "Geburtsdatum: ", "GebDat"},
                        {"Religion", "Religion: ", "Religion"},
                        {"Muttersprache", "Muttersprache: ", "Muttersprache"},
                        {"Staatsb", "Staatsbürgerschaft: ", "Staatsb"}};
    // Five label and value rows 70 apart from 230, which leaves y at 580 for Geschlecht and 650
    // for the Klasse line that has no value.
    double y = 230;
    for (const Row& row : rows) {
        label(DetailBand4, qPrintable("qrlb" + QString(row.name)), row.caption, 40, y, 10);
        field(DetailBand4, qPrintable("QRDB" + QString(row.name)), ds, row.field, 500, y, 1300, 10, fsBold);
        y += 70;
    }
    label(DetailBand4, "qrlbGeschlecht", "Geschlecht:", 40, y, 10);
    // Captures ds, the list query, so the letter follows the current student row.
    expr(
        DetailBand4, "QRDBGeschlecht", [ds] { return geschlecht(ds); }, 500, y, 10, fsBold);
    label(DetailBand4, "qrlbKlasseLeer", "Klasse: ", 40, y + 70, 10);

    // Shown only for the address selection: PrintListe enables it when FieldMask is slAdresse.
    ChildBand1 = new TQRChildBand(DetailBand4, "ChildBand1");
    ChildBand1->Height = 560;
    const Row address[] = {
        {"Strasse", "Straße, Nr.: ", "Strasse"}, {"TelNr", "Tel.Nr.: ", "TelNr"}, {"Zusatz", "Zusatz: ", "Zusatz"}};
    y = 20;
    label(ChildBand1, "qrlbStrasse", address[0].caption, 40, y, 10);
    field(ChildBand1, "QRDBStrasse", ds, "Strasse", 500, y, 1300, 10, fsBold);
    y += 60;
    label(ChildBand1, "qrlbPLZOrt", "PLZ, Ort: ", 40, y, 10);
    // PLZ and Ort are joined by a space and trimmed, so an empty part leaves no stray space;
    // telephone and Zusatz follow 60 apart.
    expr(
        ChildBand1, "QRDBPLZOrt",
        [ds] { return (ds->FieldByName("PLZ")->AsString() + " " + ds->FieldByName("Ort")->AsString()).trimmed(); }, 500,
        y, 10, fsBold);
    for (const Row& row : {address[1], address[2]}) {
        y += 60;
        label(ChildBand1, qPrintable("qrlb" + QString(row.name)), row.caption, 40, y, 10);
        field(ChildBand1, qPrintable("QRDB" + QString(row.name)), ds, row.field, 500, y, 1300, 10, fsBold);
    }
    // The two further addresses: name, telephone numbers, place, street and more.
    const char* adr1[] = {"ADR1N", "ADR1P", "ADR1T1", "ADR1T2", "ADR1O", "ADR1S", "ADR1I"};
    const char* adr2[] = {"ADR2N", "ADR2O", "ADR2T1", "ADR2T2", "ADR2P", "ADR2S", "ADR2I"};
    // Lays out one further address: a caption 80 below the last line, then its seven fields each
    // 55 below the one before, 880 wide; the two columns start at 40 and 960.
    auto further = [&](const char* caption, const char* const(&fields)[7], double left) {
        double top = y + 80;
        label(ChildBand1, qPrintable("qrlb" + QString(fields[0])), caption, left, top, 10);
        for (const char* f : fields) {
            top += 55;
            auto* t = field(ChildBand1, qPrintable("QRDB" + QString(f)), ds, f, left, top, 880, 10, fsBold);
            t->AutoSize = false;
        }
    };
    further("Adresse 1:", adr1, 40);
    further("Adresse 2:", adr2, 960);

    ChildBand2 = new TQRChildBand(DetailBand4, "ChildBand2");
    ChildBand2->Height = 120;
    label(ChildBand2, "qrlbNotizen", "Notizen:", 0, 20, 10);
    // Notes take the band's full width and wrap and stretch, so long notes grow the band.
    TQRDBText* notes = field(ChildBand2, "QRDBAnmerkung", ds, "Anmerkung", 0, 70, ChildBand2->Width(), 10, fsBold);
    notes->AlignToBand = true;
    notes->AutoSize = false;
    notes->WordWrap = true;
    notes->AutoStretch = true;
    r.BeforePrint = [this](TQuickRep*, bool&) { ApplyMargins(qrStammdaten); };
}

void TFrmReports::buildFehl()
{
    TQuickRep& r = qrFehl;
    r.ReportTitle = "Schülerliste - Fehlzeiten";
    r.DataSet = liste();
    r.PrintIfEmpty = true;
    TQRBand* header = band(r, rbPageHeader, "PageHeaderBand5", 60);
    expr(
        header, "qrlbUser5", [this] { return user_; }, 0, 0, 8);
    alignToBand(label(header, "qrlbFehlTitel", "Schülerliste - Fehlzeiten", 0, 0, 8), taRightJustify);

    // Same grouping as qrSchuler: a new page for each class or group.
    auto* group = new TQRGroup(&r, "QRGroup5");
    group->Height = 100;
    group->ForceNewPage = true;
    group->Expression = listClass;
    label(group, "qrlbKlasse5", "Klasse/Gruppe:", 0, 20, 12);
    expr(
        group, "qrlbKurz5", [this] { return klasse_; }, 400, 20, 12);
    alignToBand(expr(
                    group, "qrlbJahr5", [this] { return jahr_; }, 0, 20, 12),
                taRightJustify);

    TQRBand* detail = band(r, rbDetail, "DetailBand5", kRowTop + kTextHeight, true);
    sysData(detail, "QRSysData9", qrsDetailNo, "", 0, kRowTop, 70, 10);
    field(detail, "QRDBText20", liste(), "KatNr", 90, kRowTop, 80, 10);
    field(detail, "QRDBText21", liste(), "Gesname", 190, kRowTop, 700, 10, fsBold);

    // One row per record of ADOquSListFehl under each student; the five captions and values below
    // stand on one line.
    QRSubDetail1 = new TQRSubDetail(&r, "QRSubDetail1");
    QRSubDetail1->DataSet = &dmSchule->ADOquSListFehl;
    QRSubDetail1->Height = 40;
    struct Column {
        const char* caption;
        const char* field;
        double left, valueLeft;
    };
    for (const Column& c : {Column{"HJ:", "Halbjahr", 190, 260}, Column{"Fehltage:", "AnzFTage", 400, 560},
                            Column{"Stundensumme:", "StdSumme", 700, 940}, Column{"E:", "Entsch", 1100, 1150},
                            Column{"UE:", "Unentsch", 1300, 1370}}) {
        label(QRSubDetail1, qPrintable(QString("qrlb") + c.field), c.caption, c.left, 0, 8);
        field(QRSubDetail1, qPrintable(QString("QRDB") + c.field), QRSubDetail1->DataSet, c.field, c.valueLeft, 0, 150,
              8);
    }
    pageFooter(r, "PageFooterBand5");
    r.BeforePrint = [this](TQuickRep*, bool&) { ApplyMargins(qrFehl); };
}

void TFrmReports::takeHeaderTexts()
{
    // Empty when no person is open.
    user_ = dmMain->ADOPersonen.Active() ? dmMain->ADOPersonen.FieldByName("Gesname")->AsString() : QString();
    klasse_ = dmMain->GetAktKlGrKurz();
    jahr_ = dmMain->GetAktJahrName();
}

// The A4 lists take the print centre's margins; they are printed upright,
// so the rotation of landscape pages does not change them.
void TFrmReports::ApplyMargins(TQuickRep& report)
{
    const TPrintPlacement at = TPrintPlacement::Current();
    setMargins(report.Page, at.Left, at.Right, at.Top, at.Bottom);
}

void TFrmReports::applyNumbering(TQRSysData* number, TQRDBText* katNr)
{
    // VirtualSNr picks the running detail number instead of the stored KatNr; exactly one of the
    // two is shown.
    number->Enabled = VirtualSNr;
    katNr->Enabled = !VirtualSNr;
}

void TFrmReports::PrintListe(int Option, int FieldMask, bool Preview)
{
    this->Option = Option;
    // Every line in Lines but the last is shown only for loSpalte, so loName prints the same
    // report without the tick columns.
    for (size_t i = 0; i + 1 < Lines.size(); ++i)
        Lines[i]->Enabled = Option == loSpalte;
    TADOQuery& list = dmSchule->ADOquSList;
    const bool wasOpen = list.Active();
    // SetSListModus runs before the query is opened.
    dmSchule->SetSListModus(FieldMask);
    list.Open();
    // The list is left as it was found, also when printing fails.
    struct Restore {
        TADOQuery& list;
        bool open;
        ~Restore()
        {
            // Closes only a list that was closed on entry; its destructor also runs when Preview
            // or Print throws.
            if (!open)
                list.Close();
        }
    } restore{list, wasOpen};
    // Header texts are read after the list is opened and before the report runs, so the header
    // lambdas show current values.
    takeHeaderTexts();
    auto run = [Preview](TQuickRep& report) { Preview ? report.Preview() : report.Print(); };
    switch (Option) {
    case loName:
    case loSpalte: run(qrSchuler); break;
    case loA5: run(qrA5); break;
    case loTimer: run(qrSchTT); break;
    case loStamm:
        // The address band follows FieldMask at each print, since the report is built only once.
        ChildBand1->Enabled = FieldMask == slAdresse;
        run(qrStammdaten);
        break;
    case loFehl: {
        TADOQuery& fehl = dmSchule->ADOquSListFehl;
        // The absence query is opened only for this list and closed by the guard when run returns
        // or throws.
        fehl.Open();
        struct Close {
            TADOQuery& q;
            ~Close() { q.Close(); }
        } close{fehl};
        run(qrFehl);
        break;
    }
    // Any other option prints nothing, though the list is still opened and restored.
    default: break;
    }
}
