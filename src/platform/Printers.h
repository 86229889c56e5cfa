#pragma once
// The printer list: the system's printers as Qt's print support sees them,
// and always the built-in printer that saves a PDF file. Tests can stand in
// a machine with other printers or none at all.
//
// A print job draws on the printer's canvas in device pixels; every page is
// A4 and the whole sheet is the drawing area, since the program keeps its
// own margins.

#include "platform/Graphics.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

// Deliberately: the built-in printer was called "PDF", the usual name of the
// system's PDF queue, which then could not be told apart from it and never
// received a job. A system queue's name holds no blank.
inline const QString kPdfPrinterName = QStringLiteral("Als PDF speichern");
// The built-in printer's former name, under which its settings may be kept.
inline const QString kOldPdfPrinterName = QStringLiteral("PDF");
// The capability the platform's driver query answers for DC_ORIENTATION.
inline constexpr int DC_ORIENTATION = 17;

enum TPrinterOrientation { poPortrait, poLandscape };

// Paper bins by the numbers the report engine uses.
enum TPaperBin {
    pbFirst = 0,
    pbUpper = 1,
    pbLower = 2,
    pbMiddle = 3,
    pbManual = 4,
    pbEnvelope = 5,
    pbEnvManual = 6,
    pbAuto = 7,
    pbTractor = 8,
    pbSmallFormat = 9,
    pbLargeFormat = 10,
    pbLargeCapacity = 11,
    pbCassette = 12,
    pbLast = 13
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();

    // The printers that can be reached now.
    QStringList Printers() const;
    // The current printer's position in Printers(), -1 while it cannot be
    // reached. Setting -1 selects the system's default.
    int PrinterIndex() const;
    void SetPrinterIndex(int index);
    // The current printer: the one chosen, else the system's default printer
    // as first asked for. It stays current when it can no longer be reached,
    // so a job on it fails instead of going elsewhere.
    QString PrinterName() const;
    // The driver's answer for a capability of printer index. Qt turns pages
    // for every printer, so landscape is portrait turned by 90 degrees.
    int DeviceCapability(int index, int capability) const;

    // Settings of the next job.
    TPrinterOrientation Orientation = poPortrait;
    QString Title;
    int Copies = 1;
    int OutputBin = pbAuto;

    // The folder the PDF printer's save dialog opens in; a job keeps the
    // folder of its file here. Empty: the user's documents, else home folder.
    QString PdfFolder;

    // Starts a job on the current printer; one that cannot be reached, or
    // whose queue takes no jobs, raises an error saying so. A queue that
    // cannot print now (stopped, out of paper, its device not answering) is
    // named with the reason, and the user decides whether the job waits in
    // it; declining raises EAbort. The PDF printer asks for the file first;
    // declining raises EAbort.
    void BeginDoc();
    void NewPage();
    // Ends the job and sends it; when the queue stops or aborts it at once,
    // the user is told.
    void EndDoc();
    // Ends the job and throws away what it printed.
    void Abort();
    bool Printing() const { return device_ != nullptr; }
    // The canvas of the running job.
    TCanvas* Canvas();
    // The running job's page in pixels, and its resolution.
    int PageWidth() const;
    int PageHeight() const;

    // The page in pixels and the resolution of the current printer, measured
    // without a job.
    QSize PagePixels(TPrinterOrientation orientation) const;
    int Resolution() const;

private:
    std::unique_ptr<QPrinter> makeDevice(const QString& name, const QString& pdfFile) const;
    // Refuses or questions a job on a queue that cannot print now; answers
    // whether the user let the job wait in such a queue.
    static bool checkQueue(const QString& name);
    // Tells what the queue did with the job just sent, when it stopped or
    // aborted it.
    void reportSentJob() const;
    QString defaultName() const;
    QString askPdfFile();
    // Empty: the default, not yet asked for.
    mutable QString chosen_;
    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<TCanvas> canvas_;
    QString jobPrinter_;
    QString jobFile_;
    int pages_ = 0;
    qint64 jobStart_ = 0;  // seconds since the epoch
    bool jobMayWait_ = false;
};

TPrinter* Printer();

// What the print system says of a queue: whether it is stopped, whether it
// takes jobs, its state message and the reasons it names (the keywords of
// IPP's printer-state-reasons, as "offline-report" or "media-jam-error");
// whether it is printing, and since when it has been in its state (seconds
// since the epoch, 0 when not told).
struct TQueueState {
    bool Stopped = false;
    bool Accepting = true;
    QString Message;
    QStringList Reasons;
    bool Processing = false;
    qint64 Since = 0;
};
// Why a queue cannot print now, in German words ("angehalten", "Papierstau",
// ...) joined by commas; empty when nothing keeps it from printing. A queue
// busy with one job for minutes at now (seconds since the epoch) counts: a
// device that cannot be reached keeps its queue printing without end.
QString QueueTrouble(const TQueueState& state, qint64 now);

// What the print system did with a job the moment after it was sent: queued
// (printing or waiting its turn), stopped (held until the queue prints
// again) or aborted (thrown away); with the queue's message then.
enum TJobState { jsQueued, jsStopped, jsAborted };
struct TJobOutcome {
    TJobState State = jsQueued;
    QString Message;
};

// What a job printed on a simulated machine.
struct TPrintJob {
    QString Printer;
    QString Title;
    QString FileName;
    TPrinterOrientation Orientation = poPortrait;
    int Copies = 1;
    int OutputBin = pbAuto;
    int Pages = 0;
};

// Tests: the printers the machine has (an empty list: none, not even the PDF
// printer); nullopt returns to the real list. Either forgets the printer
// chosen. While printers are simulated, a job on a printer other than the PDF
// printer writes a PDF file into outputFolder, and every finished job is
// recorded.
void SimulatePrinters(std::optional<QStringList> names, const QString& outputFolder = QString());
// Tests: the simulated printers named cannot be reached, as when the print
// service stopped; an empty list makes all reachable again.
void SimulateUnreachablePrinters(const QStringList& names);
// Tests: what the print system says of a simulated queue (ready and taking
// jobs until said otherwise), and what it does with the jobs sent to it.
void SimulateQueueState(const QString& name, const TQueueState& state);
void SimulateJobOutcome(const QString& name, const TJobOutcome& outcome);
const std::vector<TPrintJob>& SimulatedJobs();
