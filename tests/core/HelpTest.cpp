// "Hilfe" in every window that has it: the page of the help folder beside
// the program, or a word that it is missing.

#include "calendar/uCalendar.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "planning/uUPL.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"
#include "school/uFraParams.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

// A "Hilfe" and the page it stands for. press presses it; expect queues
// what the press is to show, after a dialog the press opens first.
struct HelpButton {
    const char* where;
    QString page;
    std::function<void(const std::function<void()>& expect)> press;
};

}  // namespace

class HelpTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        AddGradingKeyOnFile();
    }

    // The dialog that opens next: its "Hilfe", then "Abbrechen".
    void helpInDialog(const QString& form, const char* help)
    {
        dialogs->OnForm(form, [help](TForm& f) {
            f.findChild<TButton*>(help)->Click();
            f.findChild<TButton*>("btnCancel")->Click();
        });
    }
    // Every "Hilfe" of the program and the page it stands for.
    std::vector<HelpButton> buttons()
    {
        std::vector<HelpButton> all;
        const char* pages[] = {"Schueler.htm", "Notenverwaltung.htm", "Korrekturhilfe.htm", "Leistungsuebersicht.htm",
                               "ParameterNeu.htm"};
        for (int i = TFrmMain::pgSchueler; i <= TFrmMain::pgParams; ++i)
            all.push_back({"Hauptfenster", pages[i], [i](const auto& expect) {
                               ShowPage(i);
                               expect();
                               FrmMain->acHelp->Execute();
                           }});
        all.push_back({"Notenschlüssel", "Korrekturhilfe.htm", [this](const auto& expect) {
                           ShowPage(TFrmMain::pgParams);
                           FraParams->pcEinstellungen->SetActivePage(FraParams->tsNotengebung);
                           FraParams->pcEinstellungenChange();
                           FraParams->cbKeys->setCurrentIndex(0);
                           helpInDialog("frmSkala", "btnHilfe");
                           expect();
                           FraParams->acEditKey2->Execute();
                       }});
        all.push_back({"Kalender", "Terminplanung.htm", [](const auto& expect) {
                           FrmMain->mnTermin->trigger();
                           expect();
                           FrmCalendar->acHelp->Execute();
                       }});
        all.push_back({"Termin bearbeiten", "Terminplanung.htm", [this](const auto& expect) {
                           FrmMain->mnTermin->trigger();
                           helpInDialog("FrmEditTermin", "btnHelp");
                           expect();
                           FrmCalendar->acAddTermin->Execute();
                       }});
        all.push_back({"Unterrichtsplanung", "Unterrichtsplanung.htm", [](const auto& expect) {
                           FrmMain->mnUPL->trigger();
                           expect();
                           frmUPL->acHelp->Execute();
                       }});
        return all;
    }
    // The repository's pages, as the install puts them beside the program.
    void installHelp()
    {
        for (const QString& page : QDir(QM_HELP_SOURCE).entryList({"*.htm"}, QDir::Files)) {
            QFile f(QString(QM_HELP_SOURCE) + "/" + page);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            InstallHelpPage(page, f.readAll());
        }
    }
};

TEST_F(HelpTest, EveryHilfeOpensItsPageBesideTheProgramOrSaysItIsNotInstalled)
{
    StartProgram();
    for (const HelpButton& b : buttons()) {
        SCOPED_TRACE(b.where + (" " + b.page).toStdString());
        b.press([&] { dialogs->Answer("Die Hilfeseite " + b.page + " ist nicht installiert.", mrOk); });
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_TRUE(shell->Opened.empty());
    }
    ASSERT_NO_FATAL_FAILURE(installHelp());
    const size_t shown = dialogs->Messages.size();
    QStringList opened;
    for (const HelpButton& b : buttons()) {
        SCOPED_TRACE(b.where + (" " + b.page).toStdString());
        const size_t before = shell->Opened.size();
        b.press([] {});
        ASSERT_EQ(shell->Opened.size(), before + 1);
        EXPECT_EQ(shell->Opened.back().Verb, "OPEN");
        EXPECT_EQ(shell->Opened.back().File, Prog() + "HELP/" + b.page);
        opened << b.page;
    }
    EXPECT_EQ(dialogs->Messages.size(), shown);
    // The pages shipped are the pages the program opens.
    opened.removeDuplicates();
    opened.sort();
    EXPECT_EQ(opened, QDir(QM_HELP_SOURCE).entryList({"*.htm"}, QDir::Files, QDir::Name));
}

TEST_F(HelpTest, APageTheDesktopCannotOpenIsSaid)
{
    InstallHelpPage("Schueler.htm");
    StartProgram();
    shell->Refuse = true;
    dialogs->Answer("Die Hilfeseite Schueler.htm konnte nicht geöffnet werden.", mrOk);
    FrmMain->acHelp->Execute();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
}

// The browser shows the umlauts of a page only when the page says how it is
// written: UTF-8, said in the page itself.
TEST_F(HelpTest, TheHelpPagesAreUtf8AndSaySo)
{
    const QStringList pages = QDir(QM_HELP_SOURCE).entryList({"*.htm"}, QDir::Files);
    ASSERT_EQ(pages.size(), 7);
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile f(QString(QM_HELP_SOURCE) + "/" + page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        EXPECT_FALSE(utf8.hasError());
        EXPECT_TRUE(text.contains("<meta charset=\"utf-8\">"));
        EXPECT_TRUE(text.contains("<title>Quilmar – "));
        EXPECT_TRUE(text.contains("Wo die Daten liegen"));
    }
}
