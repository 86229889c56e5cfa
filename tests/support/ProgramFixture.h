#pragma once
// Starts the whole program on a program folder of its own in the test's
// temporary folder: a new database in DATA/, the unit start routines, the
// long-lived windows in their order, and the posted start-up messages.

#include "support/QmTest.h"

#include <QStringList>
#include <QVariant>
#include <memory>

class QComboBox;
class TADOConnection;

class ProgramTest : public QmTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The program folder, with its trailing delimiter.
    QString Prog() const { return Path("prog/"); }
    // Runs the start routines and creates the main block's windows with the
    // given command-line parameters, then delivers the posted messages.
    void StartProgram(const QStringList& params = {});
    // Closes the main window and runs the shutdown, as the end of the loop does.
    void StopProgram();
    // The first column of the first row of sql on the running program's
    // database (null when there is no row), and the same as an integer.
    QVariant Value(const QString& sql);
    int Count(const QString& sql) { return Value(sql).toInt(); }
    // A connection to the database file, for a test that prepares it while
    // the program is not running.
    std::unique_ptr<TADOConnection> OpenFile();
    // Runs statements on the database file while the program is not running.
    void ExecOnFile(const QStringList& statements);
    // A grading key named "Test" on the database file, for the key editor.
    void AddGradingKeyOnFile();
    // Shows a page of the main window as choosing its tab does.
    static void ShowPage(int page);
    // A page in the help folder beside the program, where the install puts it.
    void InstallHelpPage(const QString& page, const QByteArray& content = "<html></html>");
    bool running = false;
};

// A database file of the predecessor version: no PalmSync table, no
// modification columns, no Listinfo2 and Showing; with or without the marker
// of the grade-table rebuild.
void MakeOldDatabase(const QString& path, bool withMarker);

// The texts of a combo box's items, in order.
QStringList ComboItems(const QComboBox* combo);
