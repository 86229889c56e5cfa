#include "platform/Printers.h"

#include "platform/CupsQueue.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct Simulation {
    std::optional<QStringList> names;
    QStringList unreachable;
    QString folder;
    std::vector<TPrintJob> jobs;
    QHash<QString, TQueueState> queues;
    QHash<QString, TJobOutcome> outcomes;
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

// What the print system says of a queue; none when it cannot be asked.
std::optional<TQueueState> queueStateOf(const QString& name)
{
    if (simulated().names)
        return simulated().queues.value(name);
    return CupsQueueState(name);
}

// What became of the job just sent; none when that cannot be told.
std::optional<TJobOutcome> jobOutcomeOf(const QString& name, const QString& title, qint64 since)
{
    if (simulated().names)
        return simulated().outcomes.value(name);
    return CupsJobOutcome(name, title, since);
}

// The print system's own words, on a line of their own; none when it said
// nothing.
QString systemSays(const QString& message)
{
    return message.trimmed().isEmpty() ? QString()
                                       : QStringLiteral("\r\nMeldung des Drucksystems: ") + message.trimmed();
}

// The reasons a queue names that keep it from printing: IPP's keywords
// without their severity, and what the user is told of each.
struct TReason {
    const char* Keyword;
    const char* Text;
};
constexpr TReason kReasons[] = {
    {"paused", "angehalten"},
    {"shutdown", "ausgeschaltet"},
    {"offline", "nicht erreichbar"},
    {"connecting-to-device", "das Gerät antwortet nicht"},
    {"media-empty", "kein Papier"},
    {"media-needed", "kein Papier"},
    {"media-jam", "Papierstau"},
    {"toner-empty", "Toner oder Tinte leer"},
    {"marker-supply-empty", "Toner oder Tinte leer"},
    {"door-open", "eine Klappe ist offen"},
    {"cover-open", "eine Klappe ist offen"},
    {"interlock-open", "eine Klappe ist offen"},
};

// A queue that has printed one job for this long is taken to be stuck.
constexpr qint64 kBusyMinutes = 3;

}  // namespace

QString QueueTrouble(const TQueueState& state, qint64 now)
{
    QStringList troubles;
    auto add = [&troubles](const QString& text) {
        if (!troubles.contains(text))
            troubles << text;
    };
    if (state.Stopped)
        add(QStringLiteral("angehalten"));
    for (const QString& reason : state.Reasons) {
        // A keyword without a severity is an error.
        QString keyword = reason.trimmed();
        QString severity = QStringLiteral("error");
        for (const char* suffix : {"-error", "-warning", "-report"})
            if (keyword.endsWith(QLatin1String(suffix))) {
                severity = QString::fromLatin1(suffix + 1);
                keyword.chop(qsizetype(strlen(suffix)));
                break;
            }
        const auto known = std::find_if(std::begin(kReasons), std::end(kReasons),
                                        [&](const TReason& r) { return keyword == QLatin1String(r.Keyword); });
        // The print system reports a device that does not answer as
        // "offline-report", not as an error.
        if (known != std::end(kReasons) && (severity == QLatin1String("error") || keyword == QLatin1String("offline")))
            add(QString::fromUtf8(known->Text));
        else if (known == std::end(kReasons) && reason.endsWith(QLatin1String("-error")))
            add(QStringLiteral("Störung \"%1\"").arg(keyword));
    }
    if (state.Processing && state.Since > 0 && now - state.Since >= kBusyMinutes * 60)
        add(QStringLiteral("seit %1 Minuten mit demselben Auftrag beschäftigt").arg((now - state.Since) / 60));
    return troubles.join(QStringLiteral(", "));
}

void SimulatePrinters(std::optional<QStringList> names, const QString& outputFolder)
{
    simulated().names = std::move(names);
    simulated().folder = outputFolder.isEmpty() ? QDir::tempPath() : outputFolder;
    simulated().jobs.clear();
    simulated().unreachable.clear();
    simulated().queues.clear();
    simulated().outcomes.clear();
    Printer()->SetPrinterIndex(-1);
}

void SimulateUnreachablePrinters(const QStringList& names) { simulated().unreachable = names; }

void SimulateQueueState(const QString& name, const TQueueState& state) { simulated().queues.insert(name, state); }

void SimulateJobOutcome(const QString& name, const TJobOutcome& outcome) { simulated().outcomes.insert(name, outcome); }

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
    const bool mayWait = name != kPdfPrinterName && checkQueue(name);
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
    jobStart_ = CurrentDateTime().toSecsSinceEpoch();
    jobMayWait_ = mayWait;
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
    reportSentJob();
}

// Deliberately: the print system is asked for the queue's state before a job
// is sent. A queue whose device could not be reached (a network printer
// switched off) took the job and kept it for the rest of the day without a
// word; one that takes no jobs lost it.
bool TPrinter::checkQueue(const QString& name)
{
    const std::optional<TQueueState> state = queueStateOf(name);
    if (!state)
        return false;
    if (!state->Accepting)
        throw Exception(QStringLiteral("Der Drucker \"%1\" nimmt keine Aufträge an.%2\r\nEs wurde nichts gedruckt.")
                            .arg(name, systemSays(state->Message)));
    const QString trouble = QueueTrouble(*state, CurrentDateTime().toSecsSinceEpoch());
    if (trouble.isEmpty())
        return false;
    if (MessageDlg(QStringLiteral("Der Drucker \"%1\" kann zurzeit nicht drucken: %2.%3\r\nEin Auftrag wartet in der "
                                  "Warteschlange, bis der Drucker wieder druckt. Trotzdem drucken?")
                       .arg(name, trouble, systemSays(state->Message)),
                   mtWarning, {mbYes, mbNo}) != mrYes)
        ::Abort();
    return true;
}

void TPrinter::reportSentJob() const
{
    if (jobPrinter_ == kPdfPrinterName)
        return;
    const std::optional<TJobOutcome> outcome = jobOutcomeOf(jobPrinter_, Title, jobStart_);
    // A job the user let wait in a queue that cannot print is no news.
    if (!outcome || outcome->State == jsQueued || (outcome->State == jsStopped && jobMayWait_))
        return;
    if (outcome->State == jsStopped)
        MessageDlg(QStringLiteral("Der Drucker \"%1\" hat den Auftrag \"%2\" angehalten.%3\r\nDer Auftrag wartet in "
                                  "der Warteschlange, bis der Drucker wieder druckt.")
                       .arg(jobPrinter_, Title, systemSays(outcome->Message)),
                   mtWarning, {mbOK});
    else
        MessageDlg(QStringLiteral("Der Drucker \"%1\" hat den Auftrag \"%2\" abgebrochen.%3\r\nEs wurde nichts "
                                  "gedruckt.")
                       .arg(jobPrinter_, Title, systemSays(outcome->Message)),
                   mtError, {mbOK});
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
