/*
 * Gives each test a program folder of its own with a new database in DATA, and starts and stops
 * the whole program on it. StartProgram sets `running`, and TearDown then calls StopProgram, so a
 * test that forgets to stop still shuts down before the base class checks the dialog script. Value
 * and Count read through the running program's own connection. OpenFile, ExecOnFile and
 * AddGradingKeyOnFile each open a second connection straight to the file, which closes when it
 * goes out of scope. MakeOldDatabase derives an older schema by editing the current schema's
 * statements.
 */
#include "support/ProgramFixture.h"

#include "Quilmar4.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "core/uSettings.h"
#include "platform/Forms.h"

#include <QComboBox>
#include <QFile>

namespace {
// The settings are the program's globals that every start reads and changes.
[[maybe_unused]] const bool kSettingsReset = (AddGlobalReset(SetDefaultSettings), true);
}  // namespace

void ProgramTest::SetUp()
{
    QmTest::SetUp();
    // CreateNewDatabase writes into DATA, so the folder has to exist first.
    ForceDirectories(Prog() + "DATA");
    CreateNewDatabase(Prog() + "DATA");
}

void ProgramTest::TearDown()
{
    // Stopping here lets the dialogs raised during shutdown be matched against the script before
    // QmTest::TearDown checks that it was used up.
    if (running)
        StopProgram();
    QmTest::TearDown();
}

void ProgramTest::StartProgram(const QStringList& params)
{
    // The first entry stands where the program's own name stands in a command line; the test's
    // parameters follow it.
    SetCommandLine(QStringList{"Quilmar4"} + params);
    // A test or stop before may have left Terminated set, and StopProgram closes the main window
    // only while it is clear.
    Application->Terminated = false;
    RunUnitStartRoutines(Prog());
    CreateMainBlockForms();
    running = true;
    ProcessPendingMessages();
}

void ProgramTest::ShowPage(int page)
{
    FrmMain->pcMain->SetActivePageIndex(page);
    // Setting the index does not run the change handler, so it is called here as a click on the
    // tab would call it.
    FrmMain->pcMainChange();
    ProcessPendingMessages();
}

void ProgramTest::StopProgram()
{
    // If the program already ended itself, the close is skipped, but the shutdown below still
    // runs.
    if (FrmMain && !Application->Terminated)
        FrmMain->Close();
    // Messages posted by the close are delivered before the shutdown tears things down.
    ProcessPendingMessages();
    ShutdownProgram();
    running = false;
}

QVariant ProgramTest::Value(const QString& sql)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(sql);
    q.Open();
    // With no row the result is a null QVariant, which Count turns into 0.
    return q.IsEmpty() ? QVariant() : q.Fields()[0]->AsVariant();
}

std::unique_ptr<TADOConnection> ProgramTest::OpenFile()
{
    auto c = std::make_unique<TADOConnection>();
    c->SetConnectionString("Data Source=" + Prog() +
                           "DATA/Quilmar4.mdb;Jet OLEDB:Database Password=" + kDatabasePassword);
    c->Open();
    return c;
}

void ProgramTest::ExecOnFile(const QStringList& statements)
{
    // The one connection serves every statement and closes when `c` is destroyed at the end of the
    // function.
    const auto c = OpenFile();
    for (const QString& sql : statements)
        c->Execute(sql);
}

void ProgramTest::AddGradingKeyOnFile()
{
    const auto c = OpenFile();
    TADOQuery key(c.get());
    key.SQL.SetText("INSERT INTO Schluessel (KeyInfo) VALUES (:K)");
    // The value is bound as a parameter, so its zero bytes reach the column as data instead of
    // being part of the SQL text.
    key.Parameters.ParamByName("K")->Value = QByteArray("\x04Test").append(QByteArray(35, '\0'));
    key.ExecSQL();
}

void ProgramTest::InstallHelpPage(const QString& page, const QByteArray& content)
{
    ForceDirectories(Prog() + "HELP");
    QFile f(Prog() + "HELP/" + page);
    // On failure ASSERT_TRUE returns from this function, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void MakeOldDatabase(const QString& path, bool withMarker)
{
    CreateDatabaseFile(path, kDatabasePassword);
    TADOConnection c;
    c.SetConnectionString("Data Source=" + path + ";Jet OLEDB:Database Password=" + kDatabasePassword);
    c.Open();
    // Statements that mention PalmSync or iTermineModified are dropped; in the others, the newer
    // columns are cut out of the column lists.
    for (QString sql : MainDatabaseSchema()) {
        if (sql.contains("PalmSync") || sql.contains("iTermineModified"))
            continue;
        // Only this replacement ignores case. The last replacement takes a Modified column at the
        // end of a list: "(A TEXT, Modified DATETIME)" becomes "(A TEXT)".
        sql.replace(", Modified DATETIME, PalmID INTEGER", "", Qt::CaseInsensitive);
        sql.replace(", Listinfo2 MEMO", "");
        sql.replace(", Showing BIT DEFAULT TRUE", "");
        sql.replace(", Modified DATETIME)", ")");
        c.Execute(sql);
    }
    // Adds the one administrator with an empty password.
    c.Execute("INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('Admin', '', 0, TRUE)");
    if (withMarker)
        c.Execute(
            "INSERT INTO Params (PTyp, Sort, Bezeichnung, Flags, Anmerkung, Disabled) "
            "VALUES (100, 100, 'Info', 0, 'Noten: Beziehung gelöscht', TRUE)");
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}
