// The printer list as a print job meets it: a printer that can no longer be
// reached, a queue that cannot print or stops the job it was sent, a system
// queue that shares a name with the PDF printer, and the folder the PDF
// printer's save dialog opens in.

#include "platform/Printers.h"

#include "platform/CupsQueue.h"
#include "platform/SysUtils.h"
#include "support/QmTest.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cups/cups.h>

namespace {

// Every test starts with three simulated printers in this order: Laser, Tinte, and last the PDF
// printer, whose files go under Dir(). indexOf relies on that order. The tests reach Printer() as
// one object that outlives a single test.
class PrintersTest : public QmTest {
protected:
    void SetUp() override
    {
        QmTest::SetUp();
        SimulatePrinters(QStringList{"Laser", "Tinte", kPdfPrinterName}, Dir());
    }
    // The PDF folder and the title stay on Printer() after a test, so they are cleared here.
    // Otherwise a folder chosen in one test would become where the next test's save dialog starts.
    void TearDown() override
    {
        SimulatePrinters(std::nullopt);
        Printer()->PdfFolder.clear();
        Printer()->Title.clear();
        QmTest::TearDown();
    }
    // No page is drawn between BeginDoc and EndDoc. The tests catch refusals as exceptions, EAbort
    // when the user declines and Exception otherwise, thrown from one of these two calls.
    static void printOnePage(const QString& title)
    {
        Printer()->Title = title;
        Printer()->BeginDoc();
        Printer()->EndDoc();
    }
    // This is -1 for a name missing from the list, as for a printer that cannot be reached. The
    // result is narrowed from qsizetype to the int that SetPrinterIndex takes.
    static int indexOf(const QString& name) { return static_cast<int>(Printer()->Printers().indexOf(name)); }
};

}  // namespace

TEST_F(PrintersTest, APrinterThatCannotBeReachedSaysSoAndNothingGoesToAFile)
{
    // Lines of a message are joined by \r\n, here and in every expected text below.
    const QString text = "Der Drucker \"Tinte\" ist nicht erreichbar.\r\nEs wurde nichts gedruckt.";
    // The printer chosen, and the system's default when none was chosen.
    for (const bool chosen : {true, false}) {
        // In the second pass Tinte is left unchosen. The ASSERT checks that it is still the
        // current printer, so both passes test the same name.
        SimulatePrinters(
            chosen ? QStringList{"Laser", "Tinte", kPdfPrinterName} : QStringList{"Tinte", kPdfPrinterName}, Dir());
        if (chosen)
            Printer()->SetPrinterIndex(indexOf("Tinte"));
        ASSERT_EQ(Printer()->PrinterName(), "Tinte");
        // An unreachable queue drops out of the list but stays current by name. Its index
        // therefore falls to -1.
        SimulateUnreachablePrinters({"Tinte"});
        EXPECT_FALSE(Printer()->Printers().contains("Tinte"));
        EXPECT_EQ(Printer()->PrinterName(), "Tinte") << "the printer stays the current one";
        EXPECT_EQ(Printer()->PrinterIndex(), -1);
        // The ADD_FAILURE is only reached when neither BeginDoc nor EndDoc throws.
        try {
            printOnePage("Liste");
            ADD_FAILURE() << "printed while the printer cannot be reached";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionMessage(e), text);
        }
        // A failed start must not leave the printer printing, must not fall back to a save dialog
        // and must not send a job.
        EXPECT_FALSE(Printer()->Printing());
        EXPECT_TRUE(dialogs->FileRequests.empty()) << "no save dialog in place of the printer";
        EXPECT_TRUE(SimulatedJobs().empty());

        // Once the printer is reachable again, the same current printer prints. Each pass expects
        // exactly one job, so the SimulatePrinters call at the start of a pass must leave no job
        // from the pass before.
        SimulateUnreachablePrinters({});
        printOnePage("Liste");
        ASSERT_EQ(SimulatedJobs().size(), 1u);
        EXPECT_EQ(SimulatedJobs().front().Printer, "Tinte");
    }
}

TEST_F(PrintersTest, ASystemQueueNamedPdfIsReachedBesideThePdfPrinter)
{
    // The system queue is literally called "PDF". Each name counting once shows that neither entry
    // hides the other.
    SimulatePrinters(QStringList{"Laser", "PDF", kPdfPrinterName}, Dir());
    const QStringList names = Printer()->Printers();
    EXPECT_EQ(names.count("PDF"), 1);
    EXPECT_EQ(names.count(kPdfPrinterName), 1);

    // A job to the system queue goes through the print system like any printer and asks for no
    // file.
    Printer()->SetPrinterIndex(indexOf("PDF"));
    printOnePage("Liste");
    EXPECT_TRUE(dialogs->FileRequests.empty()) << "the system queue asks for no file";
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs().back().Printer, "PDF");

    // SaveFile queues the answer for the next save request. The single FileRequest counted after
    // this print also shows that the earlier system-queue print made none.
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
    // The dialog falls back to the user's documents folder, or to the home folder when there is
    // none.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QDir(documents).exists() ? documents : QDir::homePath();
    // If the fallback folder were the current directory, a dialog that just kept the working
    // directory would pass as well.
    ASSERT_NE(QDir(start).absolutePath(), QDir::currentPath()) << "the test must tell the two apart";
    ASSERT_TRUE(QDir().mkpath(Path("Briefe")));
    Printer()->SetPrinterIndex(indexOf(kPdfPrinterName));

    // The first file goes into Briefe and the second into Dir(). PdfFolder then holds the folder
    // of the last saved file, with its trailing separator.
    dialogs->SaveFile(Path("Briefe/a.pdf"));
    printOnePage("A");
    dialogs->SaveFile(Path("b.pdf"));
    printOnePage("B");
    EXPECT_EQ(Printer()->PdfFolder, Dir());
    // A folder that has gone since (a removed stick) is not offered.
    ASSERT_TRUE(QDir(Path("Briefe")).removeRecursively());
    // The folder is set directly because the dialog could no longer save into a folder that is
    // gone.
    Printer()->PdfFolder = Dir() + "Briefe/";
    // An empty answer is a cancelled dialog, which makes the print throw EAbort.
    dialogs->SaveFile("");
    EXPECT_THROW(printOnePage("C"), EAbort);

    // Request 0 starts in the fallback folder because TearDown left PdfFolder empty. Request 1
    // starts in Briefe, used by request 0. Request 2 starts in the fallback again because Briefe
    // no longer exists.
    ASSERT_EQ(dialogs->FileRequests.size(), 3u);
    EXPECT_EQ(dialogs->FileRequests[0].InitialDir, start);
    EXPECT_EQ(dialogs->FileRequests[1].InitialDir, Dir() + "Briefe/");
    EXPECT_EQ(dialogs->FileRequests[2].InitialDir, start);
    // The file name offered is the job's title.
    EXPECT_EQ(dialogs->FileRequests[0].FileName, "A");
}

TEST(QueueTrouble, NamesWhatKeepsAQueueFromPrintingAndPassesOverWarnings)
{
    // A fixed clock, so that each Since below is an exact age in seconds.
    const qint64 now = 1'000'000'000;
    // processing and since default to an idle queue with no known start time.
    struct Case {
        bool stopped;
        QStringList reasons;
        QString trouble;
        bool processing = false;
        qint64 since = 0;
    };
    // Rows 2 to 5 are about a busy queue. It is busy for 179 s with no trouble, and busy for 20
    // min 5 s giving the minutes message. An idle queue gives nothing at any age, and a busy queue
    // with Since 0 gives nothing as well. The reason rows show that only some keywords are named:
    // offline-report and media-empty-error are, while warnings, cups-waiting-for-job-completed and
    // media-empty-report are not. An unknown -error keyword is quoted with its suffix cut off. A
    // stop comes first and joins the rest with ", ".
    const Case cases[] = {
        {false, {}, ""},
        {false, {}, "", true, now - 179},
        {false, {}, "seit 20 Minuten mit demselben Auftrag beschäftigt", true, now - 20 * 60 - 5},
        {false, {}, "", false, now - 20 * 60},
        {false, {}, "", true, 0},
        {true, {}, "angehalten"},
        {true, {"paused"}, "angehalten"},
        {false, {"offline-report"}, "nicht erreichbar"},
        {false, {"connecting-to-device"}, "das Gerät antwortet nicht"},
        {false, {"media-empty-error", "media-jam-warning"}, "kein Papier"},
        {true, {"media-jam", "cover-open-error"}, "angehalten, Papierstau, eine Klappe ist offen"},
        {false, {"toner-low-warning", "cups-waiting-for-job-completed", "media-empty-report"}, ""},
        {false, {"fuser-over-temp-error"}, "Störung \"fuser-over-temp\""},
    };
    for (const Case& c : cases) {
        TQueueState state;
        state.Stopped = c.stopped;
        state.Reasons = c.reasons;
        state.Processing = c.processing;
        state.Since = c.since;
        // The reasons and the start time are streamed so a failing row can be told apart from the
        // others.
        EXPECT_EQ(QueueTrouble(state, now), c.trouble) << c.reasons.join(' ').toStdString() << " " << c.since;
    }
}

TEST(QueueStateOf, ReadsThePrintSystemsAnswerOnAQueue)
{
    // This builds the attributes of a print-system answer on a queue by hand, so no server is
    // needed.
    ipp_t* answer = ippNew();
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_STOPPED);
    ippAddBoolean(answer, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 0);
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                 "Der Drucker antwortet nicht.");
    const char* reasons[] = {"paused", "offline-report"};
    ippAddStrings(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", 2, nullptr, reasons);
    const TQueueState state = QueueStateOf(answer);
    // The answer is deleted before the checks. The state's strings must therefore be its own and
    // not point into the answer.
    ippDelete(answer);
    EXPECT_TRUE(state.Stopped);
    EXPECT_FALSE(state.Accepting);
    EXPECT_EQ(state.Message, "Der Drucker antwortet nicht.");
    EXPECT_EQ(state.Reasons, (QStringList{"paused", "offline-report"}));

    ipp_t* busy = ippNew();
    ippAddInteger(busy, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_PROCESSING);
    // printer-state-change-time is only read into Since here, in the processing answer.
    ippAddInteger(busy, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state-change-time", 1'700'000'000);
    ippAddBoolean(busy, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    // A single reason "none" becomes an empty list rather than a reason.
    ippAddString(busy, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    const TQueueState ready = QueueStateOf(busy);
    ippDelete(busy);
    EXPECT_FALSE(ready.Stopped);
    EXPECT_TRUE(ready.Processing);
    EXPECT_EQ(ready.Since, 1'700'000'000);
    EXPECT_TRUE(ready.Accepting);
    EXPECT_TRUE(ready.Message.isEmpty());
    EXPECT_TRUE(ready.Reasons.isEmpty());
    // After one minute of processing, the queue still shows no trouble.
    EXPECT_TRUE(QueueTrouble(ready, ready.Since + 60).isEmpty());
    // The stopped answer carried no change time and is not processing.
    EXPECT_FALSE(state.Processing);
}

// Without the print system's library, or with one that lacks a function
// asked for, nothing is told of queues and jobs, as when the print system
// cannot be asked. Each library is loaded once, so each case runs anew.
TEST(CupsQueue, WithoutThePrintSystemsLibraryNothingIsToldOfQueuesOrJobs)
{
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT. Each child therefore
    // loads its library fresh, which the comment above needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first name stands for a library that cannot be loaded. libm is a real library without
    // the print system's functions.
    for (const char* library : {"libquilmar-ohne-drucksystem.so.2", "libm.so.6"}) {
        EXPECT_EXIT(
            {
                UseCupsLibrary(library);
                const bool told = CupsQueueState("Tinte") || CupsJobOutcome("Tinte", "Liste", 0);
                std::exit(told ? 1 : 0);
            },
            testing::ExitedWithCode(0), "")
            << library;
    }
}

TEST_F(PrintersTest, AQueueThatCannotPrintIsNamedBeforeTheJobAndTheUserDecidesWhetherItWaitsThere)
{
    // The question names the troubles and the system's message, says that a job waits in the
    // queue, and asks whether to print anyway.
    const QString question =
        "Der Drucker \"Tinte\" kann zurzeit nicht drucken: angehalten, nicht erreichbar.\r\nMeldung des "
        "Drucksystems: Der Drucker antwortet nicht.\r\nEin Auftrag wartet in der Warteschlange, bis der Drucker "
        "wieder druckt. Trotzdem drucken?";
    Printer()->SetPrinterIndex(indexOf("Tinte"));
    SimulateQueueState("Tinte", {true, true, "Der Drucker antwortet nicht.", {"paused", "offline-report"}});

    // Answering No aborts before anything is sent.
    dialogs->Answer(question, mrNo);
    EXPECT_THROW(printOnePage("Liste"), EAbort);
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_TRUE(SimulatedJobs().empty());

    dialogs->Answer(question, mrYes);
    // After Yes, the job is stopped by the queue. Only one more message follows, the question
    // itself, because the stop was already asked about.
    SimulateJobOutcome("Tinte", {jsStopped, "Der Drucker antwortet nicht."});
    printOnePage("Liste");
    ASSERT_EQ(SimulatedJobs().size(), 1u) << "the job waits in the queue, and that is not told again";
    // The outcome is reset so that later prints here are not reported as stopped.
    SimulateJobOutcome("Tinte", {jsQueued, ""});
    ASSERT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_EQ(dialogs->Messages.back().Text, question);
    EXPECT_EQ(dialogs->Messages.back().Type, mtWarning);

    // A queue that takes no jobs gets none.
    SimulateQueueState("Tinte", {false, false, "Wartung", {}});
    // A queue that takes no jobs is refused outright with an error. There is no question, and the
    // job count stays at 1.
    try {
        printOnePage("Liste");
        ADD_FAILURE() << "printed on a queue that takes no jobs";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionMessage(e),
                  "Der Drucker \"Tinte\" nimmt keine Aufträge an.\r\nMeldung des Drucksystems: "
                  "Wartung\r\nEs wurde nichts gedruckt.");
    }
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_EQ(SimulatedJobs().size(), 1u);

    // A device that cannot be reached keeps its queue at the job before.
    const qint64 now = CurrentDateTime().toSecsSinceEpoch();
    SimulateQueueState(
        "Tinte", {false, true, "The printer may not exist or is unavailable at this time.", {}, true, now - 1230});
    dialogs->Answer(
        "Der Drucker \"Tinte\" kann zurzeit nicht drucken: seit 20 Minuten mit demselben Auftrag "
        "beschäftigt.\r\nMeldung des Drucksystems: The printer may not exist or is unavailable at this "
        "time.",
        mrNo);
    EXPECT_THROW(printOnePage("Liste"), EAbort);
    EXPECT_EQ(SimulatedJobs().size(), 1u);

    // A ready queue, and the PDF printer, ask nothing.
    SimulateQueueState("Tinte", {false, true, "", {"toner-low-warning"}});
    printOnePage("Liste");
    Printer()->SetPrinterIndex(indexOf(kPdfPrinterName));
    dialogs->SaveFile(Path("liste.pdf"));
    printOnePage("Liste");
    EXPECT_EQ(SimulatedJobs().size(), 3u);
    EXPECT_EQ(dialogs->Messages.size(), 3u);
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
}

TEST_F(PrintersTest, AJobTheQueueStopsOrAbortsAtOnceIsReported)
{
    struct Case {
        TJobState state;
        QString message;
        TMsgDlgType type;
    };
    // A stopped job is a warning that the job waits in the queue. An aborted job is an error
    // saying that nothing was printed.
    const Case cases[] = {
        {jsStopped,
         "Der Drucker \"Laser\" hat den Auftrag \"Liste\" angehalten.\r\nMeldung des Drucksystems: "
         "Papierstau\r\nDer Auftrag wartet in der Warteschlange, bis der Drucker wieder druckt.",
         mtWarning},
        {jsAborted,
         "Der Drucker \"Laser\" hat den Auftrag \"Liste\" abgebrochen.\r\nMeldung des Drucksystems: "
         "Papierstau\r\nEs wurde nichts gedruckt.",
         mtError},
    };
    Printer()->SetPrinterIndex(indexOf("Laser"));
    for (const Case& c : cases) {
        SimulateJobOutcome("Laser", {c.state, "Papierstau"});
        // Each report is expected as a message that is confirmed with OK.
        dialogs->Answer(c.message, mrOk);
        printOnePage("Liste");
        ASSERT_FALSE(dialogs->Messages.empty()) << c.state;
        EXPECT_EQ(dialogs->Messages.back().Text, c.message);
        EXPECT_EQ(dialogs->Messages.back().Type, c.type);
        // The report comes after the job has ended, so the printer is not left printing.
        EXPECT_FALSE(Printer()->Printing());
    }
    EXPECT_EQ(SimulatedJobs().size(), 2u) << "both were sent";
    // A job that is only queued is normal and must not produce a third message.
    SimulateJobOutcome("Laser", {jsQueued, ""});
    printOnePage("Liste");
    EXPECT_EQ(dialogs->Messages.size(), 2u) << "a queued job is no news";
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
}
