#pragma once
// The printer list: the system's printers as Qt's print support sees them,
// and always one printer "PDF" that writes a file. Tests can stand in a
// machine with other printers or none at all.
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

inline const QString kPdfPrinterName = QStringLiteral("PDF");
// The capability the platform's driver query answers for DC_ORIENTATION.
inline constexpr int DC_ORIENTATION = 17;

enum TPrinterOrientation { poPortrait, poLandscape };

// Paper bins by the numbers the report engine uses.
enum TPaperBin {
    pbFirst = 0, pbUpper = 1, pbLower = 2, pbMiddle = 3, pbManual = 4, pbEnvelope = 5, pbEnvManual = 6,
    pbAuto = 7, pbTractor = 8, pbSmallFormat = 9, pbLargeFormat = 10, pbLargeCapacity = 11, pbCassette = 12,
    pbLast = 13
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();

    QStringList Printers() const;
    // The current printer; -1 selects the system's default.
    int PrinterIndex() const;
    void SetPrinterIndex(int index);
    QString PrinterName() const;
    // The driver's answer for a capability of printer index. Qt turns pages
    // for every printer, so landscape is portrait turned by 90 degrees.
    int DeviceCapability(int index, int capability) const;

    // Settings of the next job.
    TPrinterOrientation Orientation = poPortrait;
    QString Title;
    int Copies = 1;
    int OutputBin = pbAuto;

    // Starts a job on the current printer. The PDF printer asks for the file
    // first; declining raises EAbort.
    void BeginDoc();
    void NewPage();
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
    int defaultIndex() const;
    int index_ = -1;
    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<TCanvas> canvas_;
    QString jobPrinter_;
    QString jobFile_;
    int pages_ = 0;
};

TPrinter* Printer();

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

// Tests: the printers the machine has (an empty list: none, not even "PDF");
// nullopt returns to the real list. While printers are simulated, a job on a
// printer other than "PDF" writes a PDF file into outputFolder, and every
// finished job is recorded.
void SimulatePrinters(std::optional<QStringList> names, const QString& outputFolder = QString());
const std::vector<TPrintJob>& SimulatedJobs();
