#pragma once
// Starts the whole program on a program folder of its own in the test's
// temporary folder: a new database in DATA/, the unit start routines, the
// long-lived windows in their order, and the posted start-up messages.

#include "support/QmTest.h"

#include <QStringList>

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
    bool running = false;
};
