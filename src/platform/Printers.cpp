#include "platform/Printers.h"

#include <QPrinterInfo>

namespace {
std::optional<QStringList>& simulated()
{
    static std::optional<QStringList> names;
    return names;
}
}  // namespace

void SimulatePrinters(std::optional<QStringList> names) { simulated() = std::move(names); }

TPrinter* Printer()
{
    static TPrinter printer;
    return &printer;
}

QStringList TPrinter::Printers() const
{
    if (simulated())
        return *simulated();
    QStringList names = QPrinterInfo::availablePrinterNames();
    names << kPdfPrinterName;
    return names;
}

int TPrinter::defaultIndex() const
{
    const QStringList names = Printers();
    if (names.isEmpty())
        return -1;
    const int system = static_cast<int>(names.indexOf(simulated() ? QString() : QPrinterInfo::defaultPrinterName()));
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
