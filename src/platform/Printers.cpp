#include "platform/Printers.h"

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

struct Simulation {
    std::optional<QStringList> names;
    QString folder;
    std::vector<TPrintJob> jobs;
};

Simulation& simulated()
{
    static Simulation s;
    return s;
}

// A PDF is exact at any resolution; this one keeps coordinates small.
constexpr int kPdfResolution = 600;

QPrinter::PaperSource paperSourceOf(int bin)
{
    switch (bin) {
    case pbLower: return QPrinter::Lower;
    case pbMiddle: return QPrinter::Middle;
    case pbManual: return QPrinter::Manual;
    case pbEnvelope: return QPrinter::Envelope;
    case pbEnvManual: return QPrinter::EnvelopeManual;
    case pbTractor: return QPrinter::Tractor;
    case pbSmallFormat: return QPrinter::SmallFormat;
    case pbLargeFormat: return QPrinter::LargeFormat;
    case pbLargeCapacity: return QPrinter::LargeCapacity;
    case pbCassette: return QPrinter::Cassette;
    case pbFirst:
    case pbUpper: return QPrinter::Upper;
    // Deliberately: Qt names no "last" bin; the lower one is the last on
    // the printers schools use.
    case pbLast: return QPrinter::Lower;
    default: return QPrinter::Auto;
    }
}

}  // namespace

void SimulatePrinters(std::optional<QStringList> names, const QString& outputFolder)
{
    simulated().names = std::move(names);
    simulated().folder = outputFolder.isEmpty() ? QDir::tempPath() : outputFolder;
    simulated().jobs.clear();
}

const std::vector<TPrintJob>& SimulatedJobs() { return simulated().jobs; }

TPrinter* Printer()
{
    static TPrinter printer;
    return &printer;
}

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() = default;

QStringList TPrinter::Printers() const
{
    if (simulated().names)
        return *simulated().names;
    QStringList names = QPrinterInfo::availablePrinterNames();
    names << kPdfPrinterName;
    return names;
}

int TPrinter::defaultIndex() const
{
    const QStringList names = Printers();
    if (names.isEmpty())
        return -1;
    const int system =
        static_cast<int>(names.indexOf(simulated().names ? QString() : QPrinterInfo::defaultPrinterName()));
    return system >= 0 ? system : 0;
}

int TPrinter::PrinterIndex() const
{
    const int count = static_cast<int>(Printers().size());
    return index_ >= 0 && index_ < count ? index_ : defaultIndex();
}

void TPrinter::SetPrinterIndex(int index) { index_ = index; }

QString TPrinter::PrinterName() const
{
    const QStringList names = Printers();
    const int i = PrinterIndex();
    return i >= 0 && i < names.size() ? names[i] : QString();
}

int TPrinter::DeviceCapability(int index, int capability) const
{
    if (index < 0 || index >= Printers().size())
        return 0;
    return capability == DC_ORIENTATION ? 90 : 0;
}

std::unique_ptr<QPrinter> TPrinter::makeDevice(const QString& name, const QString& pdfFile) const
{
    std::unique_ptr<QPrinter> p;
    const bool toFile = name == kPdfPrinterName || simulated().names || name.isEmpty();
    if (toFile) {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setResolution(kPdfResolution);
        p->setOutputFileName(pdfFile);
    } else {
        p = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    }
    p->setFullPage(true);
    p->setPageSize(QPageSize(QPageSize::A4));
    p->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return p;
}

QSize TPrinter::PagePixels(TPrinterOrientation orientation) const
{
    auto p = makeDevice(PrinterName(), QString());
    p->setPageOrientation(orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return p->pageLayout().fullRectPixels(p->resolution()).size();
}

int TPrinter::Resolution() const { return makeDevice(PrinterName(), QString())->resolution(); }

void TPrinter::BeginDoc()
{
    if (Printing())
        throw Exception(QStringLiteral("Der Drucker druckt bereits."));
    const QString name = PrinterName();
    if (name.isEmpty())
        throw Exception(QStringLiteral("Es ist kein Drucker installiert."));
    QString file;
    if (name == kPdfPrinterName) {
        TFileDialogRequest request;
        request.Title = QStringLiteral("Als PDF speichern");
        request.Filter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf");
        request.DefaultExt = QStringLiteral("pdf");
        request.FileName = Title;
        request.Options = ofOverwritePrompt | ofHideReadOnly;
        if (!Dialogs().SaveFile(request))
            ::Abort();
        file = request.FileName;
    } else if (simulated().names) {
        file = QDir(simulated().folder).filePath(
            QStringLiteral("%1-%2.pdf").arg(name).arg(simulated().jobs.size() + 1));
    }
    device_ = makeDevice(name, file);
    device_->setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device_->setDocName(Title);
    device_->setCopyCount(std::max(1, Copies));
    device_->setPaperSource(paperSourceOf(OutputBin));
    canvas_ = std::make_unique<TCanvas>(device_.get());
    jobPrinter_ = name;
    jobFile_ = file;
    pages_ = 1;
    if (!canvas_->Painter()) {
        canvas_.reset();
        device_.reset();
        throw Exception(QStringLiteral("Der Druckauftrag für \"%1\" konnte nicht begonnen werden.").arg(name));
    }
}

void TPrinter::NewPage()
{
    if (!Printing())
        return;
    device_->newPage();
    ++pages_;
}

void TPrinter::EndDoc()
{
    if (!Printing())
        return;
    canvas_->End();
    if (simulated().names)
        simulated().jobs.push_back({jobPrinter_, Title, jobFile_, Orientation, std::max(1, Copies), OutputBin, pages_});
    canvas_.reset();
    device_.reset();
}

void TPrinter::Abort()
{
    if (!Printing())
        return;
    device_->abort();
    canvas_->End();
    canvas_.reset();
    device_.reset();
    if (!jobFile_.isEmpty())
        QFile::remove(jobFile_);
}

TCanvas* TPrinter::Canvas() { return canvas_.get(); }

int TPrinter::PageWidth() const { return device_ ? device_->width() : 0; }

int TPrinter::PageHeight() const { return device_ ? device_->height() : 0; }
