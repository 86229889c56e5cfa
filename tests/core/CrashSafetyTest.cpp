// Each operation on the database files broken off by a crash or a failing
// disk at a sample of its file events: the next start finds every file with
// its old or its new content, whole. The full sweep over every event is the
// tool Quilmar4-crashsweep.

#include "support/CrashSweep.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

class CrashSweepTest : public ::testing::TestWithParam<int> {};

TEST_P(CrashSweepTest, TheNextStartFindsTheOldOrTheNewContentWhole)
{
    const CrashScenario scenario = CrashScenarios().at(static_cast<size_t>(GetParam()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CrashSweepResult r = RunCrashSweep(scenario, dir.path(), 6);
    std::cout << scenario.name.toStdString() << ": " << r.events << " Ereignisse, " << r.points << " davon geprüft, "
              << r.runs << " Läufe\n";
    EXPECT_GT(r.events, 5);
    EXPECT_EQ(r.runs, 2 * r.points);
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
}

std::string scenarioKey(const ::testing::TestParamInfo<int>& info)
{
    return CrashScenarios().at(static_cast<size_t>(info.param)).key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashSweepTest, ::testing::Range(0, static_cast<int>(CrashScenarios().size())),
                         scenarioKey);

}  // namespace
