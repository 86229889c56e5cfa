/*
 * Shows printed output in a window that holds one picture per page. Each picture is sized from the
 * printer's resolution and a screen-to-printer scale, so that text measured on it breaks as it
 * would on paper. RunPreview draws pages in turn through PageCanvas until the renderer stops
 * asking for more. PreviewReport instead hands SetPageSource a callback that draws each page the
 * first time it is shown. RunPrint drives the same renderer on the printer. PageCanvas paints into
 * an element of Pages, so it is dropped whenever that list changes or another page is shown.
 */
#include "printing/uFrmPrev.h"

#include "core/uSettings.h"
#include "platform/ExtCtrls.h"
#include "platform/QuickRep.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr double kSqrt2 = 1.41421356237;
// The long side of A4 in millimetres. In scaled mode the long side is shortened by kScaledLong /
// kA4Long.
constexpr double kA4Long = 297.0;
constexpr double kScaledLong = 279.0;

int widthOfSample(TCanvas& canvas)
{
    canvas.Font.SetSize(8);
    return canvas.TextWidth(QStringLiteral("0.00"));
}

QImage blankPage(int width, int height, double dpi)
{
    // A zero or negative size is raised to 1 so the image is never null. The resolution is stored
    // in dots per metre, so 96 dpi becomes 3780.
    QImage page(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    page.fill(Qt::white);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    return page;
}

TRect GetPageRectOf(const QImage& page) { return {0, 0, page.width(), page.height()}; }

}  // namespace

TFrmPrev::TFrmPrev()
{
    setObjectName(QStringLiteral("FrmPrev"));
    SetCaption(QStringLiteral("Quilmar Druckvorschau"));
    resize(900, 700);

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panTop = new TPanel(Client(), QStringLiteral("panTop"));
    auto* bar = new QHBoxLayout(panTop);
    bar->setContentsMargins(6, 4, 6, 4);
    btnPrint = new TButton(panTop, QStringLiteral("btnPrint"), QStringLiteral("Drucken"));
    // Print ends the modal dialog with mrOk and Close with mrCancel, so the caller learns from
    // ShowModal whether to print.
    btnPrint->ModalResult = mrOk;
    btnPrint->SetDefault(true);
    btnClose = new TButton(panTop, QStringLiteral("btnClose"), QStringLiteral("Schließen"));
    btnClose->ModalResult = mrCancel;
    btnClose->SetCancel(true);
    btnPrev = new TButton(panTop, QStringLiteral("btnPrev"), QStringLiteral("<"));
    btnPrev->setToolTip(QStringLiteral("Seite zurück"));
    edNo = new QLineEdit(panTop);
    edNo->setObjectName(QStringLiteral("edNo"));
    edNo->setReadOnly(true);
    edNo->setToolTip(QStringLiteral("Seite Nr."));
    edNo->setFixedWidth(48);
    edNo->setAlignment(Qt::AlignCenter);
    btnNext = new TButton(panTop, QStringLiteral("btnNext"), QStringLiteral(">"));
    btnNext->setToolTip(QStringLiteral("Seite vor"));
    for (TButton* b : {btnPrev, btnNext})
        b->setFixedWidth(32);
    cbFit = new QCheckBox(QStringLiteral("Anpassen"), panTop);
    cbFit->setObjectName(QStringLiteral("cbFit"));
    for (QWidget* w : std::initializer_list<QWidget*>{btnPrint, btnClose, btnPrev, edNo, btnNext, cbFit})
        bar->addWidget(w);
    bar->addStretch();
    layout->addWidget(panTop);

    sbPrev = new QScrollArea(Client());
    sbPrev->setObjectName(QStringLiteral("sbPrev"));
    sbPrev->setWidgetResizable(false);
    sbPrev->setBackgroundRole(QPalette::Dark);
    auto* sheet = new QWidget;
    imPrev = new TImage(sheet, QStringLiteral("imPrev"));
    sbPrev->setWidget(sheet);
    layout->addWidget(sbPrev, 1);

    btnPrev->OnClick = [this] { btnPrevClick(); };
    btnNext->OnClick = [this] { btnNextClick(); };
    ConnectGuarded(cbFit, &QCheckBox::toggled, this, [this] { FormResize(); });
    OnResize = [this] { FormResize(); };

    // Measuring needs no job: the printer's page and fonts are known to Qt
    // without one.
    const QSize page = Printer()->PagePixels(poLandscape);
    horzRes_ = page.width();
    vertRes_ = page.height();
    // A landscape page's width over its height, i.e. its long side over its short side. A zero
    // height falls back to the A-series ratio.
    pageRatio_ = vertRes_ > 0 ? double(horzRes_) / vertRes_ : kSqrt2;
    printerDpi_ = Printer()->Resolution();
    QImage printerProbe = blankPage(1, 1, printerDpi_);
    TCanvas printerCanvas(&printerProbe);
    // Both values are the width of an 8-point sample plus 2 mm in that device's pixels. The
    // printer's millimetre is taken from its landscape width over 297 and the screen's from its
    // pixels per inch over 25.4. scale_ is their ratio, e.g. 150 / 30 = 5.
    const int printerValue = widthOfSample(printerCanvas) + 2 * static_cast<int>(std::lround(horzRes_ / kA4Long));
    TCanvas screenCanvas;
    const int screenValue =
        widthOfSample(screenCanvas) + 2 * static_cast<int>(std::lround(screenCanvas.PixelsPerInchX() / 25.4));
    scale_ = screenValue > 0 ? double(printerValue) / screenValue : 1.0;

    LoadFormPos(this);
    // A page exists from the start, so the canvas and page rectangle are usable even before Init.
    AddPage();
    ShowPage(1);
}

TFrmPrev::~TFrmPrev()
{
    // The canvases are released before the images they paint on.
    pageCanvas_.reset();
    dummyCanvas_.reset();
    SaveFormPos(this);
}

void TFrmPrev::clearPages()
{
    // The canvases go first because they point into Pages and dummy_. Orientation and scaling are
    // kept.
    pageCanvas_.reset();
    dummyCanvas_.reset();
    Pages.clear();
    pending_.clear();
    pageSource_ = nullptr;
    currentPage_ = 0;
}

void TFrmPrev::Init(int orientation)
{
    clearPages();
    // The orientation must be set before AddPage, because the new page's size depends on it.
    orientation_ = orientation;
    AddPage();
    ShowPage(1);
    FormResize();
}

void TFrmPrev::InitScaled(bool scaled)
{
    clearPages();
    scaled_ = scaled;
    AddPage();
    ShowPage(1);
    FormResize();
}

double TFrmPrev::PageResolution() const
{
    int width = 0;
    int height = 0;
    double dpi = 0;
    pageGeometry(width, height, dpi);
    return dpi;
}

void TFrmPrev::pageGeometry(int& width, int& height, double& dpi) const
{
    if (orientation_ == kPreviewLandscape) {
        const int screen = Screen->Width();
        // Landscape uses the printer's width when the screen is as wide, otherwise 85% of the
        // screen. For a 7016-pixel printer width and a 1920 screen, the page is 1632 × 1154 at 600
        // × 1632 / 7016 ≈ 139.6 dpi.
        width = screen >= horzRes_ ? horzRes_ : static_cast<int>(std::lround(screen * 0.85));
        height = static_cast<int>(std::lround(width / kSqrt2));
        dpi = double(printerDpi_) * width / horzRes_;
        // Shortening comes after the resolution is worked out, so scaled and unscaled pages share
        // the same dpi.
        if (scaled_)
            width = static_cast<int>(std::lround(width / kA4Long * kScaledLong));
    } else {
        // Portrait takes the landscape width, the long side, divided by scale_ as its height,
        // which makes its dpi the printer's divided by scale_.
        height = static_cast<int>(std::lround(horzRes_ / scale_));
        width = static_cast<int>(std::lround(height / kSqrt2));
        dpi = double(printerDpi_) * height / horzRes_;
        if (scaled_)
            height = static_cast<int>(std::lround(height / kA4Long * kScaledLong));
    }
}

QImage TFrmPrev::newPage() const
{
    int width = 0;
    int height = 0;
    double dpi = 0;
    pageGeometry(width, height, dpi);
    return blankPage(width, height, dpi);
}

void TFrmPrev::AddPage()
{
    // The list may move its pictures: none of them may be painted on then.
    pageCanvas_.reset();
    Pages.push_back(newPage());
    pending_.push_back(false);
}

void TFrmPrev::NextPage()
{
    // A new page is added only past the last one; otherwise the next existing page is shown.
    if (currentPage_ >= PageCount())
        AddPage();
    ShowPage(currentPage_ + 1);
}

void TFrmPrev::renderIfPending(int n)
{
    if (!pending_[n - 1] || !pageSource_)
        return;
    // The flag is cleared first so a page is drawn once. A blank page then replaces the empty
    // placeholder before the source paints it with its 1-based number.
    pending_[n - 1] = false;
    Pages[n - 1] = newPage();
    TCanvas canvas(&Pages[n - 1]);
    pageSource_(n, canvas, GetPageRectOf(Pages[n - 1]));
}

void TFrmPrev::ShowPage(int n)
{
    // Out-of-range numbers are ignored, so Prev on page 1 does nothing.
    if (n < 1 || n > PageCount())
        return;
    // The old canvas may point at another page, or at one renderIfPending is about to replace.
    pageCanvas_.reset();
    renderIfPending(n);
    currentPage_ = n;
    edNo->setText(QString::number(n));
    btnPrev->setEnabled(n >= 2);
    btnNext->setEnabled(PageCount() > n);
    imPrev->SetPicture(Pages[n - 1]);
    FormResize();
}

void TFrmPrev::SetPageSource(int count, std::function<void(int, TCanvas&, const TRect&)> renderPage)
{
    const int orientation = orientation_;
    clearPages();
    orientation_ = orientation;
    // A page's picture is made only when it is first shown, so a long
    // document costs no memory for pages nobody looks at.
    Pages.assign(std::max(1, count), QImage());
    pending_.assign(Pages.size(), true);
    pageSource_ = std::move(renderPage);
    ShowPage(1);
}

TRect TFrmPrev::GetPageRect() const
{
    // Until a page is shown there is no page, so the rectangle is empty.
    if (currentPage_ < 1)
        return {};
    return GetPageRectOf(Pages[currentPage_ - 1]);
}

TCanvas* TFrmPrev::PageCanvas()
{
    if (currentPage_ < 1)
        return nullptr;
    // One canvas per shown page, made on first use and kept until the page changes or a page is
    // added.
    if (!pageCanvas_)
        pageCanvas_ = std::make_unique<TCanvas>(&Pages[currentPage_ - 1]);
    return pageCanvas_.get();
}

TCanvas* TFrmPrev::DummyCanvas()
{
    if (!dummyCanvas_) {
        // A 1×1 picture at the page's resolution, for measuring text as it will appear on the page
        // without drawing on it.
        dummy_ = blankPage(1, 1, PageResolution());
        dummyCanvas_ = std::make_unique<TCanvas>(&dummy_);
    }
    return dummyCanvas_.get();
}

void TFrmPrev::FormResize()
{
    if (currentPage_ < 1)
        return;
    const QImage& page = Pages[currentPage_ - 1];
    QWidget* sheet = sbPrev->widget();
    // Without fitting, the picture keeps its own size and the scroll area scrolls over it.
    if (!cbFit->isChecked()) {
        imPrev->SetStretch(false);
        sheet->resize(page.size());
        imPrev->setGeometry(0, 0, page.width(), page.height());
        return;
    }
    const QSize client = sbPrev->viewport()->size();
    if (client.width() <= 0 || client.height() <= 0)
        return;
    const bool landscape = orientation_ == kPreviewLandscape;
    const double r = double(client.width()) / client.height();
    const double pageRatio = landscape ? pageRatio_ : 1.0 / pageRatio_;
    int width = 0;
    int height = 0;
    // A page wider in ratio than the viewport fills the width, less 10, otherwise the height. In
    // an 800×600 viewport, landscape gives 790 × 559 and portrait 417 × 590, both centred.
    if (pageRatio > r) {
        width = client.width() - 10;
        height = static_cast<int>(std::lround(landscape ? width / pageRatio_ : width * pageRatio_));
    } else {
        height = client.height() - 10;
        width = static_cast<int>(std::lround(landscape ? height * pageRatio_ : height / pageRatio_));
    }
    imPrev->SetStretch(true);
    sheet->resize(client);
    imPrev->setGeometry((client.width() - width) / 2, (client.height() - height) / 2, width, height);
}

void TFrmPrev::btnPrevClick() { ShowPage(currentPage_ - 1); }

void TFrmPrev::btnNextClick()
{
    if (currentPage_ < PageCount())
        ShowPage(currentPage_ + 1);
}

int RunPreview(int orientation, const TPageRenderer& renderer, bool scaled, const std::function<int(int)>& pageOf)
{
    auto preview = std::make_unique<TFrmPrev>();
    preview->Init(orientation);
    if (scaled)
        preview->InitScaled(true);
    Application->ProcessMessages();
    bool more = false;
    int call = 0;
    do {
        // The flag is reset before each call, so the renderer has to set it to ask for another
        // page.
        more = false;
        TRect rect = preview->GetPageRect();
        ++call;
        // pageOf maps the call count to the page number the renderer is given; without it, calls
        // are numbered from 1.
        renderer(*preview->PageCanvas(), rect, more, pageOf ? pageOf(call) : call);
        Application->ProcessMessages();
        if (more)
            preview->NextPage();
        else
            preview->ShowPage(1);
        Application->ProcessMessages();
    } while (more);
    return preview->ShowModal();
}

void RunPrint(TPrinterOrientation orientation, const QString& title, const TPageRenderer& renderer, bool scaled)
{
    TPrinter* printer = Printer();
    printer->Orientation = orientation;
    printer->Title = title;
    printer->BeginDoc();
    try {
        int page = 1;
        bool more = false;
        do {
            more = false;
            TRect rect{0, 0, printer->PageWidth(), printer->PageHeight()};
            if (scaled) {
                int& longSide = orientation == poLandscape ? rect.Right : rect.Bottom;
                // Only the rectangle's long side is shortened, e.g. 7016 × 279 / 297 ≈ 6591, while
                // the paper stays the same.
                longSide = static_cast<int>(std::lround(longSide * kScaledLong / kA4Long));
            }
            renderer(*printer->Canvas(), rect, more, page);
            if (more) {
                printer->NewPage();
                ++page;
            }
        } while (more);
    } catch (...) {
        // Any exception aborts the job and is thrown on; EndDoc runs only when every page was
        // drawn.
        printer->Abort();
        throw;
    }
    printer->EndDoc();
}

int PreviewReport(TQuickRep& report)
{
    auto preview = std::make_unique<TFrmPrev>();
    preview->Init(report.Page.Orientation == poLandscape ? kPreviewLandscape : 0);
    // The report is captured by reference; it outlives the callback because ShowModal returns
    // before this function does.
    preview->SetPageSource(report.PageCount(), [&report](int page, TCanvas& canvas, const TRect& rect) {
        report.RenderPage(page, canvas, rect);
    });
    Application->ProcessMessages();
    return preview->ShowModal();
}

void InstallReportPreview() { SetReportPreview(PreviewReport); }
