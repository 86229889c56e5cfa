// The printed lesson plan: its preview and print from the print centre and
// from the lesson-planning window, and what its pages show where.

#include "calendar/uKlGrFach.h"
#include "core/uDmMain.h"
#include "planning/uUPL.h"
#include "platform/ActnList.h"
#include "platform/DBGrids.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "printing/PrintCentreSteps.h"
#include "printing/RecordingPage.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"
#include "support/ProgramFixture.h"
#include "support/TestClock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRegularExpression>

namespace {

// Starts the program with two simulated printers, one school year, class 4a and the subject
// Deutsch, all made current; tests add lessons, topics and units through the helpers and read the
// printed plan back.
class LessonPlanPrintTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A laser printer and the PDF printer, both writing into the test directory; index 0 then
        // picks the laser.
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        StartProgram();
        Printer()->SetPrinterIndex(0);
        TADOConnection& c = dmMain->ADOConn;
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
        // Count yields the query's first value; here that is the new year's id as long as it is
        // the only row of type 15.
        const int jahr = Count("SELECT PID FROM Params WHERE PTyp=15");
        c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '4a', '', 0, 0, 1)")
                      .arg(jahr));
        klasse = Count("SELECT KID FROM Klassen WHERE Kurz='4a'");
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Deutsch', 0)");
        fach = Count("SELECT PID FROM Params WHERE PTyp=1");
        // Reopening the years query and refreshing the lists let the program see the rows just
        // inserted before they are made current.
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        dmMain->RefreshLists(-1);
        dmMain->SetAktJahr(jahr);
        dmMain->SetAktKlGr(klasse);
        dmMain->SetAktFach(fach);
        // Lets the notifications queued by the setters run before a test starts.
        ProcessPendingMessages();
    }
    void TearDown() override
    {
        // Stops the program only while it still runs, so a test that already stopped it is not
        // stopped twice.
        if (running)
            StopProgram();
        // Removes the simulated printers so later tests start without them.
        SimulatePrinters(std::nullopt);
        ProgramTest::TearDown();
    }

    // Adds a 45-minute lesson at 8:00 on the given day of November 2009, counted from 1, and
    // returns its id; days past 30 run on into the next months. A nonzero stdNr prints as the
    // lesson's number, 3 as "(3.)".
    int Lesson(int day, int stdNr = 0)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(
            "INSERT INTO Termine (Beginn, Ende, KID, FID, Flags, RepeatType, Stpl, StdNr, Deleted, "
            "Archived) VALUES (:B, :E, :K, :F, 0, 0, -1, :N, 0, 0)");
        const TDateTime date = EncodeDate(2009, 11, 1) + day - 1;
        q.Parameters.ParamByName("B")->Value = date + 8.0 / 24;
        q.Parameters.ParamByName("E")->Value = date + 8.75 / 24;
        q.Parameters.ParamByName("K")->Value = klasse;
        q.Parameters.ParamByName("F")->Value = fach;
        q.Parameters.ParamByName("N")->Value = stdNr;
        q.ExecSQL();
        return Count("SELECT MAX(TID) FROM Termine");
    }
    int Thema(const QString& titel)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("INSERT INTO Themen (Titel, FID, Stufe, Flags) VALUES (:T, :F, 0, 0)");
        q.Parameters.ParamByName("T")->Value = titel;
        q.Parameters.ParamByName("F")->Value = fach;
        q.ExecSQL();
        return Count("SELECT MAX(ThID) FROM Themen");
    }
    struct Unit {
        // Only the content must be given; the other parts default to empty, so {"x"} is a unit
        // with content alone.
        QString Inhalt, Quellen = {}, Medien = {}, Verlauf = {}, Punkte = {};
    };
    // A unit of the topic assigned to the lesson at the end of its units.
    void Assign(int TID, int ThID, const Unit& u)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(
            "INSERT INTO Dokumente (ThID, R, Inhalt, DTID, Quellen, Medien, Punkte, Verlauf, Flags) "
            "VALUES (:T, 1, :I, 0, :Q, :M, :P, :V, 0)");
        q.Parameters.ParamByName("T")->Value = ThID;
        q.Parameters.ParamByName("I")->Value = u.Inhalt;
        q.Parameters.ParamByName("Q")->Value = u.Quellen;
        q.Parameters.ParamByName("M")->Value = u.Medien;
        q.Parameters.ParamByName("P")->Value = u.Punkte;
        q.Parameters.ParamByName("V")->Value = u.Verlauf;
        q.ExecSQL();
        // Takes the newest document id, which is the one just inserted as long as nothing else
        // inserted in between.
        const int doc = Count("SELECT MAX(DocID) FROM Dokumente");
        // The unit's position is one past the lesson's current count of units, so a lesson's third
        // unit gets 3.
        const int r = Count(QString("SELECT COUNT(*) FROM UPL WHERE TID=%1").arg(TID)) + 1;
        dmMain->ADOConn.Execute(
            QString("INSERT INTO UPL (DocID, TID, Flags, R) VALUES (%1, %2, 0, %3)").arg(doc).arg(TID).arg(r));
    }

    // Opens the print centre on the lesson plan, lets act work in it and
    // closes it.
    void InPrintCentre(const std::function<void(TFrmPrinter&)>& act)
    {
        ::InPrintCentre(*dialogs, [act](TFrmPrinter& p) {
            p.pcPrint->SetActivePageIndex(ppUPL);
            act(p);
        });
    }

    // The pages of the lesson plan as the print centre's choices make them.
    std::vector<std::unique_ptr<RecordingPage>> Pages(bool alle, bool details)
    {
        std::vector<std::unique_ptr<RecordingPage>> pages;
        InPrintCentre([&](TFrmPrinter& p) {
            p.dtVon->setDate(QDate(2009, 11, 2));
            p.dtBis->setDate(QDate(2009, 11, 9));
            p.cbAlle->setChecked(alle);
            p.cbDetails->setChecked(details);
            // The range is taken from the date edits before BeginUPL starts the plan; each page is
            // then drawn onto a fresh recording page of fixed size.
            p.SetUPLRange();
            p.BeginUPL();
            bool more = true;
            // The cap of 50 pages ends the loop if the plan never reports it is done; the tests
            // then check that fewer than 50 came out.
            while (more && pages.size() < 50) {
                pages.push_back(std::make_unique<RecordingPage>());
                TCanvas canvas(pages.back().get());
                TRect rect{0, 0, RecordingPage::kWidth, RecordingPage::kHeight};
                // Reset before each page; DrawUPLPage sets it when content is left for another
                // page.
                more = false;
                p.DrawUPLPage(canvas, rect, more);
            }
        });
        return pages;
    }

    // A fixed clock, so the header shows 15.01.10 10:30 on every page.
    TestClock clock{QDateTime(QDate(2010, 1, 15), QTime(10, 30))};
    int klasse = 0, fach = 0;
};

TEST_F(LessonPlanPrintTest, ThePreviewIsLandscapeAndItsDruckenPrintsThePlanAsTheDruckButtonDoes)
{
    // Three lessons a week apart; with cbAlle set they all go on the one preview page.
    for (int day : {2, 9, 16})
        Lesson(day);
    // First the preview is closed, then its print button is used; only the second adds a job, so
    // the count is 0 and then 1.
    for (bool drucken : {false, true}) {
        int previewPages = 0;
        InPrintCentre([&](TFrmPrinter& p) {
            p.cbAlle->setChecked(true);
            dialogs->OnForm("FrmPrev", [&](TForm& f) {
                auto& prev = static_cast<TFrmPrev&>(f);
                EXPECT_EQ(prev.Orientation(), kPreviewLandscape);
                EXPECT_GT(prev.Page(1).width(), prev.Page(1).height());
                previewPages = prev.PageCount();
                (drucken ? prev.btnPrint : prev.btnClose)->click();
            });
            p.btnUPrev->click();
        });
        EXPECT_EQ(previewPages, 1);
        ASSERT_EQ(SimulatedJobs().size(), drucken ? 1u : 0u) << "Drucken " << drucken;
    }
    // The print button adds a second job; both jobs must match in title, landscape orientation and
    // page count.
    InPrintCentre([](TFrmPrinter& p) { p.btnUPrint->click(); });
    ASSERT_EQ(SimulatedJobs().size(), 2u);
    for (const TPrintJob& job : SimulatedJobs()) {
        EXPECT_EQ(job.Title, "QM Unterrichtsplanung");
        EXPECT_EQ(job.Orientation, poLandscape);
        EXPECT_EQ(job.Pages, 1);
    }
}

TEST_F(LessonPlanPrintTest, TheLessonPlanningWindowsDruckenOpensThePrintCentreOnItsClassAndSubject)
{
    // Showing the planning window and letting its messages run enables its print action.
    frmUPL->Show();
    ProcessPendingMessages();
    ASSERT_TRUE(frmUPL->acPrint->Enabled());
    bool shown = false;
    dialogs->OnForm("FrmPrinter", [&](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        shown = true;
        // The print centre opens on the lesson-plan page with the current class and subject
        // chosen.
        EXPECT_EQ(p.pcPrint->ActivePage(), p.tsUPL);
        EXPECT_EQ(p.GetAktKlGrID(), klasse);
        EXPECT_EQ(p.GetAktFachID(), fach);
        p.btnCancel->click();
    });
    frmUPL->acPrint->Execute();
    EXPECT_TRUE(shown);
}

// The chooser of the lesson-plan page shows every subject when all fit, the
// first one too, with the current one chosen.
TEST_F(LessonPlanPrintTest, TheSubjectListShowsAllSubjectsThatFitWithTheCurrentOneChosen)
{
    // A second subject sorted after Deutsch and made current, so the chooser must show both and
    // select the second.
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 2, 'Englisch', 0)");
    dmMain->RefreshLists(1);
    dmMain->SetAktFach(Count("SELECT PID FROM Params WHERE PTyp=1 AND Bezeichnung='Englisch'"));
    ProcessPendingMessages();
    frmUPL->Show();
    ProcessPendingMessages();
    dialogs->OnForm("FrmPrinter", [](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        ProcessPendingMessages();
        TDBGrid* fach = p.KlGr->dbgFach;
        ASSERT_TRUE(fach->isVisible());
        EXPECT_GE(fach->VisibleRowCount(), 2);
        // Row 1 holds the first subject, so the list starts at its top and Deutsch is not scrolled
        // away.
        EXPECT_EQ(fach->TopRow(), 1);
        EXPECT_EQ(fach->CellText(0, 1), "Deutsch");
        EXPECT_EQ(fach->CellText(0, fach->Row()), "Englisch");
        p.btnCancel->click();
    });
    frmUPL->acPrint->Execute();
    // Every queued handler ran.
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(LessonPlanPrintTest, OneLinePerUnitWithTheTopicTitleOnceAndDashesForALessonWithout)
{
    // Lesson a on 2 November is lesson 3, b on the 9th gets no units, c on the 30th lies outside
    // the range.
    const int a = Lesson(2, 3), b = Lesson(9), c = Lesson(30);
    const int gedichte = Thema("Gedichte"), maerchen = Thema("Märchen");
    Assign(a, gedichte, {"Der Zauberlehrling"});
    // Content of two lines; the plan without details prints only its first line, as the expected
    // texts show.
    Assign(a, gedichte, {"Erlkönig\r\nzweite Zeile"});
    Assign(a, maerchen, {"Rotkäppchen"});
    // A lesson on the 20th without units, also outside the range.
    Lesson(20);
    Assign(c, gedichte, {"Die Glocke"});
    (void)b;

    // Without cbAlle the date range applies; without details only each content's first line
    // appears.
    const auto pages = Pages(false, false);
    ASSERT_EQ(pages.size(), 1u);
    const RecordingPage& page = *pages[0];
    const QStringList texts = page.Texts();
    // The header's five texts end with class and subject and the chosen range; the page number
    // follows the print time.
    EXPECT_EQ(texts.mid(0, 5), (QStringList{"Quilmar", "Unterrichtsplanung", "15.01.10 10:30 S.1", "4a Deutsch",
                                            "(02.11.09 - 09.11.09)"}));

    // The range of the date edits leaves out the lessons of the 20th and 30th.
    EXPECT_EQ(texts.mid(5), (QStringList{"02.11.2009", "(3.)", "08:00 - 08:45", "Gedichte:", "Der Zauberlehrling",
                                         "Erlkönig", "Märchen:", "Rotkäppchen", "09.11.2009", "08:00 - 08:45", "---"}));
    // The units' texts stand one below the other, the second of a topic at
    // the place of the first.
    const auto* first = page.Find("Der Zauberlehrling");
    const auto* second = page.Find("Erlkönig");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->at.x(), second->at.x());
    EXPECT_GT(second->at.y(), first->at.y());
    // A separating line above each lesson, across the body.
    EXPECT_EQ(page.lines.size(), 2u);

    // With cbAlle the range line goes and the lessons of the 20th and 30th are printed too.
    const auto all = Pages(true, false);
    const QStringList allTexts = all[0]->Texts();
    EXPECT_FALSE(allTexts.contains("(02.11.09 - 09.11.09)"));
    EXPECT_TRUE(allTexts.contains("Die Glocke"));
    EXPECT_TRUE(allTexts.contains("20.11.2009"));
}

TEST_F(LessonPlanPrintTest, LessonsGoOnOverPagesAndTheFooterCountsThem)
{
    const int thema = Thema("Rechtschreibung");
    // Seventy lessons on consecutive days from 1 November, each with one unit numbered by its day.
    for (int day = 1; day <= 70; ++day)
        Assign(Lesson(day), thema, {"Übung " + IntToStr(day)});
    const auto pages = Pages(true, false);
    // More than two pages and fewer than the 50-page cap, so the plan did finish.
    ASSERT_GE(pages.size(), 3u);
    ASSERT_LT(pages.size(), 50u);
    // The third text of each page carries the print time and page number; on page 3 it ends in
    // S.3.
    EXPECT_EQ(pages[2]->texts[2].text, "15.01.10 10:30 S.3");
    // Every lesson once, in order, over all pages.
    QStringList units;
    for (const auto& page : pages)
        for (const QString& t : page->Texts())
            if (t.startsWith("Übung"))
                units << t;
    ASSERT_EQ(units.size(), 70);
    EXPECT_EQ(units.front(), "Übung 1");
    EXPECT_EQ(units.back(), "Übung 70");
    // The footer stands in the bottom margin band, above the page's edge by
    // the bottom margin; nothing of the body reaches below the footer band.
    const RecordingPage& page = *pages[0];
    const double footerY = page.texts[2].at.y();
    // Mm turns page units into millimetres; the footer must sit 10 + 1 mm above the bottom edge,
    // give or take 1.5 mm.
    EXPECT_NEAR(RecordingPage::Mm(RecordingPage::kHeight - footerY), 10 + 1, 1.5);
    for (const auto& t : page.texts) {
        if (t.text.startsWith("Übung")) {
            EXPECT_LT(t.at.y(), footerY - 10) << t.text.toStdString();
        }
    }
}

TEST_F(LessonPlanPrintTest, DetailsThatDoNotFitGoOnUnderFortsetzungFromTheirFirstLineNotPrinted)
{
    const int lesson = Lesson(2);
    const int thema = Thema("Balladen");
    // Texts are drawn word by word: each of these is one word.
    QStringList many;
    // Thirty sources, one per line, more than the space left below Inhalt9 on the first page.
    for (int i = 1; i <= 30; ++i)
        many << "Quelle" + IntToStr(i);
    // Enough units to fill most of the first page, then one whose sources
    // no longer fit below its content.
    for (int i = 1; i <= 8; ++i)
        Assign(lesson, thema, {"Inhalt" + IntToStr(i), "Q", "M", "V", "P"});
    Assign(lesson, thema, {"Inhalt9", many.join("\r\n"), "Medien9", "Verlauf9", "Punkte9"});

    const auto pages = Pages(true, true);
    ASSERT_EQ(pages.size(), 2u);
    const QStringList first = pages[0]->Texts(), second = pages[1]->Texts();
    for (const char* word : {"Balladen", "Inhalt9", "Quelle1", "Medien9"})
        EXPECT_TRUE(first.contains(word)) << word;
    // The later sources and the whole course part move on to the second page.
    EXPECT_FALSE(first.contains("Quelle30"));
    EXPECT_FALSE(first.contains("Verlauf9"));
    // Sources and media side by side, from the same line.
    EXPECT_EQ(pages[0]->Find("Quelle1")->at.y(), pages[0]->Find("Medien9")->at.y());
    EXPECT_GT(pages[0]->Find("Medien9")->at.x(), RecordingPage::kWidth / 2);

    // After its four header texts the second page starts with the lesson's date and time, then the
    // continuation mark.
    EXPECT_EQ(second.mid(4, 3), (QStringList{"02.11.2009", "08:00 - 08:45", "... Fortsetzung"}));
    for (const char* word : {"Inhalt9", "Quelle1", "Medien9"})
        EXPECT_FALSE(second.contains(word)) << word << " is not printed twice";
    for (const char* word : {"Quelle30", "Verlauf9", "Punkte9"})
        EXPECT_TRUE(second.contains(word)) << word;
    // Each source once, in its order, over both pages.
    QStringList sources;
    for (const auto& page : pages)
        sources << page->Texts().filter(QRegularExpression("^Quelle\\d+$"));
    // Joined over both pages, the sources equal the thirty in order: none lost or repeated at the
    // break.
    EXPECT_EQ(sources, many);
}

TEST_F(LessonPlanPrintTest, ALongPartStartingMidPagePrintsEachLineOnceOverAsManyPagesAsItNeeds)
{
    const int thema = Thema("Lange Liste");
    // Builds n numbered words; ("Punkt", 3) gives Punkt1, Punkt2, Punkt3.
    auto lines = [](const QString& word, int n) {
        QStringList list;
        for (int i = 1; i <= n; ++i)
            list << word + IntToStr(i);
        return list;
    };
    struct Case {
        QString name;
        int units;  // short units before it on the first page
        Unit unit;
        QStringList left, right;  // the columns' lines that must all print once
    };
    // 79 course steps and 300 content lines each need more than one page.
    const QStringList schritte = lines("Schritt", 79), punkte = lines("Punkt", 3), zeilen = lines("Zeile", 300);
    // In "course" the long part starts below five short units; in "content" it opens the first
    // page, and Quelle and Verlauf must print once each in that order.
    const Case cases[] = {
        {"course", 5, {"Ablauf", "Quelle", "Medien", schritte.join("\r\n"), punkte.join("\r\n")}, schritte, punkte},
        {"content", 0, {zeilen.join("\r\n"), "Quelle", "Medien", "Verlauf", "Punkte"}, zeilen, {"Quelle", "Verlauf"}},
    };
    for (const Case& c : cases) {
        // Clears lessons and unit links so each case starts with only its own lessons; the Themen
        // and Dokumente rows stay.
        dmMain->ADOConn.Execute("DELETE FROM UPL");
        dmMain->ADOConn.Execute("DELETE FROM Termine");
        const int lesson = Lesson(2);
        for (int i = 1; i <= c.units; ++i)
            Assign(lesson, thema, {"Vorher" + IntToStr(i), "Q", "M", "V", "P"});
        Assign(lesson, thema, c.unit);
        // A later lesson that must follow the long part and end up on the last page.
        Assign(Lesson(9), thema, {"Danach"});

        const auto pages = Pages(true, true);
        ASSERT_GE(pages.size(), 2u) << c.name.toStdString();
        ASSERT_LT(pages.size(), 50u) << c.name.toStdString();
        QStringList left, right;
        for (size_t p = 0; p < pages.size(); ++p) {
            const RecordingPage& page = *pages[p];
            const double footerY = page.texts[2].at.y();
            for (const auto& t : page.texts) {
                const bool l = c.left.contains(t.text), r = c.right.contains(t.text);
                if (l)
                    left << t.text;
                if (r)
                    right << t.text;
                if (l || r) {
                    // Each tracked line must stay above the footer band, 10 units over the
                    // footer's position.
                    EXPECT_LT(t.at.y(), footerY - 10) << c.name.toStdString() << " " << t.text.toStdString();
                }
            }
            // Every page after the first either continues the long part or carries the next
            // lesson.
            if (p > 0) {
                EXPECT_TRUE(page.Texts().contains("... Fortsetzung") || page.Texts().contains("Danach"))
                    << c.name.toStdString() << " page " << p + 1;
            }
        }
        // Once each and in order: no line is lost or drawn twice at a page break.
        EXPECT_EQ(left, c.left) << c.name.toStdString() << ": every line once, in order";
        EXPECT_EQ(right, c.right) << c.name.toStdString();
        EXPECT_TRUE(pages.back()->Texts().contains("Danach")) << c.name.toStdString();
        if (c.units > 0) {
            // The long part starts on the first page rather than being pushed whole to the second.
            EXPECT_TRUE(pages[0]->Texts().contains(c.left.front())) << "the part starts below the units before it";
        }
    }
}

}  // namespace
