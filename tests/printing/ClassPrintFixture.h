#pragma once
// The program with simulated printers writing PDF files into the test's
// folder, and a class "5a" of the school year 2009/10 as the current class,
// to fill with students for the student lists and labels.

#include "platform/Printers.h"
#include "platform/QuickRep.h"
#include "school/StudentFixture.h"

#include <QString>
#include <vector>

// The text items of a page, in the order they were laid out.
inline std::vector<const TQRPageItem*> TextItems(const TQRPage& page)
{
    std::vector<const TQRPageItem*> items;
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText)
            items.push_back(&item);
    return items;
}
inline QStringList Texts(const TQRPage& page)
{
    QStringList texts;
    for (const TQRPageItem* item : TextItems(page))
        texts << item->Text;
    return texts;
}

class ClassPrintTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        StudentProgramTest::SetUp();
        Printer()->SetPrinterIndex(0);
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
        Reload();
        dmMain->SetAktKlGr(k5a);
        ProcessPendingMessages();
        ASSERT_EQ(dmMain->GetAktKlGrID(), k5a);
    }
    void TearDown() override
    {
        StudentProgramTest::TearDown();
        SimulatePrinters(std::nullopt);
    }

    // Students in the class, SID and KatNr from first to last, named after
    // their number: "Name01" ...
    void AddStudents(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            AddStudent({.SID = i,
                        .KatNr = i,
                        .Famname = QStringLiteral("Name%1").arg(i, 2, 10, QChar('0')),
                        .Vorname = "Vorname"},
                       k5a);
    }

    int year = 0, k5a = 0;
};
