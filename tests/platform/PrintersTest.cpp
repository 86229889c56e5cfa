// The printer list as a print job meets it: a printer that can no longer be
// reached, a system queue that shares a name with the PDF printer, and the
// folder the PDF printer's save dialog opens in.

#include "platform/Printers.h"

#include "platform/SysUtils.h"
#include "support/QmTest.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

class PrintersTest : public QmTest {
protected:
    void SetUp() override
    {
        QmTest::SetUp();
        SimulatePrinters(QStringList{"Laser", "Tinte", kPdfPrinterName}, Dir());
    }
    void TearDown() override
    {
        SimulatePrinters(std::nullopt);
        Printer()->PdfFolder.clear();
        Printer()->Title.clear();
        QmTest::TearDown();
    }
    static void printOnePage(const QString& title)
    {
        Printer()->Title = title;
        Printer()->BeginDoc();
        Printer()->EndDoc();
    }
    static int indexOf(const QString& name) { return static_cast<int>(Printer()->Printers().indexOf(name)); }
};

}  // namespace

TEST_F(PrintersTest, APrinterThatCannotBeReachedSaysSoAndNothingGoesToAFile)
{
    const QString text = "Der Drucker \"Tinte\" ist nicht erreichbar.\r\nEs wurde nichts gedruckt.";
    // The printer chosen, and the system's default when none was chosen.
    for (const bool chosen : {true, false}) {
        SimulatePrinters(
            chosen ? QStringList{"Laser", "Tinte", kPdfPrinterName} : QStringList{"Tinte", kPdfPrinterName}, Dir());
        if (chosen)
            Printer()->SetPrinterIndex(indexOf("Tinte"));
        ASSERT_EQ(Printer()->PrinterName(), "Tinte");
        SimulateUnreachablePrinters({"Tinte"});
        EXPECT_FALSE(Printer()->Printers().contains("Tinte"));
        EXPECT_EQ(Printer()->PrinterName(), "Tinte") << "the printer stays the current one";
        EXPECT_EQ(Printer()->PrinterIndex(), -1);
        try {
            printOnePage("Liste");
            ADD_FAILURE() << "printed while the printer cannot be reached";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionMessage(e), text);
        }
        EXPECT_FALSE(Printer()->Printing());
        EXPECT_TRUE(dialogs->FileRequests.empty()) << "no save dialog in place of the printer";
        EXPECT_TRUE(SimulatedJobs().empty());

        SimulateUnreachablePrinters({});
        printOnePage("Liste");
        ASSERT_EQ(SimulatedJobs().size(), 1u);
        EXPECT_EQ(SimulatedJobs().front().Printer, "Tinte");
    }
}

TEST_F(PrintersTest, ASystemQueueNamedPdfIsReachedBesideThePdfPrinter)
{
    SimulatePrinters(QStringList{"Laser", "PDF", kPdfPrinterName}, Dir());
    const QStringList names = Printer()->Printers();
    EXPECT_EQ(names.count("PDF"), 1);
    EXPECT_EQ(names.count(kPdfPrinterName), 1);

    Printer()->SetPrinterIndex(indexOf("PDF"));
    printOnePage("Liste");
    EXPECT_TRUE(dialogs->FileRequests.empty()) << "the system queue asks for no file";
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs().back().Printer, "PDF");

    Printer()->SetPrinterIndex(indexOf(kPdfPrinterName));
    dialogs->SaveFile(Path("liste.pdf"));
    printOnePage("Liste");
    ASSERT_EQ(dialogs->FileRequests.size(), 1u);
    EXPECT_EQ(dialogs->FileRequests.back().Title, "Als PDF speichern");
    EXPECT_TRUE(QFile::exists(Path("liste.pdf")));
    EXPECT_EQ(SimulatedJobs().back().Printer, kPdfPrinterName);
}

TEST_F(PrintersTest, ThePdfSaveDialogOpensInTheFolderUsedLastElseTheUsersDocuments)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QDir(documents).exists() ? documents : QDir::homePath();
    ASSERT_NE(QDir(start).absolutePath(), QDir::currentPath()) << "the test must tell the two apart";
    ASSERT_TRUE(QDir().mkpath(Path("Briefe")));
    Printer()->SetPrinterIndex(indexOf(kPdfPrinterName));

    dialogs->SaveFile(Path("Briefe/a.pdf"));
    printOnePage("A");
    dialogs->SaveFile(Path("b.pdf"));
    printOnePage("B");
    EXPECT_EQ(Printer()->PdfFolder, Dir());
    // A folder that has gone since (a removed stick) is not offered.
    ASSERT_TRUE(QDir(Path("Briefe")).removeRecursively());
    Printer()->PdfFolder = Dir() + "Briefe/";
    dialogs->SaveFile("");
    EXPECT_THROW(printOnePage("C"), EAbort);

    ASSERT_EQ(dialogs->FileRequests.size(), 3u);
    EXPECT_EQ(dialogs->FileRequests[0].InitialDir, start);
    EXPECT_EQ(dialogs->FileRequests[1].InitialDir, Dir() + "Briefe/");
    EXPECT_EQ(dialogs->FileRequests[2].InitialDir, start);
    EXPECT_EQ(dialogs->FileRequests[0].FileName, "A");
}
