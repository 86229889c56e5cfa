#include "platform/Printers.h"

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

struct Simulation {
    std::optional<QStringList> names;
    QStringList unreachable;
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

// Deliberately: the save dialog opened in the folder the program was started
// from; it opens where the last PDF was saved, else in the user's documents.
QString pdfStartFolder(const QString& last)
{
    if (!last.isEmpty() && QDir(last).exists())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

void SimulatePrinters(std::optional<QStringList> names, const QString& outputFolder)
{
    simulated().names = std::move(names);
    simulated().folder = outputFolder.isEmpty() ? QDir::tempPath() : outputFolder;
    simulated().jobs.clear();
    simulated().unreachable.clear();
    Printer()->SetPrinterIndex(-1);
}

void SimulateUnreachablePrinters(const QStringList& names) { simulated().unreachable = names; }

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
    if (simulated().names) {
        QStringList names = *simulated().names;
        for (const QString& name : simulated().unreachable)
            names.removeAll(name);
        return names;
    }
    QStringList names = QPrinterInfo::availablePrinterNames();
    names << kPdfPrinterName;
    return names;
}

QString TPrinter::defaultName() const
{
    const QStringList names = Printers();
    if (names.isEmpty())
        return QString();
    const QString system = simulated().names ? QString() : QPrinterInfo::defaultPrinterName();
    return names.contains(system) ? system : names.front();
}

int TPrinter::PrinterIndex() const { return static_cast<int>(Printers().indexOf(PrinterName())); }

void TPrinter::SetPrinterIndex(int index)
{
    const QStringList names = Printers();
    chosen_ = index >= 0 && index < names.size() ? names[index] : QString();
}

// Deliberately: the current printer was a position in the list, so when the
// print service stopped and the system's printers left the list, a job went
// silently to the PDF printer. A system printer, once current, stays current.
QString TPrinter::PrinterName() const
{
    if (!chosen_.isEmpty())
        return chosen_;
    const QString name = defaultName();
    if (name != kPdfPrinterName)
        chosen_ = name;
    return name;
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
    const bool toFile = simulated().names || name == kPdfPrinterName || QPrinterInfo::printerInfo(name).isNull();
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
    if (!Printers().contains(name))
        throw Exception(
            QStringLiteral("Der Drucker \"%1\" ist nicht erreichbar.\r\nEs wurde nichts gedruckt.").arg(name));
    QString file;
    if (name == kPdfPrinterName) {
        file = askPdfFile();
    } else if (simulated().names) {
        file =
            QDir(simulated().folder).filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(simulated().jobs.size() + 1));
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

QString TPrinter::askPdfFile()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Als PDF speichern");
    request.Filter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf");
    request.DefaultExt = QStringLiteral("pdf");
    request.InitialDir = pdfStartFolder(PdfFolder);
    request.FileName = Title;
    request.Options = ofOverwritePrompt | ofHideReadOnly;
    if (!Dialogs().SaveFile(request))
        ::Abort();
    PdfFolder = ExtractFilePath(request.FileName);
    return request.FileName;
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
