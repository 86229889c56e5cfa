/*
 * Builds one QuickRep grade overview and prints it per student of the list: the student's line,
 * optionally his grade rows per subject, a text block of sums and averages per subject, and
 * optionally a chart. While the grade rows print, QRSubDetail1BeforePrint gathers them into one
 * TSchnitt per subject in Schnitte. DetailBand1BeforePrint clears them for each student, and
 * LUebText turns them into text through BerechneLUebSchnitt. The bands of a student's parts record
 * in teil_ which part is printing, so the continuation bands under the page header repeat his line
 * and the column heading on a page his part goes on to. PrintUebersicht sets the flags, points the
 * grade query at the student list and restores both queries afterwards through TQueryStand.
 */
#include "printing/uFrmReportsN.h"

#include "core/uDmMain.h"
#include "grades/uDmNoten.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/Graphics.h"
#include "printing/uReportControls.h"
#include "school/uDmSchule.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace {

using namespace reportControls;

// A value of this or less is no grade.
constexpr double kLeer = 1e-5;
// The chart is drawn at this resolution, in dots per inch.
constexpr double kKurveDpi = 150;
// 254 tenths of a millimetre make an inch.
constexpr double kTenthsPerInch = 254;
// The summary's columns, in tenths of a millimetre.
constexpr double kTabStop = 300;

// Single bits of PrintUebersicht's Flags: nfNurFach limits text and chart to the current subject,
// nfSeitenweise starts each student on a new page, nfKurve shows the chart and nfDetails shows the
// grade rows.
constexpr int nfNurFach = 0x100;
constexpr int nfSeitenweise = 512;
constexpr int nfKurve = 2048;
constexpr int nfDetails = 4096;

// Indexed by dmMain->GetSchnittart(), the same value BerechneLUebSchnitt receives.
const char* const kSchnittarten[] = {"Schnitt über alle Noten", "Schnitt über Kategorien", "Schnitt halbjahresweise"};

TADOQuery& liste() { return dmSchule->ADOquSList; }
TADOQuery& noten() { return dmNoten->ADOquNList; }

QString notenText(const std::optional<double>& wert)
{
    // A missing value, or one of at most kLeer, shows as -,--.
    return wert && *wert > kLeer ? NoteToStr(*wert) : QStringLiteral("-,--");
}

// Wraps a plain number so it shows the same way as an average.
QString wertText(double wert) { return notenText(wert); }

// The columns of the grade rows, in tenths of a millimetre: the field, its
// heading in one or two lines, where it stands.
struct TSpalte {
    const char* name;
    const char* kopf;
    const char* kopf2;
    double left, width;
    bool rechts;
};
// Shared by spaltenKoepfe and buildNoten, so headings and values line up; rechts right-aligns the
// values.
const TSpalte kSpalten[] = {
    {"Fach", "Fach", "", 0, 250, false},           {"Datum", "Datum", "", 260, 170, false},
    {"LTyp", "Leistungstyp", "", 440, 280, false}, {"EffBezeichnung", "Bezeichnung", "", 730, 380, false},
    {"EffWert", "Note", "", 1120, 110, true},      {"Punkte", "Punkte", "", 1260, 120, true},
    {"MaxPunkte", "Max.", "", 1400, 100, true},    {"EffGewicht", "Gewichtung", "Note", 1510, 120, true},
    {"GewTyp", "", "Typ", 1640, 100, true},        {"KlSchnitt", "Klassen-", "Schnitt", 1760, 140, true},
};

// The heading of the grade rows into band; suffix tells the controls of a
// repeated heading apart.
void spaltenKoepfe(TQRCustomBand* band, const QString& suffix)
{
    for (const TSpalte& s : kSpalten) {
        const QString name = QString::fromUtf8(s.name);
        // The first heading line stands at 10 and the second at 45; an empty text is skipped, so
        // one-line columns get one label. The top goes into the control's name, e.g. qrlbFach10,
        // which keeps the two lines apart.
        for (auto [text, top] : {std::pair{s.kopf, 10.0}, std::pair{s.kopf2, 45.0}}) {
            if (!*text)
                continue;
            TQRLabel* l = label(band, qPrintable("qrlb" + name + QString::number(top) + suffix),
                                QString::fromUtf8(text), s.left, top, 8, fsBold);
            l->Width = s.width;
            // EffGewicht keeps its heading left-aligned though its values are right-aligned.
            if (s.rechts && name != "EffGewicht")
                l->Alignment = taRightJustify;
        }
    }
}

// The student's line: number, name and birth date.
void schuelerZeile(TQRCustomBand* band, const QString& suffix)
{
    // Built both for the detail band and for its repeat on a continued page; suffix keeps the
    // control names apart.
    field(band, qPrintable("QRDBKatNr" + suffix), &liste(), "KatNr", 0, 20, 80, 10, fsBold)->Alignment = taRightJustify;
    keepToWidth(field(band, qPrintable("QRDBGesname" + suffix), &liste(), "Gesname", 120, 20, 900, 10, fsBold));
    expr(
        band, qPrintable("QRDBGebDat" + suffix),
        [] {
            TField* f = liste().FieldByName("GebDat");
            // A null birth date prints nothing.
            return f->IsNull() ? QString() : DateToStr(f->AsDateTime());
        },
        1100, 20, 10, fsBold);
}

// A dataset left as it was found, also when printing fails: its source of
// parameters, its parameter and whether it was open.
class TQueryStand {
public:
    // Saves the query's current data source, its open state and, when param is given, that
    // parameter's value, then closes the query and sets source; the caller opens it.
    TQueryStand(TADOQuery& q, TDataSource* source, const char* param = nullptr)
        : q_(q), source_(q.DataSource()), open_(q.Active()), param_(param)
    {
        if (param_)
            value_ = q.Parameters.ParamByName(param_)->Value;
        q.Close();
        q.SetDataSource(source);
    }
    ~TQueryStand()
    {
        // Closes the query, puts the saved source and parameter back, and reopens only a query
        // that was open on entry. A failing reopen is caught, so the destructor does not throw
        // while another exception is in flight.
        q_.Close();
        q_.SetDataSource(source_);
        if (param_)
            q_.Parameters.ParamByName(param_)->Value = value_;
        if (open_) {
            try {
                q_.Open();
            } catch (const std::exception&) {
                // The dataset stays closed; whoever reads it opens it again.
            }
        }
    }
    // Not copyable, so each saved state is restored exactly once.
    TQueryStand(const TQueryStand&) = delete;
    TQueryStand& operator=(const TQueryStand&) = delete;

private:
    TADOQuery& q_;
    TDataSource* source_;
    bool open_;
    const char* param_;
    QVariant value_;
};

}  // namespace

// Index 0 of HJ is the overall average and 1 to n are the year parts. Within a part, slots are
// weighted by their type weight: with schnittart 1 each slot's own average counts with TypGewicht;
// otherwise its sum and its weight are both scaled by it.
TLUebSchnitt BerechneLUebSchnitt(const TSchnitt& s, int schnittart, const std::vector<double>& hjGewicht)
{
    const int n = s.Count();
    TLUebSchnitt r;
    r.HJ.assign(static_cast<size_t>(n) + 1, std::nullopt);
    std::vector<double> summe(n + 1, 0.0), gewicht(n + 1, 0.0);
    struct Typ {
        int TypID;
        double Summe = 0, Gewicht = 0, TypGewicht = 1;
    };
    std::vector<Typ> typen;
    for (int hj = 1; hj <= n; ++hj) {
        // s.Noten is read from 1 to n; its entry 0 is not used here.
        for (const TSchnittEintrag& slot : s.Noten[static_cast<size_t>(hj)]) {
            auto t = std::find_if(typen.begin(), typen.end(), [&](const Typ& t) { return t.TypID == slot.TypID; });
            // A type keeps the TypGewicht of its first slot; its totals include slots of zero
            // weight, which add nothing.
            if (t == typen.end())
                t = typen.insert(typen.end(), Typ{slot.TypID, 0, 0, slot.TypGewicht});
            t->Summe += slot.Summe;
            t->Gewicht += slot.Gewicht;
            if (slot.Gewicht <= kLeer)
                continue;
            if (schnittart == 1) {
                summe[hj] += slot.Summe / slot.Gewicht * slot.TypGewicht;
                gewicht[hj] += slot.TypGewicht;
            } else {
                summe[hj] += slot.Summe * slot.TypGewicht;
                gewicht[hj] += slot.Gewicht * slot.TypGewicht;
            }
        }
    }
    // Deliberately: where the weights that count sum to nothing (every grade
    // type or year part weighted 0) the average is missing, as without
    // grades; it was divided by zero.
    auto schnitt = [](double s, double w) { return w > kLeer ? std::optional<double>(s / w) : std::nullopt; };
    for (int hj = 1; hj <= n; ++hj)
        r.HJ[hj] = schnitt(summe[hj], gewicht[hj]);
    double s0 = 0, w0 = 0;
    // E.g. part 1 with type A (Summe 5, Gewicht 2, TypGewicht 1) and part 2 with type B (Summe 3,
    // Gewicht 1, TypGewicht 2): art 0 pools 11 over 4 to 2.75, art 1 gives (2.5 + 6) / 3 ≈ 2.83,
    // and art 2 with equal part weights averages 2.5 and 3.0 to 2.75.
    switch (schnittart) {
    case 0:
        for (int hj = 1; hj <= n; ++hj) {
            s0 += summe[hj];
            w0 += gewicht[hj];
        }
        break;
    case 1:
        for (const Typ& t : typen)
            if (t.Gewicht > kLeer) {
                s0 += t.Summe / t.Gewicht * t.TypGewicht;
                w0 += t.TypGewicht;
            }
        break;
    default:
        for (int hj = 1; hj <= n; ++hj)
            if (r.HJ[hj]) {
                // A part beyond the end of hjGewicht weighs 1; parts without an average are left
                // out rather than counted as 0.
                const double h = hj < static_cast<int>(hjGewicht.size()) ? hjGewicht[hj] : 1.0;
                s0 += *r.HJ[hj] * h;
                w0 += h;
            }
        break;
    }
    r.HJ[0] = schnitt(s0, w0);
    // Typen keep the order in which their types were first met.
    for (const Typ& t : typen)
        r.Typen.push_back({t.TypID, schnitt(t.Summe, t.Gewicht)});
    return r;
}

TFrmReportsN::TFrmReportsN(QObject* owner) : QObject(owner)
{
    setObjectName("FrmReportsN");
    TQuickRep& r = qrLUeb;
    r.ReportTitle = "Quilmar-Leistungsübersicht";
    r.PrintIfEmpty = true;
    r.DataSet = &liste();
    // Order matters: buildDetail hangs its continuation bands on PageHeaderBand1, which
    // buildHeader creates.
    buildHeader();
    buildDetail();
    buildNoten();
    buildText();
}

TFrmReportsN::~TFrmReportsN() = default;

void TFrmReportsN::buildHeader()
{
    TQuickRep& r = qrLUeb;
    PageHeaderBand1 = band(r, rbPageHeader, "PageHeaderBand1", 60);
    expr(
        PageHeaderBand1, "qrlbUser", [this] { return user_; }, 0, 0, 8);
    alignToBand(expr(
                    PageHeaderBand1, "qrlbKlasse", [this] { return klasse_; }, 0, 0, 8),
                taCenter);
    alignToBand(label(PageHeaderBand1, "qrlbTitel", "Leistungsübersicht", 0, 0, 8), taRightJustify);
    TQRBand* footer = band(r, rbPageFooter, "PageFooterBand1", 50, true);
    label(footer, "lbQuilmar", "Quilmar", 0, 5, 8);
    alignToBand(sysData(footer, "qrsDatum", qrsDate, "", 0, 5, 300, 8), taRightJustify);

    SummaryBand1 = band(r, rbSummary, "SummaryBand1", 80, true);
    // Resets teil_ so the continuation bands stay off a page that only the summary goes on to.
    SummaryBand1->BeforePrint = [this](TQRCustomBand*, bool&) { teil_ = tpKeiner; };
    label(SummaryBand1, "qrlbSchnittart", "Schnittart:", 0, 20, 8, fsBold);
    expr(
        SummaryBand1, "qrlbSchnittartName",
        [] {
            const int art = dmMain->GetSchnittart();
            // An art outside 0 to 2 leaves the name empty.
            return art >= 0 && art < 3 ? QString::fromUtf8(kSchnittarten[art]) : QString();
        },
        200, 20, 8);
}

void TFrmReportsN::buildDetail()
{
    TQuickRep& r = qrLUeb;
    DetailBand1 = band(r, rbDetail, "DetailBand1", 80, true);
    schuelerZeile(DetailBand1, QString());
    DetailBand1->BeforePrint = [this](TQRCustomBand*, bool&) { DetailBand1BeforePrint(); };

    // Deliberately: a page that a student's part goes on to starts with his
    // line again, and with the heading when his grade rows go on; the rows
    // and averages there could not be told to be his.
    ChildBandWeiter = new TQRChildBand(PageHeaderBand1, "ChildBandWeiter");
    ChildBandWeiter->Height = 80;
    schuelerZeile(ChildBandWeiter, "Weiter");
    ChildBandWeiter->BeforePrint = [this](TQRCustomBand*, bool& print) {
        // Printed only when the page break falls inside a student's heading, rows or text. At
        // tpName his own line starts the page anyway, and tpKeiner stands before the first student
        // or after the last.
        print = teil_ == tpKopf || teil_ == tpZeilen || teil_ == tpText;
    };
    ChildBandKopfWeiter = new TQRChildBand(ChildBandWeiter, "ChildBandKopfWeiter");
    ChildBandKopfWeiter->Height = 90;
    spaltenKoepfe(ChildBandKopfWeiter, "Weiter");
    ChildBandKopfWeiter->BeforePrint = [this](TQRCustomBand*, bool& print) {
        // The heading repeats only between grade rows, and only when the details are on.
        print = teil_ == tpZeilen && SubDetailHeader->Enabled;
    };
}

void TFrmReportsN::buildNoten()
{
    TQuickRep& r = qrLUeb;
    QRSubDetail1 = new TQRSubDetail(&r, "QRSubDetail1");
    QRSubDetail1->DataSet = &noten();
    QRSubDetail1->Height = 40;

    // Printed above each student's grade rows, and marks tpKopf.
    SubDetailHeader = band(r, rbGroupHeader, "SubDetailHeader", 90);
    QRSubDetail1->HeaderBand = SubDetailHeader;
    spaltenKoepfe(SubDetailHeader, QString());
    SubDetailHeader->BeforePrint = [this](TQRCustomBand*, bool&) { teil_ = tpKopf; };
    TDataSet* ds = &noten();
    for (const TSpalte& s : kSpalten) {
        const QString name = QString::fromUtf8(s.name);
        TQRCustomLabel* c = nullptr;
        // The type shows its name looked up by TypID, and the date goes through DateToStr; other
        // columns print their field, with the grade itself in bold.
        if (name == "LTyp")
            c = expr(
                QRSubDetail1, "QRDBLTyp",
                [ds] { return dmNoten->GetLTypNameByID(ds->FieldByName("TypID")->AsInteger()); }, s.left, 0, 8);
        else if (name == "Datum")
            c = expr(
                QRSubDetail1, "QRDBDatum", [ds] { return DateToStr(ds->FieldByName("Datum")->AsDateTime()); }, s.left,
                0, 8);
        else
            c = field(QRSubDetail1, qPrintable("QRDB" + name), ds, s.name, s.left, 0, s.width, 8,
                      name == "EffWert" ? fsBold : 0);
        // Fixed width without AutoSize, so right-aligned values end at the column's right edge.
        c->Width = s.width;
        c->AutoSize = false;
        if (s.rechts)
            c->Alignment = taRightJustify;
    }
    QRSubDetail1->BeforePrint = [this](TQRCustomBand*, bool& print) { QRSubDetail1BeforePrint(print); };

    // Groups the rows by subject with no visible header (height 0), so each subject's footer line
    // closes its rows.
    QRGroupFach = new TQRGroup(&r, "QRGroupFach", QRSubDetail1);
    QRGroupFach->Height = 0;
    QRGroupFach->Expression = [] { return noten().FieldByName("FID")->AsVariant(); };
    GroupFooterFach = band(r, rbGroupFooter, "GroupFooterFach", 20, true);
    QRGroupFach->FooterBand = GroupFooterFach;
    QRGroupFach->BeforePrint = [this](TQRCustomBand*, bool&) { teil_ = tpZeilen; };
    // A subject's closing line is printed on the next subject's first row,
    // or after the last row: rows go on after it only in the first case.
    GroupFooterFach->BeforePrint = [this](TQRCustomBand*, bool&) { teil_ = noten().Eof() ? tpText : tpZeilen; };
    SubDetailFooter = band(r, rbGroupFooter, "SubDetailFooter", 30);
    QRSubDetail1->FooterBand = SubDetailFooter;
    SubDetailFooter->BeforePrint = [this](TQRCustomBand*, bool&) { teil_ = tpText; };
}

void TFrmReportsN::buildText()
{
    TQuickRep& r = qrLUeb;
    // Has no data set: OnNeedData yields one record per student, because DetailBand1BeforePrint
    // clears textDone_ and the first call sets it.
    QRSubDetailText = new TQRSubDetail(&r, "QRSubDetailText");
    QRSubDetailText->Height = 60;
    QRSubDetailText->OnNeedData = [this](bool& more) {
        more = !textDone_;
        textDone_ = true;
    };
    reLUeb = new TQRRichText(QRSubDetailText, "reLUeb");
    reLUeb->Top = 20;
    reLUeb->Width = QRSubDetailText->Width();
    reLUeb->Height = 40;
    reLUeb->Font.Size = 9;
    reLUeb->TabStop = kTabStop;
    QRSubDetailText->BeforePrint = [this](TQRCustomBand*, bool&) {
        teil_ = tpText;
        // The text is built when the band prints, from the subjects gathered during the student's
        // grade rows.
        reLUeb->Html = LUebText();
    };

    // Hangs under the text band, so the chart follows each student's text when nfKurve enables it.
    ChildBandKurve = new TQRChildBand(QRSubDetailText, "ChildBandKurve");
    ChildBandKurve->Height = 900;
    ImageKurve = new TQRImage(ChildBandKurve, "ImageKurve");
    ImageKurve->Width = ChildBandKurve->Width();
    ImageKurve->Height = 850;
    ImageKurve->Left = (ChildBandKurve->Width() - ImageKurve->Width) / 2;
    ImageKurve->Top = 25;
    ImageKurve->Center = true;
    ChildBandKurve->BeforePrint = [this](TQRCustomBand*, bool&) { ChildBandKurveBeforePrint(); };
}

void TFrmReportsN::DetailBand1BeforePrint()
{
    teil_ = tpName;
    // Each student's summary is made of his own grades only, also when he
    // has none.
    Schnitte.clear();
    AktSchnitt = -1;
    LastFID = -1;
    // The chart band reads LastSID to draw this student.
    LastSID = liste().FieldByName("SID")->AsInteger();
    // Lets QRSubDetailText print one record for this student.
    textDone_ = false;
}

void TFrmReportsN::QRSubDetail1BeforePrint(bool& PrintBand)
{
    teil_ = tpZeilen;
    TADOQuery& q = noten();
    // A grade of at most kLeer is neither printed nor counted.
    if (q.FieldByName("Wert")->AsFloat() <= kLeer) {
        PrintBand = false;
        return;
    }
    const int fid = q.FieldByName("FID")->AsInteger();
    // LastFID skips the search while rows of one subject follow each other.
    if (fid != LastFID) {
        // Deliberately: a subject met again (the rows in date order) goes on
        // in its own table; a new one each time split its averages.
        auto it = std::find_if(Schnitte.begin(), Schnitte.end(), [fid](const auto& s) { return s->ID == fid; });
        if (it == Schnitte.end()) {
            // A new subject's average has room for hjCount_ year parts, which PrintUebersicht
            // reads once.
            auto s = std::make_unique<TSchnitt>(hjCount_);
            s->SetID(fid);
            s->SetText(q.FieldByName("Fach")->AsString());
            it = Schnitte.insert(Schnitte.end(), std::move(s));
        }
        // AktSchnitt is an index into Schnitte, which only grows within a student, so the index
        // stays valid.
        AktSchnitt = static_cast<int>(it - Schnitte.begin());
        LastFID = fid;
    }
    dmNoten->AddToSchnitt(*Schnitte[static_cast<size_t>(AktSchnitt)]);
    // A row of type TypGesamtnote is added to its subject but not printed.
    if (q.FieldByName("TypID")->AsInteger() == TypGesamtnote)
        PrintBand = false;
}

QString TFrmReportsN::fachText(const TSchnitt& s) const
{
    const TLUebSchnitt schnitt = BerechneLUebSchnitt(s, dmMain->GetSchnittart(), hjGewicht_);
    // The subject's name is escaped since the text goes into reLUeb as HTML; tabs align the values
    // to kTabStop.
    QString text = "<b>" + s.Text.toHtmlEscaped() + ":</b><br>";
    // The first line shows the Summe of s.Gesamt, with 0 for the whole and 1 to Count() per year
    // part; the second shows the averages from BerechneLUebSchnitt; the third shows one average
    // per grade type.
    text += "- Noten:          \tGesamt: " + wertText(s.Gesamt[0].Summe);
    for (int hj = 1; hj <= s.Count(); ++hj)
        text += "\t" + IntToStr(hj) + ".HJ: " + wertText(s.Gesamt[static_cast<size_t>(hj)].Summe);
    text += "<br>- Notenschnitte: \tGesamt: " + notenText(schnitt.HJ[0]);
    for (int hj = 1; hj <= s.Count(); ++hj)
        text += "\t" + IntToStr(hj) + ".HJ: " + notenText(schnitt.HJ[static_cast<size_t>(hj)]);
    text += "<br>- Typenschnitte: ";
    for (const TLUebSchnitt::Typ& t : schnitt.Typen)
        text += "\t" + dmNoten->GetLTypNameByID(t.TypID).toHtmlEscaped() + ": " + notenText(t.Schnitt);
    return text + "<br>";
}

QString TFrmReportsN::LUebText() const
{
    QString text;
    for (const auto& s : Schnitte)
        text += fachText(*s);
    if (!Schnitte.empty())
        return text;
    // Deliberately: a student without grades gets the block of the subject
    // printed, or of each subject in use, with nothing in it; the student
    // before him lent him his. Only a subject the user may read has one.
    TADOQuery& f = dmNoten->ADOquFachList;
    // Closed and opened so it starts at its first row; it is closed again when done.
    f.Close();
    f.Open();
    for (; !f.Eof(); f.Next()) {
        const int fid = f.FieldByName("PID")->AsInteger();
        // With nfNurFach, only the current subject gets its empty block.
        if ((flags_ & nfNurFach) && fid != dmMain->GetAktFachID())
            continue;
        // An empty TSchnitt with the print's year-part count, named after the subject.
        TSchnitt leer(hjCount_);
        leer.SetID(fid);
        leer.SetText(f.FieldByName("Bezeichnung")->AsString());
        text += fachText(leer);
    }
    f.Close();
    return text;
}

void TFrmReportsN::ChildBandKurveBeforePrint()
{
    teil_ = tpText;
    const double dotsPerTenth = kKurveDpi / kTenthsPerInch;
    QImage& bild = ImageKurve->Picture;
    // The pixel size comes from the image's size in tenths: 850 tenths at 150 dpi over 254 tenths
    // per inch gives 502 dots.
    const QSize size(static_cast<int>(std::lround(ImageKurve->Width * dotsPerTenth)),
                     static_cast<int>(std::lround(ImageKurve->Height * dotsPerTenth)));
    // The bitmap is made anew only when its size changes, and its resolution is set to 150 dpi,
    // which is 5906 dots per metre.
    if (bild.size() != size) {
        bild = QImage(size, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(kKurveDpi / 0.0254));
        bild.setDotsPerMeterX(dpm);
        bild.setDotsPerMeterY(dpm);
    }
    // Cleared for every student, since the bitmap is reused.
    bild.fill(Qt::white);
    TCanvas canvas(&bild);
    // -1 draws all subjects; with nfNurFach only the current one is drawn.
    const int fach = (flags_ & nfNurFach) ? dmMain->GetAktFachID() : -1;
    dmNoten->DrawLeistungsuebersicht(LastSID, fach, TRect{0, 0, size.width(), size.height()}, canvas);
}

void TFrmReportsN::PrintUebersicht(int Option, int Flags, bool Preview)
{
    this->Option = Option;
    flags_ = Flags;
    dmNoten->SetNListModus(Flags);
    DetailBand1->ForceNewPage = Flags & nfSeitenweise;
    const bool details = Flags & nfDetails;
    for (TQRCustomBand* b : std::initializer_list<TQRCustomBand*>{QRSubDetail1, SubDetailHeader, SubDetailFooter,
                                                                  QRGroupFach, GroupFooterFach})
        b->Enabled = details;
    ChildBandKurve->Enabled = Flags & nfKurve;
    // The year-part count and weights are read once per print and used for every student.
    hjCount_ = dmMain->GetHJCount();
    hjGewicht_ = dmNoten->GetHJGewichte(hjCount_);
    user_ = dmMain->ADOPersonen.Active() ? dmMain->ADOPersonen.FieldByName("Gesname")->AsString() : QString();
    klasse_ = dmMain->GetAktKlGrKurz();

    // The student list keeps its own source, while the grade query is pointed at dsquSList and its
    // SID parameter is saved. Destructors run in reverse order, so the grade query is restored
    // first.
    TQueryStand schueler(liste(), liste().DataSource());
    TQueryStand grades(noten(), &dmSchule->dsquSList, "SID");
    liste().Open();
    noten().Open();
    // Clears state that a previous print left behind.
    LastSID = -1;
    LastFID = -1;
    Schnitte.clear();
    teil_ = tpKeiner;
    // Options outside 0 to 3 print nothing, and the queries are still restored.
    if (Option >= 0 && Option <= 3)
        Preview ? qrLUeb.Preview() : qrLUeb.Print();
}
