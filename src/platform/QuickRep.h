#pragma once
// A small banded report engine, as far as the program's report forms use
// one: a report is a list of bands (title, page header, column header,
// group headers and footers on an expression, detail, sub-detail with its
// own header and footer, child bands, summary, page footer) holding labels,
// data fields, expressions, memos, images and shapes. All geometry is in
// tenths of a millimetre, measured from the band's top-left corner; the
// bands' width is the page between its margins.
//
// Preparing a report runs through its data (a dataset, or rows the program
// hands over one by one through OnNeedData; without either the detail
// prints once) and lays out its pages; each page can then be drawn on any
// canvas, printed on the current printer, or shown in the program's preview.
//
// Events run when their band comes to print: BeforePrint may change texts,
// heights and the Enabled state, or answer false to leave the band out. A
// disabled band's BeforePrint still runs, so rows can be counted and summed
// without printing them; its answer is then ignored.

#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;

class TDataSet;
class TQuickRep;
class TQRCustomBand;
class TQRLayout;

enum TQRBandType {
    rbTitle,
    rbPageHeader,
    rbColumnHeader,
    rbGroupHeader,
    rbGroupFooter,
    rbDetail,
    rbSubDetail,
    rbChild,
    rbSummary,
    rbPageFooter
};
enum TQRAlignment { taLeftJustify, taRightJustify, taCenter };
using TQRBin = TPaperBin;

struct TQRFont {
    QString Name;      // empty: the application's family
    double Size = 10;  // points
    TFontStyles Style = 0;
    TColor Color = clBlack;
};

struct TQRFrame {
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    double Width = 2;  // tenths of a millimetre
    TColor Color = clBlack;
};

// One thing drawn on a laid-out page, in tenths of a millimetre from the
// sheet's top-left corner.
struct TQRPageItem {
    enum TKind { kText, kFill, kLine, kPicture, kRichText } Kind = kText;
    QRectF Rect;   // text cell, filled area or picture; a line runs from topLeft to bottomRight
    QRectF Clip;   // text, rich text and pictures
    QString Text;  // rich text: its HTML
    TQRFont Font;
    TQRAlignment Alignment = taLeftJustify;
    TColor Color = clBlack;
    double Width = 0;  // line width; rich text: the distance of its tab stops
    QImage Image;
    // Text as measured when laid out: where it starts as its alignment puts
    // it, its baseline below the cell's top, and whether it reaches out of
    // Clip and must be cut there.
    double TextLeft = 0;
    double Ascent = 0;
    bool Overflows = true;
    // Rich text as laid out, drawn as it is.
    std::shared_ptr<QTextDocument> Document;
};

struct TQRPage {
    std::vector<TQRPageItem> Items;
};

// ------------------------------------------------------------------ controls

class TQRPrintable {
public:
    TQRPrintable(TQRCustomBand* band, const QString& name);
    virtual ~TQRPrintable();
    TQRPrintable(const TQRPrintable&) = delete;
    TQRPrintable& operator=(const TQRPrintable&) = delete;

    QString Name;
    double Left = 0;
    double Top = 0;
    double Width = 200;
    double Height = 50;
    bool Enabled = true;
    TQRFrame Frame;
    TColor Color = clWhite;
    bool Transparent = true;
    TQRCustomBand* Band() const { return band_; }

protected:
    friend class TQuickRep;
    friend class TQRLayout;
    // The height the control takes on the page.
    virtual double PrintHeight(TQRLayout& layout) { return Height; }
    // Adds what the control draws; origin is the band's top-left corner.
    virtual void Emit(TQRLayout& layout, QPointF origin, double height) = 0;
    void emitBox(TQRLayout& layout, const QRectF& box);

private:
    TQRCustomBand* band_;
};

// The text controls: one line, or several when WordWrap or the text has
// line feeds. AutoSize widens a one-line control to its text (from its
// right edge when right-aligned); AutoStretch lets the control and its band
// grow to show every line. AlignToBand aligns within the whole band.
// Ellipsis keeps the lines of a control that does not wrap to its width: a
// longer one is shortened and ends in "…", so it never runs into the
// controls beside it.
class TQRCustomLabel : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TQRFont Font;
    TQRAlignment Alignment = taLeftJustify;
    bool AlignToBand = false;
    bool AutoSize = true;
    bool AutoStretch = false;
    bool WordWrap = false;
    bool Ellipsis = false;
    // The text as it prints now.
    virtual QString PrintText() const = 0;

protected:
    double PrintHeight(TQRLayout& layout) override;
    void Emit(TQRLayout& layout, QPointF origin, double height) override;

private:
    QStringList lines(TQRLayout& layout) const;
};

class TQRLabel : public TQRCustomLabel {
public:
    using TQRCustomLabel::TQRCustomLabel;
    QString Caption;
    QString PrintText() const override { return Caption; }
};

// The display text of a field of a dataset.
class TQRDBText : public TQRCustomLabel {
public:
    using TQRCustomLabel::TQRCustomLabel;
    TDataSet* DataSet = nullptr;
    QString DataField;
    QString PrintText() const override;
};

// A text computed by the program when it prints.
class TQRExpr : public TQRCustomLabel {
public:
    using TQRCustomLabel::TQRCustomLabel;
    std::function<QString()> Expression;
    QString PrintText() const override { return Expression ? Expression() : QString(); }
};

enum TQRSysDataType { qrsDate, qrsTime, qrsDateTime, qrsPageNumber, qrsDetailNo, qrsReportTitle };

// What the report knows: the print date and time, the page number, the
// running number of the detail, the title; Text goes before it.
class TQRSysData : public TQRCustomLabel {
public:
    using TQRCustomLabel::TQRCustomLabel;
    TQRSysDataType Data = qrsDate;
    QString Text;
    QString PrintText() const override;
};

class TQRMemo : public TQRCustomLabel {
public:
    TQRMemo(TQRCustomBand* band, const QString& name);
    QStringList Lines;
    QString PrintText() const override { return Lines.join(u'\n'); }
};

// Formatted text (HTML: bold and italic runs, paragraphs, tabs) in Font,
// wrapped to the control's width; AutoStretch lets it grow downwards.
class TQRRichText : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    QString Html;
    TQRFont Font;
    double TabStop = 150;
    bool AutoStretch = true;

protected:
    double PrintHeight(TQRLayout& layout) override;
    void Emit(TQRLayout& layout, QPointF origin, double height) override;

private:
    // The document laid out for the height, kept for the page.
    std::shared_ptr<QTextDocument> document();
    std::shared_ptr<QTextDocument> document_;
    QString documentKey_;
};

// A picture: at its own size from the top-left corner, centred, or
// stretched over the control.
class TQRImage : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    QImage Picture;
    bool Stretch = false;
    bool Center = false;

protected:
    void Emit(TQRLayout& layout, QPointF origin, double height) override;
};

enum TQRShapeType { qrsRectangle, qrsHorLine, qrsVertLine };

// A rectangle, or a line through the middle of the control.
class TQRShape : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TQRShapeType Shape = qrsRectangle;
    double PenWidth = 2;
    TColor PenColor = clBlack;
    TColor BrushColor = clNone;

protected:
    void Emit(TQRLayout& layout, QPointF origin, double height) override;
};

// --------------------------------------------------------------------- bands

class TQRChildBand;

class TQRCustomBand {
public:
    TQRCustomBand(TQuickRep* report, TQRBandType type, const QString& name);
    virtual ~TQRCustomBand();
    TQRCustomBand(const TQRCustomBand&) = delete;
    TQRCustomBand& operator=(const TQRCustomBand&) = delete;

    QString Name;
    TQRBandType BandType;
    double Height = 100;
    bool Enabled = true;
    // Starts a new page first, unless nothing but headers is on the page yet.
    bool ForceNewPage = false;
    TQRFrame Frame;
    TColor Color = clNone;
    std::function<void(TQRCustomBand* sender, bool& PrintBand)> BeforePrint;

    TQuickRep* Report() const { return report_; }
    double Width() const;
    const std::vector<TQRPrintable*>& Controls() const { return controls_; }
    const std::vector<TQRChildBand*>& ChildBands() const { return children_; }

private:
    friend class TQRPrintable;
    friend class TQRChildBand;
    friend class TQuickRep;
    TQuickRep* report_;
    std::vector<TQRPrintable*> controls_;
    std::vector<TQRChildBand*> children_;
};

class TQRBand : public TQRCustomBand {
public:
    using TQRCustomBand::TQRCustomBand;
};

// Printed right after its parent band, when the parent printed.
class TQRChildBand : public TQRCustomBand {
public:
    TQRChildBand(TQRCustomBand* parent, const QString& name);
    ~TQRChildBand() override;
    TQRCustomBand* ParentBand() const { return parent_; }

private:
    TQRCustomBand* parent_;
};

class TQRSubDetail;

// A group header: printed before the first row and whenever Expression
// changes from one row to the next; its FooterBand prints after the group's
// last row (before the next group's header, on that next row). Groups of
// one level nest in the order they were created.
class TQRGroup : public TQRCustomBand {
public:
    // master: the sub-detail whose rows are grouped; null for the report's.
    TQRGroup(TQuickRep* report, const QString& name, TQRSubDetail* master = nullptr);
    std::function<QVariant()> Expression;
    TQRBand* FooterBand = nullptr;
    TQRSubDetail* Master() const { return master_; }

private:
    TQRSubDetail* master_;
};

// Rows printed after each detail row of the report: those of its dataset
// (first to last; a dataset linked to the report's follows its row) or the
// rows OnNeedData hands over. HeaderBand and FooterBand frame the rows and
// print only when there is at least one.
class TQRSubDetail : public TQRCustomBand {
public:
    TQRSubDetail(TQuickRep* report, const QString& name);
    TDataSet* DataSet = nullptr;
    std::function<void(bool& MoreData)> OnNeedData;
    TQRBand* HeaderBand = nullptr;
    TQRBand* FooterBand = nullptr;
};

// -------------------------------------------------------------------- report

struct TQRPageSetup {
    TPrinterOrientation Orientation = poPortrait;
    double PaperWidth = 2100;  // the sheet upright
    double PaperLength = 2970;
    double LeftMargin = 100;
    double RightMargin = 100;
    double TopMargin = 100;
    double BottomMargin = 100;
    // Detail bands side by side, as on a sheet of labels: Columns of
    // ColumnWidth each (0: the width between the margins shared out) from the
    // left margin, filled row by row. Every other band spans the page and
    // starts below the row.
    int Columns = 1;
    double ColumnWidth = 0;
    // The sheet as it prints, turned for landscape.
    double Width() const { return Orientation == poLandscape ? PaperLength : PaperWidth; }
    double Length() const { return Orientation == poLandscape ? PaperWidth : PaperLength; }
};

// A report's own copies and bin; 0 and -1 leave those the printer is set to.
struct TQRPrinterSettings {
    int Copies = 0;
    int OutputBin = -1;
};

class TQuickRep {
public:
    explicit TQuickRep(const QString& name);
    ~TQuickRep();
    TQuickRep(const TQuickRep&) = delete;
    TQuickRep& operator=(const TQuickRep&) = delete;

    QString Name;
    QString ReportTitle;
    TQRPageSetup Page;
    TQRPrinterSettings PrinterSettings;
    TDataSet* DataSet = nullptr;
    std::function<void(bool& MoreData)> OnNeedData;
    // Print the page frame (headers, title, summary, footers) without rows.
    bool PrintIfEmpty = false;
    std::function<void(TQuickRep* sender, bool& PrintReport)> BeforePrint;

    // Runs through the data and lays out the pages.
    void Prepare();
    const std::vector<TQRPage>& Pages() const { return pages_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Draws page n (from 1) of the prepared report scaled into rect.
    void RenderPage(int n, TCanvas& canvas, const TRect& rect) const;
    // Prepares and prints on the current printer; nothing when there is
    // nothing to print.
    void Print();
    // Prepares and shows the pages in the program's preview; its "Drucken"
    // prints them.
    void Preview();

    // While preparing: the page being filled and the detail rows so far.
    int PageNumber() const { return pageNumber_; }
    int RecordNumber() const { return recordNumber_; }
    // The print date and time of the last Prepare.
    TDateTime PrintDate() const { return printDate_; }
    const std::vector<TQRCustomBand*>& Bands() const { return bands_; }

private:
    friend class TQRCustomBand;
    friend class TQRLayout;
    struct Level;
    void printPrepared();
    // Prints the rows of a level; more: whether its first row is there.
    void runLevel(const Level& level, bool more);
    bool firstRow(const Level& level);
    bool nextRow(const Level& level);
    void printBand(TQRCustomBand* band);
    void printSubDetails();
    void startPage();
    void endPage();
    // Moves below the row of detail columns begun.
    void endRow();
    double footerHeight();
    TQRCustomBand* bandOfType(TQRBandType type) const;

    std::vector<TQRCustomBand*> bands_;
    std::vector<TQRPage> pages_;
    std::unique_ptr<TQRLayout> layout_;
    int pageNumber_ = 0;
    int recordNumber_ = 0;
    TDateTime printDate_ = 0;
    double y_ = 0;
    double bottom_ = 0;
    bool pageHasBody_ = false;
    bool titleDone_ = false;
    int column_ = 0;        // the next detail column of the row
    double rowHeight_ = 0;  // the tallest band of the row so far
};

// The height of a line of text in font as reports lay it out, in tenths of
// a millimetre.
double QRLineHeight(const TQRFont& font);

// The program's preview of a prepared report; answers the preview's modal
// result (mrOk: print).
void SetReportPreview(std::function<int(TQuickRep& report)> preview);
