// The end of the program as a whole process: the program runs in a child
// process with its real message loop and real dialogs, every window it can
// make is opened and left open, and then the teacher ends it.

#include "Quilmar4.h"
#include "calendar/uCalendar.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "planning/uDmUPL.h"
#include "planning/uUPL.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "printing/uFrmPrinter.h"
#include "school/uFraParams.h"
#include "school/uFraSchueler.h"
#include "support/ChildProcess.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <deque>
#include <memory>
#include <sys/wait.h>

namespace {

// What the teacher does next, once ready says the program is there for it.
struct Step {
    template <class Act>
    Step(Act act, std::function<bool()> ready = loggedIn) : act(std::move(act)), ready(std::move(ready))
    {
    }
    static bool loggedIn() { return DBReady && dmMain && dmMain->LoggedIn; }
    std::function<void()> act;
    std::function<bool()> ready;
};
using Steps = std::deque<Step>;

// Runs the steps one after another from the message loop. The next step is
// queued before a step runs, so a step that opens a modal window (whose loop
// does not return) is followed all the same, from inside that loop.
void runSteps(const std::shared_ptr<Steps>& steps)
{
    if (steps->empty())
        return;
    QTimer::singleShot(30, [steps] { runSteps(steps); });
    if (!steps->front().ready())
        return;
    const std::function<void()> act = std::move(steps->front().act);
    steps->pop_front();
    Application->Guard(act);
}

// The windows shown, by objectName.
QStringList openWindows()
{
    QStringList open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            open << w->objectName();
    return open;
}

}  // namespace

class EndOfProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ExecOnFile({"INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2024/25')",
                    "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 2, '2025/26')",
                    "INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Mathematik', 0)",
                    "INSERT INTO Themen (Titel, FID, Stufe, Flags) "
                    "SELECT 'Bruchrechnen', PID, 0, 0 FROM Params WHERE PTyp=1"});
        // A grading key, so the key editor has one to open.
        AddGradingKeyOnFile();
        const auto c = OpenFile();
        TADOQuery years(c.get());
        years.SQL.SetText("SELECT PID FROM Params WHERE PTyp=15 ORDER BY Sort");
        years.Open();
        firstYear = years.Fields()[0]->AsInteger();
        years.Next();
        secondYear = years.Fields()[0]->AsInteger();
    }

    // In the child: the program with every window open, then end. The
    // objectNames of the windows open at the end go to the file openFile.
    int runProgramAndEnd(const std::function<void()>& end, const QString& openFile)
    {
        SetDialogService(MakeQtDialogService());
        auto steps = std::make_shared<Steps>(Steps{
            // The settings of this run on the settings page: another school
            // year, another calendar file.
            [] { FrmMain->findChild<QAction*>("mnEinstellungen")->trigger(); },
            [this] {
                QComboBox* jahr = FraParams->cbJahr;
                jahr->setCurrentIndex(jahr->findData(secondYear));
                emit jahr->activated(jahr->currentIndex());
                auto* file = FrmMain->findChild<QLineEdit*>("edKalenderDatei");
                file->setText(Path("Termine.ics"));
                emit file->editingFinished();
            },
            // The windows that stay beside the main window.
            [] { FrmMain->mnTermin->trigger(); },
            [] { FrmCalendar->acFerien->trigger(); },
            [] { FrmMain->mnUPL->trigger(); },
            [] { frmUPL->SetBounds(40, 30, 810, 610); },
            [] { FrmCalendar->showMinimized(); },
            // The modal windows, each opened over the last and left open.
            [] { FrmCalendar->acSTPL->trigger(); },
            [] { FrmCalendar->acAddTermin->trigger(); },
            [] { dmUPL->acAddDoc->trigger(); },
            [] { FrmMain->acUser->trigger(); },
            [] { FraSchueler->acImport->trigger(); },
            [] {
                FraParams->cbKeys->setCurrentIndex(0);
                FraParams->acEditKey2->trigger();
            },
            [] { FrmMain->acKennwort->trigger(); },
            [] {
                if (auto* rename = QApplication::activeModalWidget()->findChild<QWidget*>("btnRename"))
                    static_cast<TButton*>(rename)->OnClick();
            },
            [] { FrmMain->acPrint->trigger(); },
            [] { FrmPrinter->btnSetupEti->OnClick(); },
            [] { FrmPrinter->btnTPrev->OnClick(); },
            // The preview comes once its pages are drawn (a preview that
            // never comes is told by the list of windows).
            {[openFile] {
                 QFile f(openFile);
                 if (f.open(QIODevice::WriteOnly))
                     f.write(openWindows().join('\n').toUtf8());
             },
             [tries = 0]() mutable { return openWindows().contains("FrmPrev") || ++tries > 300; }},
            {end},
        });
        QTimer::singleShot(0, [steps] { runSteps(steps); });
        return RunProgram(Prog());
    }

    int firstYear = 0;
    int secondYear = 0;
};

TEST_F(EndOfProgramTest, EndingTheProgramEndsTheProcessWithEveryWindowOpenAndWritesTheSettings)
{
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"Beenden", [] { FrmMain->acClose->trigger(); }},
        {"Schließen des Hauptfensters", [] { FrmMain->close(); }},
        {"Quilmar beenden im Planungsfenster", [] { frmUPL->acCloseAll->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Selvan-Works/RA4.ini");
        TRegIniFile(RegKey).WriteInteger("Param", "AktJID", firstYear);
        const QString openFile = Path("offen.txt");
        bool timedOut = false;
        const int status = RunInChild([&] { return runProgramAndEnd(c.end, openFile); }, 99, 30000, &timedOut);
        EXPECT_FALSE(timedOut) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        QFile f(openFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList open = QString::fromUtf8(f.readAll()).split('\n');
        for (const char* window :
             {"FrmMain", "FrmCalendar", "FrmFerien", "frmUPL", "FrmStplAll", "FrmEditTermin", "FrmEditDoc", "frmUser",
              "ImpForm", "frmSkala", "FrmPasswort", "FrmPersData", "FrmPrinter", "FrmEti", "FrmPrev"})
            EXPECT_TRUE(open.contains(window)) << window << " was not open: " << open.join(", ").toStdString();

        TRegIniFile settings(RegKey);
        EXPECT_EQ(settings.ReadInteger("Param", "AktJID", 0), secondYear);
        EXPECT_EQ(settings.ReadString("Dateien", "ICalFileName", ""), Path("Termine.ics"));
        EXPECT_EQ(settings.ReadInteger("FrmCalendar", "WindowState", -1), wsMinimized);
        EXPECT_EQ(settings.ReadInteger("frmUPL", "Width", 0), 810);
        EXPECT_EQ(settings.ReadInteger("frmUPL", "Height", 0), 610);
        // A modal window ends as on Cancel: the label editor keeps its place.
        EXPECT_EQ(settings.ReadInteger("FrmEti", "WindowState", -1), wsNormal);
    }
}
