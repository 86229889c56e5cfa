/*
 * Lays out a banded report as lists of drawing items per page, then draws those pages on any
 * canvas, the printer or a preview. Prepare resets the counters and asks BeforePrint. It then
 * builds a Level from the report's dataset, its OnNeedData or a single row, and runLevel walks the
 * rows. For each row it prints group footers and headers, the detail and the sub-details through
 * printBand. printBand measures a band's controls, starts a new page when the band would pass
 * bottom_, and lets each control Emit items into the shared TQRLayout, whose page pointer
 * startPage sets. Text is measured on a fixed 600-dpi image, so items hold tenths of a millimetre
 * that RenderPage scales into its rectangle.
 */
#include "platform/QuickRep.h"

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "platform/db/ADODB.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

// Text is measured at a printer's resolution, so wrapping does not depend on
// the device a page is later drawn on.
constexpr double kLayoutDpi = 600.0;
// Tenths of a millimetre per inch: layout pixels times 254/600 give tenths, so 600 pixels are 254
// tenths, one inch.
constexpr double kTenthsPerInch = 254.0;

// Holds the callback SetReportPreview stores; it stays empty until then, which Preview checks
// before calling it.
std::function<int(TQuickRep&)>& reportPreview()
{
    static std::function<int(TQuickRep&)> preview;
    return preview;
}

// Leaves the size alone: layout sets the point size as given, while RenderPage derives one from
// the target device's scale and dpi.
QFont qfontOf(const TQRFont& f)
{
    QFont font = QGuiApplication::font();
    if (!f.Name.isEmpty())
        font.setFamily(f.Name);
    font.setBold(f.Style & fsBold);
    font.setItalic(f.Style & fsItalic);
    font.setUnderline(f.Style & fsUnderline);
    font.setStrikeOut(f.Style & fsStrikeOut);
    // Unhinted glyphs keep their widths in proportion at every resolution,
    // so text laid out for the printer fits the same cells on screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Rich text is laid out in pixels of the layout resolution, on any device.
void setupDocument(QTextDocument& doc, QPaintDevice* device, const TQRFont& font, const QString& html,
                   double widthTenths, double tabTenths)
{
    // Measuring on the 600-dpi image puts the document's sizes in its pixels, which PrintHeight
    // and RenderPage convert back with 254/600.
    doc.documentLayout()->setPaintDevice(device);
    doc.setDocumentMargin(0);
    QFont f = qfontOf(font);
    f.setPointSizeF(font.Size);
    doc.setDefaultFont(f);
    QTextOption option;
    // Qt counts tab stops in pixels of a 96-dpi screen, whatever the device.
    option.setTabStopDistance(tabTenths * 96.0 / kTenthsPerInch);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    // Tabs separate the columns of a line, so white space is kept as typed.
    doc.setHtml(QStringLiteral("<div style=\"white-space: pre-wrap\">") + html + QStringLiteral("</div>"));
    // A width of 500 tenths becomes 500 * 600 / 254 ≈ 1181 layout pixels.
    doc.setTextWidth(widthTenths * kLayoutDpi / kTenthsPerInch);
}

// A 1×1 image kept only for its resolution, built once on first use; 600 dpi is 600 / 0.0254 ≈
// 23622 dots per metre.
QImage& layoutDevice()
{
    static QImage device = [] {
        QImage d(1, 1, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(kLayoutDpi / 0.0254));
        d.setDotsPerMeterX(dpm);
        d.setDotsPerMeterY(dpm);
        return d;
    }();
    return device;
}

template <class T>
void removeFrom(std::vector<T*>& list, T* item)
{
    // Removes every occurrence and leaves the list as it is when the item is not there.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// Measures text and collects the items of the page being laid out.
class TQRLayout {
public:
    TQRLayout() = default;

    // A report prints the same texts many times (types, dates, grades):
    // each is measured once.
    double TextWidth(const TQRFont& font, const QString& text)
    {
        // Widths are cached per font, so the same text in another font is measured anew.
        Measure& m = measure(font);
        auto it = m.widths.constFind(text);
        if (it == m.widths.cend())
            it = m.widths.insert(text, m.metrics.horizontalAdvance(text) * kTenthsPerInch / kLayoutDpi);
        return *it;
    }
    double LineHeight(const TQRFont& font) { return measure(font).metrics.height() * kTenthsPerInch / kLayoutDpi; }
    double Ascent(const TQRFont& font) { return measure(font).metrics.ascent() * kTenthsPerInch / kLayoutDpi; }
    // The text, or as much of it as fits width followed by "…".
    QString Elide(const TQRFont& font, const QString& text, double width)
    {
        return measure(font).metrics.elidedText(text, Qt::ElideRight, width * kLayoutDpi / kTenthsPerInch);
    }

    // Greedy word wrap; a word wider than the width gets a line of its own.
    // Blanks between words are kept as typed; a line starts at a word.
    QStringList Wrap(const TQRFont& font, const QString& text, double width)
    {
        // Splitting on single blanks yields empty words for runs of blanks; those are skipped at a
        // line's start and joined back in elsewhere. If "ab cd" fits but "ab cd ef" does not, the
        // result is "ab cd" and "ef".
        QStringList lines;
        for (const QString& paragraph : text.split(u'\n')) {
            QString line;
            for (const QString& word : paragraph.split(u' ')) {
                if (line.isEmpty() && word.isEmpty())
                    continue;
                const QString candidate = line.isEmpty() ? word : line + u' ' + word;
                // The check is skipped while the line is empty, so a word wider than the width is
                // taken whole.
                if (!line.isEmpty() && TextWidth(font, candidate) > width) {
                    lines << line;
                    line = word;
                } else {
                    line = candidate;
                }
            }
            // Each paragraph adds at least one line, so an empty paragraph still takes a line's
            // height.
            lines << line;
        }
        return lines;
    }

    // page must point at the page being filled: startPage sets it, and Prepare clears it when
    // done.
    void Add(TQRPageItem item) { page->Items.push_back(std::move(item)); }
    void AddLine(QPointF from, QPointF to, double width, TColor color)
    {
        TQRPageItem item;
        item.Kind = TQRPageItem::kLine;
        item.Rect = QRectF(from, to);
        item.Width = width;
        item.Color = color;
        Add(std::move(item));
    }
    void AddFill(const QRectF& r, TColor color)
    {
        TQRPageItem item;
        item.Kind = TQRPageItem::kFill;
        item.Rect = r;
        item.Color = color;
        Add(std::move(item));
    }
    // Each side asked for becomes a line item of its own, from corner to corner.
    void AddFrame(const QRectF& r, const TQRFrame& f)
    {
        if (f.DrawTop)
            AddLine(r.topLeft(), r.topRight(), f.Width, f.Color);
        if (f.DrawBottom)
            AddLine(r.bottomLeft(), r.bottomRight(), f.Width, f.Color);
        if (f.DrawLeft)
            AddLine(r.topLeft(), r.bottomLeft(), f.Width, f.Color);
        if (f.DrawRight)
            AddLine(r.topRight(), r.bottomRight(), f.Width, f.Color);
    }

    // bandWidth is set before a band's controls are measured or emitted; AlignToBand labels and
    // the clip of self-sizing text read it.
    TQRPage* page = nullptr;
    double bandWidth = 0;

private:
    // Metrics on the layout image, plus the widths already measured with them.
    struct Measure {
        QFontMetricsF metrics;
        QHash<QString, double> widths;  // in tenths of a millimetre
    };
    using Key = std::tuple<QString, double, TFontStyles>;

    // Consecutive calls mostly share a font, so the last key is checked before the map. A std::map
    // leaves its entries in place on insertion, so last_ stays valid as new fonts are added.
    Measure& measure(const TQRFont& font)
    {
        Key key{font.Name, font.Size, font.Style};
        if (last_ && lastKey_ == key)
            return *last_;
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            QFont f = qfontOf(font);
            f.setPointSizeF(font.Size);
            it = cache_.emplace(key, Measure{QFontMetricsF(f, &layoutDevice()), {}}).first;
        }
        lastKey_ = std::move(key);
        last_ = &it->second;
        return *last_;
    }

    std::map<Key, Measure> cache_;  // keeps its entries in place
    Key lastKey_;
    Measure* last_ = nullptr;
};

// ------------------------------------------------------------------ controls

TQRPrintable::TQRPrintable(TQRCustomBand* band, const QString& name) : Name(name), band_(band)
{
    // The band deletes its controls in its destructor, so a control belongs to the band it was
    // created for.
    band_->controls_.push_back(this);
}

// Removing itself lets the band's deletion loop, which deletes the last control until none is
// left, come to an end.
TQRPrintable::~TQRPrintable() { removeFrom(band_->controls_, this); }

void TQRPrintable::emitBox(TQRLayout& layout, const QRectF& box)
{
    // The fill goes in before the frame, so the frame lines are drawn over it.
    if (!Transparent && Color != clNone)
        layout.AddFill(box, Color);
    layout.AddFrame(box, Frame);
}

// With WordWrap, Ellipsis has no effect; without it, the text breaks only at its line feeds.
QStringList TQRCustomLabel::lines(TQRLayout& layout) const
{
    const QString text = PrintText();
    const double width = AlignToBand ? layout.bandWidth : Width;
    if (WordWrap)
        return layout.Wrap(Font, text, width);
    QStringList lines = text.split(u'\n');
    if (Ellipsis)
        for (QString& line : lines)
            line = layout.Elide(Font, line, width);
    return lines;
}

double TQRCustomLabel::PrintHeight(TQRLayout& layout)
{
    if (!AutoStretch)
        return Height;
    // Three lines at a line height of 45 tenths give 135, which wins over a Height of 50.
    return std::max(Height, lines(layout).size() * layout.LineHeight(Font));
}

void TQRCustomLabel::Emit(TQRLayout& layout, QPointF origin, double height)
{
    const QStringList text = lines(layout);
    const double lineHeight = layout.LineHeight(Font);
    // AlignToBand ignores Left and Width: the cell starts at the band's left edge and spans the
    // band.
    QRectF cell(origin.x() + (AlignToBand ? 0 : Left), origin.y() + Top, AlignToBand ? layout.bandWidth : Width,
                height);
    // With a Width of 200 and a widest line of 260, right-justified text moves the left edge 60 to
    // the left, centred text grows 30 on each side, and other text moves the right edge to 260.
    if (AutoSize && !WordWrap && !AlignToBand) {
        double widest = 0;
        for (const QString& line : text)
            widest = std::max(widest, layout.TextWidth(Font, line));
        if (widest > cell.width()) {
            if (Alignment == taRightJustify)
                cell.setLeft(cell.right() - widest);
            else if (Alignment == taCenter)
                cell.adjust(-(widest - cell.width()) / 2, 0, (widest - cell.width()) / 2, 0);
            else
                cell.setWidth(widest);
        }
    }
    emitBox(layout, cell);
    // A text that sizes itself is not cut at its cell, only at the band.
    QRectF clip = cell;
    // This band-wide clip applies whenever AutoSize is on without WordWrap, whether or not the
    // cell was widened.
    if (AutoSize && !WordWrap)
        clip = QRectF(origin.x(), cell.top(), layout.bandWidth, cell.height());
    const double ascent = layout.Ascent(Font);
    for (int i = 0; i < text.size(); ++i) {
        // An empty line adds no item, but index i still advances, so the following lines keep
        // their places.
        if (text[i].isEmpty())
            continue;
        TQRPageItem item;
        item.Kind = TQRPageItem::kText;
        item.Rect = QRectF(cell.left(), cell.top() + i * lineHeight, cell.width(), lineHeight);
        item.Clip = clip;
        item.Text = text[i];
        item.Font = Font;
        item.Alignment = Alignment;
        const double width = layout.TextWidth(Font, text[i]);
        // Right-justified text 80 wide in a cell whose right edge is at 300 starts at 220.
        item.TextLeft = Alignment == taRightJustify ? item.Rect.right() - width
                        : Alignment == taCenter     ? item.Rect.center().x() - width / 2
                                                    : item.Rect.left();
        item.Ascent = ascent;
        // RenderPage clips only items flagged here, so text that fits is drawn without a clip.
        item.Overflows = !clip.contains(QRectF(item.TextLeft, item.Rect.top(), width, lineHeight));
        layout.Add(std::move(item));
    }
}

QString TQRDBText::PrintText() const
{
    // The text is empty when there is no dataset, no field name, or the dataset is closed.
    if (!DataSet || DataField.isEmpty() || !DataSet->Active())
        return QString();
    return DataSet->FieldByName(DataField)->DisplayText();
}

QString TQRSysData::PrintText() const
{
    // Emit calls PrintText again after any page break, so the page number printed is that of the
    // page the band lands on.
    const TQuickRep* report = Band()->Report();
    QString value;
    switch (Data) {
    case qrsDate: value = DateToStr(report->PrintDate()); break;
    case qrsTime: value = TimeToStr(report->PrintDate()); break;
    case qrsDateTime: value = DateTimeToStr(report->PrintDate()); break;
    case qrsPageNumber: value = QString::number(report->PageNumber()); break;
    case qrsDetailNo: value = QString::number(report->RecordNumber()); break;
    case qrsReportTitle: value = report->ReportTitle; break;
    }
    return Text + value;
}

TQRMemo::TQRMemo(TQRCustomBand* band, const QString& name) : TQRCustomLabel(band, name)
{
    // A memo wraps to its width and keeps that width instead of growing to its text.
    AutoSize = false;
    WordWrap = true;
}

// The document is laid out once for the height and the page, and again only
// when what it shows changed between.
std::shared_ptr<QTextDocument> TQRRichText::document()
{
    // The cache key covers width, tab distance, font name, size, style and the HTML; a change in
    // any of them lays the document out again.
    const QString key =
        QStringLiteral("%1|%2|%3|%4|%5|%6").arg(Width).arg(TabStop).arg(Font.Name).arg(Font.Size).arg(Font.Style) +
        Html;
    if (!document_ || key != documentKey_) {
        document_ = std::make_shared<QTextDocument>();
        setupDocument(*document_, &layoutDevice(), Font, Html, Width, TabStop);
        documentKey_ = key;
    }
    return document_;
}

double TQRRichText::PrintHeight(TQRLayout&)
{
    if (!AutoStretch)
        return Height;
    // The document's height is in layout pixels, converted to tenths by 254/600.
    return std::max(Height, document()->size().height() * kTenthsPerInch / kLayoutDpi);
}

void TQRRichText::Emit(TQRLayout& layout, QPointF origin, double height)
{
    const QRectF box(origin.x() + Left, origin.y() + Top, Width, height);
    emitBox(layout, box);
    TQRPageItem item;
    item.Kind = TQRPageItem::kRichText;
    item.Rect = box;
    item.Clip = box;
    item.Text = Html;
    item.Font = Font;
    // The tab distance travels in Width, so RenderPage can build the document again from the item
    // alone when Document is empty.
    item.Width = TabStop;
    item.Document = document();
    // The next page's text gets a document of its own.
    document_.reset();
    layout.Add(std::move(item));
}

void TQRImage::Emit(TQRLayout& layout, QPointF origin, double height)
{
    const QRectF box(origin.x() + Left, origin.y() + Top, Width, height);
    emitBox(layout, box);
    if (Picture.isNull())
        return;
    QRectF target = box;
    if (!Stretch) {
        // Without a resolution in the image, 3780 dots per metre, about 96 dpi, is assumed.
        const double dpmX = Picture.dotsPerMeterX() > 0 ? Picture.dotsPerMeterX() : 3780;
        const double dpmY = Picture.dotsPerMeterY() > 0 ? Picture.dotsPerMeterY() : 3780;
        // Pixels divided by dots per metre give metres, times 10000 give tenths: 378 pixels at
        // 3780 are 1000 tenths, 10 cm.
        const QSizeF natural(Picture.width() / dpmX * 10000, Picture.height() / dpmY * 10000);
        target.setSize(natural);
        // The natural-size picture is centred on the box, and the clip set below cuts whatever
        // reaches out of it.
        if (Center)
            target.moveCenter(box.center());
    }
    TQRPageItem item;
    item.Kind = TQRPageItem::kPicture;
    item.Rect = target;
    item.Clip = box;
    item.Image = Picture;
    layout.Add(std::move(item));
}

void TQRShape::Emit(TQRLayout& layout, QPointF origin, double height)
{
    const QRectF box(origin.x() + Left, origin.y() + Top, Width, height);
    switch (Shape) {
    case qrsRectangle:
        if (BrushColor != clNone)
            layout.AddFill(box, BrushColor);
        // A rectangle is framed on all four sides with the pen, whatever the control's own Frame
        // says.
        layout.AddFrame(box, TQRFrame{true, true, true, true, PenWidth, PenColor});
        break;
    case qrsHorLine:
        layout.AddLine({box.left(), box.center().y()}, {box.right(), box.center().y()}, PenWidth, PenColor);
        break;
    case qrsVertLine:
        layout.AddLine({box.center().x(), box.top()}, {box.center().x(), box.bottom()}, PenWidth, PenColor);
        break;
    }
}

// --------------------------------------------------------------------- bands

TQRCustomBand::TQRCustomBand(TQuickRep* report, TQRBandType type, const QString& name)
    : Name(name), BandType(type), report_(report)
{
    // The report deletes its bands in its destructor, so a band belongs to the report it was
    // created for.
    report_->bands_.push_back(this);
}

TQRCustomBand::~TQRCustomBand()
{
    // Children and controls remove themselves from these lists as they are deleted, so each loop
    // ends when the list is empty.
    while (!children_.empty())
        delete children_.back();
    while (!controls_.empty())
        delete controls_.back();
    removeFrom(report_->bands_, this);
}

double TQRCustomBand::Width() const
{
    const TQRPageSetup& page = report_->Page;
    // For A4 upright this is 2100 - 100 - 100 = 1900; a detail band over 3 columns with
    // ColumnWidth 0 gets 633.3.
    const double width = page.Width() - page.LeftMargin - page.RightMargin;
    if (BandType == rbDetail && page.Columns > 1)
        return page.ColumnWidth > 0 ? page.ColumnWidth : width / page.Columns;
    return width;
}

TQRChildBand::TQRChildBand(TQRCustomBand* parent, const QString& name)
    : TQRCustomBand(parent->Report(), rbChild, name), parent_(parent)
{
    // The base constructor has already added the child to the report's bands, so it is listed both
    // there and with its parent.
    parent_->children_.push_back(this);
}

TQRChildBand::~TQRChildBand() { removeFrom(parent_->children_, this); }

TQRGroup::TQRGroup(TQuickRep* report, const QString& name, TQRSubDetail* master)
    : TQRCustomBand(report, rbGroupHeader, name), master_(master)
{
}

TQRSubDetail::TQRSubDetail(TQuickRep* report, const QString& name) : TQRCustomBand(report, rbSubDetail, name) {}

// -------------------------------------------------------------------- report

struct TQuickRep::Level {
    TDataSet* dataSet;
    // A pointer to the callback, so that an empty one is detected when rows are fetched.
    const std::function<void(bool&)>* needData;
    TQRCustomBand* detail;
    // The groups of this level, in the order of the report's band list.
    std::vector<TQRGroup*> groups;
    TQRBand* header;
    TQRBand* footer;
    bool once;  // no data source: one row
};

TQuickRep::TQuickRep(const QString& name) : Name(name), layout_(std::make_unique<TQRLayout>()) {}

TQuickRep::~TQuickRep()
{
    // Child bands go with their parents.
    while (!bands_.empty()) {
        // Non-child bands are deleted first, and they take their children with them; a child band
        // is deleted directly only when no other band is left.
        auto it = std::find_if(bands_.begin(), bands_.end(), [](TQRCustomBand* b) { return b->BandType != rbChild; });
        delete (it == bands_.end() ? bands_.back() : *it);
    }
}

TQRCustomBand* TQuickRep::bandOfType(TQRBandType type) const
{
    // The first band of the type in creation order; any later one of the same type is not found
    // here.
    for (TQRCustomBand* b : bands_)
        if (b->BandType == type)
            return b;
    return nullptr;
}

// Opens the dataset when needed and rewinds it. Without a dataset, OnNeedData answers for the
// first row, and without either, once decides: true only for the report's own level.
bool TQuickRep::firstRow(const Level& level)
{
    if (level.dataSet) {
        if (!level.dataSet->Active())
            level.dataSet->Open();
        level.dataSet->First();
        return !level.dataSet->Eof();
    }
    if (level.needData && *level.needData) {
        bool more = false;
        (*level.needData)(more);
        return more;
    }
    return level.once;
}

// Without a dataset or OnNeedData there is no second row, so a once level prints a single row.
bool TQuickRep::nextRow(const Level& level)
{
    if (level.dataSet) {
        level.dataSet->Next();
        return !level.dataSet->Eof();
    }
    if (level.needData && *level.needData) {
        bool more = false;
        (*level.needData)(more);
        return more;
    }
    return false;
}

// Measured the way printBand measures, so the space held back at the page's bottom matches the
// footer as printed; bandWidth is set because its controls may read it.
double TQuickRep::footerHeight()
{
    TQRCustomBand* footer = bandOfType(rbPageFooter);
    if (!footer || !footer->Enabled)
        return 0;
    layout_->bandWidth = footer->Width();
    double height = footer->Height;
    for (TQRPrintable* c : footer->Controls())
        if (c->Enabled)
            height = std::max(height, c->Top + c->PrintHeight(*layout_));
    return height;
}

void TQuickRep::startPage()
{
    pages_.emplace_back();
    ++pageNumber_;
    layout_->page = &pages_.back();
    y_ = Page.TopMargin;
    // With A4 upright and a footer 80 high, body bands end at 2970 - 100 - 80 = 2790.
    bottom_ = Page.Length() - Page.BottomMargin - footerHeight();
    pageHasBody_ = false;
    column_ = 0;
    rowHeight_ = 0;
    // The page header comes first, and the title only on the first page; headers are not body
    // bands, so pageHasBody_ stays false and the first body band cannot break the page again.
    if (TQRCustomBand* header = bandOfType(rbPageHeader))
        printBand(header);
    if (!titleDone_) {
        titleDone_ = true;
        if (TQRCustomBand* title = bandOfType(rbTitle))
            printBand(title);
    }
    if (TQRCustomBand* columns = bandOfType(rbColumnHeader))
        printBand(columns);
}

// The footer is placed at the page's bottom whatever y_ is, and bottom_ is opened to the whole
// sheet; a page footer is not a body band, so it causes no page break.
void TQuickRep::endPage()
{
    TQRCustomBand* footer = bandOfType(rbPageFooter);
    column_ = 0;
    rowHeight_ = 0;
    if (!footer)
        return;
    y_ = Page.Length() - Page.BottomMargin - footerHeight();
    bottom_ = Page.Length();
    printBand(footer);
}

// Does nothing unless a row of detail columns has begun.
void TQuickRep::endRow()
{
    if (column_ == 0)
        return;
    y_ += rowHeight_;
    column_ = 0;
    rowHeight_ = 0;
}

// BeforePrint runs before the Enabled check, so a disabled band's handler still sees each row.
void TQuickRep::printBand(TQRCustomBand* band)
{
    bool print = true;
    if (band->BeforePrint)
        band->BeforePrint(band, print);
    if (!band->Enabled || !print)
        return;
    const bool columnar = band->BandType == rbDetail && Page.Columns > 1;
    // Any band other than a columnar detail first moves below an open row of columns.
    if (!columnar)
        endRow();
    const bool body =
        band->BandType != rbPageHeader && band->BandType != rbColumnHeader && band->BandType != rbPageFooter;
    layout_->bandWidth = band->Width();
    std::vector<double> heights;
    // Heights are kept per control, 0 for disabled ones, so the indices match Controls() and Emit
    // gets the height that was measured.
    double height = band->Height;
    for (TQRPrintable* c : band->Controls()) {
        heights.push_back(c->Enabled ? c->PrintHeight(*layout_) : 0);
        if (c->Enabled)
            height = std::max(height, c->Top + heights.back());
    }
    // A body band breaks the page only once the page holds body, so a band taller than the page is
    // placed anyway rather than breaking page after page; ForceNewPage applies only at the start
    // of a row of columns.
    if (body && pageHasBody_ && ((band->ForceNewPage && column_ == 0) || y_ + height > bottom_)) {
        endPage();
        startPage();
        // startPage printed other bands, which set bandWidth to their own widths.
        layout_->bandWidth = band->Width();
    }
    // Column 2 of bands 633.3 wide starts 1266.7 to the right of the left margin.
    const QPointF origin(Page.LeftMargin + column_ * band->Width(), y_);
    const QRectF area(origin, QSizeF(band->Width(), height));
    if (band->Color != clNone)
        layout_->AddFill(area, band->Color);
    for (size_t i = 0; i < band->Controls().size(); ++i) {
        TQRPrintable* c = band->Controls()[i];
        if (c->Enabled)
            c->Emit(*layout_, origin, heights[i]);
    }
    layout_->AddFrame(area, band->Frame);
    if (columnar) {
        // The row grows to its tallest band, and after the last column endRow moves y_ below it.
        rowHeight_ = std::max(rowHeight_, height);
        if (++column_ == Page.Columns)
            endRow();
    } else {
        y_ += height;
    }
    pageHasBody_ = pageHasBody_ || body;
    // Children follow their parent, recursively; they are reached only when the parent printed,
    // since the parent's refusal returned earlier.
    for (TQRChildBand* child : band->ChildBands())
        printBand(child);
}

// The level header prints only when there is a first row.
void TQuickRep::runLevel(const Level& level, bool more)
{
    if (!more)
        return;
    if (level.header)
        printBand(level.header);
    const size_t n = level.groups.size();
    std::vector<QVariant> values(n);
    bool first = true;
    while (more) {
        // changed becomes the outermost group whose value changed; n means none did.
        size_t changed = n;
        for (size_t i = 0; i < n; ++i) {
            const QVariant v = level.groups[i]->Expression ? level.groups[i]->Expression() : QVariant();
            // On the first row every group counts as changed, so all headers print. With groups A
            // and B going from (x, 1) to (x, 2), changed is 1: B's footer prints, then B's header.
            if (changed == n && (first || v != values[i]))
                changed = i;
            values[i] = v;
        }
        if (!first)
            for (size_t i = n; i-- > changed;)
                if (level.groups[i]->FooterBand)
                    printBand(level.groups[i]->FooterBand);
        for (size_t i = changed; i < n; ++i)
            printBand(level.groups[i]);
        // Only the report's detail rows are counted; sub-detail rows are not.
        if (level.detail->BandType == rbDetail)
            ++recordNumber_;
        printBand(level.detail);
        if (level.detail->BandType == rbDetail)
            printSubDetails();
        more = nextRow(level);
        first = false;
    }
    // After the last row every group's footer prints, innermost first, then the level footer.
    for (size_t i = n; i-- > 0;)
        if (level.groups[i]->FooterBand)
            printBand(level.groups[i]->FooterBand);
    if (level.footer)
        printBand(level.footer);
}

void TQuickRep::printSubDetails()
{
    // The loop runs over a copy, which stays intact if the band list changes while bands print.
    const std::vector<TQRCustomBand*> bands = bands_;
    for (TQRCustomBand* b : bands) {
        auto* sub = dynamic_cast<TQRSubDetail*>(b);
        if (!sub)
            continue;
        // once is false, so a sub-detail without a dataset or OnNeedData prints no rows.
        Level level{sub->DataSet, &sub->OnNeedData, sub, {}, sub->HeaderBand, sub->FooterBand, false};
        for (TQRCustomBand* g : bands)
            if (auto* group = dynamic_cast<TQRGroup*>(g); group && group->Master() == sub)
                level.groups.push_back(group);
        runLevel(level, firstRow(level));
    }
}

void TQuickRep::Prepare()
{
    pages_.clear();
    pageNumber_ = 0;
    recordNumber_ = 0;
    titleDone_ = false;
    // Every TQRSysData date or time of this run shows this one moment.
    printDate_ = Now();
    bool print = true;
    if (BeforePrint)
        BeforePrint(this, print);
    if (!print)
        return;
    TQRCustomBand* detail = bandOfType(rbDetail);
    // A detail band with no controls and no height, so rows still drive groups and sub-details
    // when the report has no detail band; it adds itself to the report's bands and removes itself
    // when Prepare returns.
    TQRBand fallback(this, rbDetail, QString());
    fallback.Height = 0;
    // once is true only when neither a dataset nor OnNeedData is set.
    Level level{DataSet, &OnNeedData, detail ? detail : &fallback, {}, nullptr, nullptr, !DataSet && !OnNeedData};
    // Groups without a master belong to the report's own rows.
    for (TQRCustomBand* b : bands_)
        if (auto* group = dynamic_cast<TQRGroup*>(b); group && !group->Master())
            level.groups.push_back(group);

    // The first row decides whether there is anything to print at all.
    const bool any = firstRow(level);
    // With PrintIfEmpty and no rows, the pages still get headers, title, summary and footer;
    // runLevel prints nothing.
    if (!any && !PrintIfEmpty)
        return;
    startPage();
    runLevel(level, any);
    if (TQRCustomBand* summary = bandOfType(rbSummary))
        printBand(summary);
    endPage();
    // No page is being filled once the report is prepared.
    layout_->page = nullptr;
}

void TQuickRep::RenderPage(int n, TCanvas& canvas, const TRect& rect) const
{
    // A page number out of range or a canvas without a painter draws nothing.
    if (n < 1 || n > PageCount())
        return;
    QPainter* p = canvas.Painter();
    if (!p)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // Device units per tenth of a millimetre: a rect 4960 wide for a sheet 2100 wide gives about
    // 2.36.
    const double sx = rect.Width() / Page.Width();
    const double sy = rect.Height() / Page.Length();
    // Needed to turn a size in device pixels into the point size QFont takes.
    const double dpiY = p->device()->logicalDpiY();
    auto map = [&](const QRectF& r) {
        return QRectF(rect.Left + r.left() * sx, rect.Top + r.top() * sy, r.width() * sx, r.height() * sy);
    };
    // The font and the pen of the text drawn last: most items of a page share them.
    std::optional<TQRFont> textFont;
    // Both are reset after items that set the pen or draw rich text, so the next text sets them
    // again.
    std::optional<TColor> textColor;
    for (const TQRPageItem& item : pages_[n - 1].Items) {
        switch (item.Kind) {
        case TQRPageItem::kFill: p->fillRect(map(item.Rect), ColorToQColor(item.Color)); break;
        case TQRPageItem::kLine: {
            QPen pen(ColorToQColor(item.Color));
            // A line is at least one device unit wide, so thin lines stay visible in small
            // previews.
            pen.setWidthF(std::max(1.0, item.Width * sx));
            p->setPen(pen);
            textColor.reset();
            const QRectF r = map(item.Rect);
            p->drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case TQRPageItem::kPicture:
            p->setClipRect(map(item.Clip));
            p->drawImage(map(item.Rect), item.Image);
            p->setClipping(false);
            break;
        case TQRPageItem::kRichText: {
            std::shared_ptr<QTextDocument> doc = item.Document;
            // An item without a document gets one built from its HTML, font, width and tab
            // distance.
            if (!doc) {
                doc = std::make_shared<QTextDocument>();
                setupDocument(*doc, &layoutDevice(), item.Font, item.Text, item.Rect.width(), item.Width);
            }
            const QRectF r = map(item.Rect);
            p->save();
            p->setClipRect(map(item.Clip));
            p->translate(r.topLeft());
            // Layout pixels go to tenths by 254/600, then to device units by sx and sy.
            p->scale(sx * kTenthsPerInch / kLayoutDpi, sy * kTenthsPerInch / kLayoutDpi);
            doc->drawContents(p);
            p->restore();
            textFont.reset();
            textColor.reset();
            break;
        }
        case TQRPageItem::kText: {
            if (!textFont || textFont->Name != item.Font.Name || textFont->Size != item.Font.Size ||
                textFont->Style != item.Font.Style) {
                QFont font = qfontOf(item.Font);
                // 10 points at sy 2.36 is 10 / 72 * 254 * 2.36 ≈ 83.3 pixels, which at 96 dpi
                // makes about 62.5 points.
                const double pixels = item.Font.Size / 72.0 * kTenthsPerInch * sy;
                // The floor of 0.5 points keeps a font size above zero on very small renderings.
                font.setPointSizeF(std::max(0.5, pixels * 72.0 / dpiY));
                p->setFont(font);
                textFont = item.Font;
            }
            if (textColor != item.Font.Color) {
                p->setPen(ColorToQColor(item.Font.Color));
                textColor = item.Font.Color;
            }
            // One line at its baseline, where it was placed when laid out;
            // cut only where it reaches out of its box.
            if (item.Overflows)
                p->setClipRect(map(item.Clip));
            // The baseline lies Ascent below the cell's top, as it was measured when laid out.
            p->drawText(QPointF(rect.Left + item.TextLeft * sx, rect.Top + (item.Rect.top() + item.Ascent) * sy),
                        item.Text);
            if (item.Overflows)
                p->setClipping(false);
            break;
        }
        }
    }
    p->restore();
}

void TQuickRep::printPrepared()
{
    if (pages_.empty())
        return;
    TPrinter* printer = Printer();
    // Orientation and title stay set on the printer; only copies and bin are put back afterwards.
    printer->Orientation = Page.Orientation;
    printer->Title = ReportTitle;
    const int copies = printer->Copies;
    const int bin = printer->OutputBin;
    if (PrinterSettings.Copies > 0)
        printer->Copies = PrinterSettings.Copies;
    if (PrinterSettings.OutputBin >= 0)
        printer->OutputBin = PrinterSettings.OutputBin;
    auto restore = [&] {
        printer->Copies = copies;
        printer->OutputBin = bin;
    };
    try {
        printer->BeginDoc();
        for (int i = 1; i <= PageCount(); ++i) {
            if (i > 1)
                printer->NewPage();
            // Each page is scaled to the printer's full page.
            RenderPage(i, *printer->Canvas(), {0, 0, printer->PageWidth(), printer->PageHeight()});
        }
        printer->EndDoc();
    } catch (...) {
        // On any exception the job is aborted, copies and bin are put back, and the exception goes
        // on to the caller.
        printer->Abort();
        restore();
        throw;
    }
    restore();
}

void TQuickRep::Print()
{
    Prepare();
    printPrepared();
}

void TQuickRep::Preview()
{
    Prepare();
    if (pages_.empty())
        return;
    // Without a preview set through SetReportPreview this throws, after the report was prepared.
    if (!reportPreview())
        throw Exception(QStringLiteral("Es ist keine Druckvorschau eingerichtet."));
    // Printing uses the pages already prepared, so the paper shows what the preview showed.
    if (reportPreview()(*this) == mrOk)
        printPrepared();
}

double QRLineHeight(const TQRFont& font)
{
    // A fresh layout each call, so no measurements are kept between calls.
    TQRLayout layout;
    return layout.LineHeight(font);
}

void SetReportPreview(std::function<int(TQuickRep& report)> preview) { reportPreview() = std::move(preview); }
