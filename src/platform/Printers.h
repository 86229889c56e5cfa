#pragma once
// The printer list: the system's printers as Qt's print support sees them,
// and always one printer "PDF" that writes a file. Tests can stand in a
// machine with other printers or none at all.

#include <QString>
#include <QStringList>
#include <optional>

inline const QString kPdfPrinterName = QStringLiteral("PDF");
// The capability the platform's driver query answers for DC_ORIENTATION.
inline constexpr int DC_ORIENTATION = 17;

class TPrinter {
public:
    QStringList Printers() const;
    // The current printer; -1 selects the system's default.
    int PrinterIndex() const;
    void SetPrinterIndex(int index);
    QString PrinterName() const;
    // The driver's answer for a capability of printer index. Qt turns pages
    // for every printer, so landscape is portrait turned by 90 degrees.
    int DeviceCapability(int index, int capability) const;

private:
    int defaultIndex() const;
    int index_ = -1;
};

TPrinter* Printer();
// Tests: the printers the machine has (an empty list: none, not even "PDF");
// nullopt returns to the real list.
void SimulatePrinters(std::optional<QStringList> names);
