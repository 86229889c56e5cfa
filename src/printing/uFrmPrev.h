#pragma once
// The preview window: the pages of one document as images of the printed
// page's proportions, one page at a time. A page image carries the printer's
// resolution divided by the preview's scale, so whatever a renderer draws in
// points or millimetres comes out as on paper, only smaller.

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QScrollArea;
class TButton;
class TImage;
class TPanel;

// A renderer draws exactly one page into Rect of Canvas and sets More when
// another page follows; the caller clears More before each call.
using TPageRenderer = std::function<void(TCanvas& Canvas, TRect& Rect, bool& More, int Page)>;

inline constexpr int kPreviewLandscape = 1;

class TFrmPrev : public TForm {
public:
    TFrmPrev();
    ~TFrmPrev() override;

    // Clears the pages, takes the orientation (kPreviewLandscape or any
    // other value for portrait), adds the first page and shows it.
    void Init(int orientation);
    // The same for the grade form whose long side is 279 of 297 mm.
    void InitScaled(bool scaled);
    TRect GetPageRect() const;
    TCanvas* PageCanvas();
    // A canvas that measures like a page and draws nowhere.
    TCanvas* DummyCanvas();
    void AddPage();
    // Appends a page when the current page is the last, then shows the next.
    void NextPage();
    void ShowPage(int n);
    // Pages whose pictures are drawn only when first shown: count blank
    // pages, each drawn by renderPage(page, canvas, rect) on demand.
    void SetPageSource(int count, std::function<void(int page, TCanvas& canvas, const TRect& rect)> renderPage);

    int Orientation() const { return orientation_; }
    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return static_cast<int>(Pages.size()); }
    const QImage& Page(int n) const { return Pages.at(n - 1); }
    double Scale() const { return scale_; }
    double PageRatio() const { return pageRatio_; }
    int HorzRes() const { return horzRes_; }
    int VertRes() const { return vertRes_; }
    bool Scaled() const { return scaled_; }
    // The page images' resolution in dots per inch.
    double PageResolution() const;

    TPanel* panTop;
    TButton* btnPrint;
    TButton* btnClose;
    TButton* btnPrev;
    QLineEdit* edNo;
    TButton* btnNext;
    QCheckBox* cbFit;
    QScrollArea* sbPrev;
    TImage* imPrev;

    void FormResize();
    void btnPrevClick();
    void btnNextClick();

private:
    void clearPages();
    // Size and resolution of a page in the current orientation.
    void pageGeometry(int& width, int& height, double& dpi) const;
    QImage newPage() const;
    void renderIfPending(int n);
    std::vector<QImage> Pages;
    std::vector<bool> pending_;
    std::function<void(int, TCanvas&, const TRect&)> pageSource_;
    std::unique_ptr<TCanvas> pageCanvas_;
    QImage dummy_;
    std::unique_ptr<TCanvas> dummyCanvas_;
    int orientation_ = 0;
    int currentPage_ = 0;
    double scale_ = 1.0;
    double pageRatio_ = 1.0;
    int horzRes_ = 0;
    int vertRes_ = 0;
    int printerDpi_ = 600;
    bool scaled_ = false;
};

// The preview loop: a new preview of renderer's pages, shown modally;
// answers the preview's modal result (mrOk: "Drucken"). pageOf tells which
// page number the renderer is asked for at the n-th call (by default n).
int RunPreview(int orientation, const TPageRenderer& renderer, bool scaled = false,
               const std::function<int(int)>& pageOf = nullptr);
// The print loop: one job on the current printer with its copies and bin as
// set; scaled shortens the page's long side to 279 of 297 mm.
void RunPrint(TPrinterOrientation orientation, const QString& title, const TPageRenderer& renderer,
              bool scaled = false);

class TQuickRep;
// Shows a prepared report in a new preview, its pages drawn as they are
// first shown; answers the preview's modal result.
int PreviewReport(TQuickRep& report);
// Makes PreviewReport the report engine's preview.
void InstallReportPreview();
