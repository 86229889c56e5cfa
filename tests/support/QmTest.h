#pragma once
// The base of tests that drive the program: a fresh temporary folder, the
// scripted dialogs and the recording shell installed, and at the end a
// check that the script was used up.

#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Points the user's configuration, runtime and data folders into home, so a
// test never reads or writes a real user's settings or talks to a running
// program, and draws offscreen unless told otherwise. Before the application
// object exists.
void UseTemporaryUserFolders(const QString& home);

// What a test may leave changed in the process's globals is put back after
// every test, so a whole test program runs in one process as each of its
// tests runs alone. The program's support adds its own globals here.
void AddGlobalReset(std::function<void()> reset);
void ResetGlobalState();

class QmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A path inside the test's temporary folder.
    QString Path(const QString& name) const { return dir_.path() + u'/' + name; }
    QString Dir() const { return dir_.path() + u'/'; }

    ScriptedDialogs* dialogs = nullptr;
    RecordingShell* shell = nullptr;

private:
    QTemporaryDir dir_;
};
