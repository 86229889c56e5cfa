/*
 * Builds a grade table report in the constructor: page header and footer, a title band, one detail
 * row per record of liste(), and a zero-height group on g.KID with a footer band. fillFaecher then
 * reads the subjects once and adds one downward-written heading and one cell per subject; Faecher,
 * FaecherIDs, Koepfe and Labels stay index-aligned. Before each detail row is printed,
 * DetailBand1BeforePrint fills that row's cells from semnoten(). DoPrint sets the flags and texts
 * the expressions read, reopens both queries with the grades' data source set to dsquSList, prints
 * or previews, and then puts the queries back as they were.
 */
#include "printing/uFrmEnd.h"

#include "core/uDmMain.h"
#include "grades/uDmNoten.h"
#include "printing/uReportControls.h"
#include "school/uDmSchule.h"

#include <algorithm>

namespace {

using namespace reportControls;

// Places in tenths of a millimetre.
constexpr double kSpalteLinks = 600;  // the first subject column; the names left of it
// The widest a subject column gets; kKopfOben is the top of the subject headings and kZeile the
// height of a student row.
constexpr double kSpalteBreite = 80;
constexpr double kKopfOben = 120;
constexpr double kZeile = 60;
// The low byte of the flags is the year part shown in lbHJ; Flags 0x102 gives "2. Halbjahr".
constexpr int kHJMaske = 0xFF;
// A total grade of this or less is none.
constexpr double kLeer = 1e-5;

TADOQuery& liste() { return dmSchule->ADOquSList; }
TADOQuery& semnoten() { return dmNoten->ADOquSemnoten; }

}  // namespace

TFrmEnd::TFrmEnd()
{
    setObjectName("FrmEnd");
    SetCaption("Endnoten - Übersicht");
    TQuickRep& r = qrEnd;
    r.ReportTitle = "Endnoten - Übersicht";
    r.DataSet = &liste();

    TQRBand* header = band(r, rbPageHeader, "PageHeaderBand1", 60);
    expr(
        header, "qrlbUser", [this] { return user_; }, 0, 0, 8);
    alignToBand(label(header, "qrlbTitel", "Notenübersicht", 0, 0, 8), taRightJustify);
    TQRBand* footer = band(r, rbPageFooter, "PageFooterBand1", 50, true);
    label(footer, "lbQuilmar", "Quilmar", 0, 5, 8);
    alignToBand(sysData(footer, "qrsDatum", qrsDate, "", 0, 5, 300, 8), taRightJustify);

    // This height is provisional; fillFaecher sets it to kKopfOben plus the height of the tallest
    // heading.
    TitleBand1 = band(r, rbTitle, "TitleBand1", kKopfOben + 100);
    expr(
        TitleBand1, "qrlbKurz", [this] { return klasse_; }, 0, 20, 12, fsBold);
    lbHJ = expr(
        TitleBand1, "lbHJ", [this] { return IntToStr(flags_ & kHJMaske) + ". Halbjahr"; }, 300, 25, 10, fsBold);
    alignToBand(sysData(TitleBand1, "qrsDatumZeit", qrsDateTime, "", 0, 25, 400, 8), taRightJustify);

    DetailBand1 = band(r, rbDetail, "DetailBand1", kZeile, true);
    // The name field runs from the left edge to 20 short of the first subject column.
    field(DetailBand1, "QRDBGesname", &liste(), "Gesname", 0, 7, kSpalteLinks - 20, 10)->AutoSize = false;
    DetailBand1->BeforePrint = [this](TQRCustomBand*, bool&) { DetailBand1BeforePrint(); };

    // A group of height 0 prints nothing itself; it only ends a group, and so prints
    // GroupFooterBand1, whenever g.KID changes between records.
    QRGroup1 = new TQRGroup(&r, "QRGroup1");
    QRGroup1->Height = 0;
    QRGroup1->Expression = [] { return liste().FieldByName("g.KID")->AsVariant(); };
    GroupFooterBand1 = band(r, rbGroupFooter, "GroupFooterBand1", 20, true);
    QRGroup1->FooterBand = GroupFooterBand1;
    // Must come last, because it reads DetailBand1's width and adds controls to TitleBand1 and
    // DetailBand1.
    fillFaecher();
}

TFrmEnd::~TFrmEnd() = default;

// Reopens the subject query so it is read from its first record, and closes it again once the
// names and PIDs have been copied.
void TFrmEnd::fillFaecher()
{
    TADOQuery& f = dmNoten->ADOquFachList;
    f.Close();
    f.Open();
    for (; !f.Eof(); f.Next()) {
        Faecher << f.FieldByName("Bezeichnung")->AsString();
        FaecherIDs.push_back(f.FieldByName("PID")->AsInteger());
    }
    f.Close();
    // Example: 10 subjects on a band 1200 wide give (1200 - 600) / 10 = 60, less than 80, so each
    // column is 60 wide; with no subjects the width stays 80.
    const int n = static_cast<int>(Faecher.size());
    // Deliberately: with more subjects than fit beside the names the columns
    // narrow to the sheet; they ran off its edge.
    const double breite = n > 0 ? std::min(kSpalteBreite, (DetailBand1->Width() - kSpalteLinks) / n) : kSpalteBreite;
    const TQRFont kopfSchrift{QString(), 8, 0, clBlack};
    // Starts at 1, so even with no subjects or only empty names the headings are one line high;
    // the height is the longest name's letter count times the line height, plus 10.
    qsizetype buchstaben = 1;
    for (const QString& name : Faecher)
        buchstaben = std::max(buchstaben, name.size());
    const double kopfHoehe = buchstaben * QRLineHeight(kopfSchrift) + 10;
    TitleBand1->Height = kKopfOben + kopfHoehe;
    for (int i = 0; i < n; ++i) {
        const double left = kSpalteLinks + i * breite;
        auto* kopf = new TQRMemo(TitleBand1, QStringLiteral("qrmFach%1").arg(i + 1));
        kopf->Left = left;
        kopf->Top = kKopfOben;
        kopf->Width = breite;
        kopf->Height = kopfHoehe;
        kopf->WordWrap = false;
        kopf->Font = kopfSchrift;
        kopf->Alignment = taCenter;
        kopf->Frame.DrawTop = true;
        kopf->Frame.DrawLeft = true;
        // Only the last column draws a right edge; each other column's right edge is the next
        // column's left edge.
        kopf->Frame.DrawRight = i == n - 1;
        // One letter per memo line writes the subject name from top to bottom.
        for (const QChar c : Faecher[i])
            kopf->Lines << QString(c);
        Koepfe.push_back(kopf);

        auto* zelle = label(DetailBand1, qPrintable(QStringLiteral("qrlbNote%1").arg(i + 1)), QString(), left, 0, 10);
        zelle->Width = breite;
        zelle->Height = kZeile;
        zelle->AutoSize = false;
        zelle->Alignment = taCenter;
        zelle->Frame.DrawLeft = true;
        zelle->Frame.DrawRight = i == n - 1;
        Labels.push_back(zelle);
    }
}

// Each call first clears every cell, so a student with no grade in a subject doesn't inherit the
// previous student's grade. Rows whose Wert is kLeer or less and rows whose FID is not a listed
// subject are skipped; if two rows share an FID, the later one wins. The cell shows EffWert, not
// Wert.
void TFrmEnd::DetailBand1BeforePrint()
{
    for (TQRLabel* l : Labels)
        l->Caption.clear();
    TADOQuery& q = semnoten();
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName("Wert")->AsFloat() <= kLeer)
            continue;
        // A linear search; the match's offset in FaecherIDs is also the index of its cell in
        // Labels.
        const auto it = std::find(FaecherIDs.begin(), FaecherIDs.end(), q.FieldByName("FID")->AsInteger());
        if (it != FaecherIDs.end())
            Labels[static_cast<size_t>(it - FaecherIDs.begin())]->Caption = q.FieldByName("EffWert")->AsString();
    }
}

void TFrmEnd::DoPrint(int, int Flags, bool Preview)
{
    flags_ = Flags;
    dmNoten->SetNListModus(Flags);
    user_ = dmMain->ADOPersonen.Active() ? dmMain->ADOPersonen.FieldByName("Gesname")->AsString() : QString();
    klasse_ = dmMain->GetAktKlGrKurz();
    TADOQuery& list = liste();
    TADOQuery& noten = semnoten();
    // Remembers whether the list was open and which data source the grades query had, so that
    // Restore can put both back.
    const bool listOpen = list.Active();
    TDataSource* source = noten.DataSource();
    list.Close();
    noten.Close();
    noten.SetDataSource(&dmSchule->dsquSList);
    // The destructor also runs when Preview or Print throws. It closes the grades, gives them back
    // their old data source, and closes the list only if it was closed before DoPrint; otherwise
    // the list is left open, as it was.
    struct Restore {
        TADOQuery &list, &noten;
        TDataSource* source;
        bool listOpen;
        ~Restore()
        {
            noten.Close();
            noten.SetDataSource(source);
            if (!listOpen)
                list.Close();
        }
    } restore{list, noten, source, listOpen};
    // The list is opened before the grades, whose data source was just set to dsquSList.
    list.Open();
    noten.Open();
    Preview ? qrEnd.Preview() : qrEnd.Print();
}
