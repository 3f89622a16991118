/*
 * Checks that tune_page_engine() sets the heap growth variable when it is missing and leaves a
 * value already there alone. The environment is shared by the whole process, so each test makes
 * its own starting state and TearDown removes the variable.
 */
#include "shell/page_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using ovrel::shell::page_heap_growth;
using ovrel::shell::page_heap_growth_variable;
using ovrel::shell::tune_page_engine;

class PageEngine : public testing::Test {
protected:
    void TearDown() override { unsetenv(page_heap_growth_variable); }
};

TEST_F(PageEngine, SetsTheHeapGrowthForTheWebProcesses)
{
    unsetenv(page_heap_growth_variable);
    tune_page_engine();
    ASSERT_NE(std::getenv(page_heap_growth_variable), nullptr);
    EXPECT_EQ(std::string(std::getenv(page_heap_growth_variable)), page_heap_growth);
}

TEST_F(PageEngine, KeepsASettingAlreadyInTheEnvironment)
{
    setenv(page_heap_growth_variable, "2.5", 1);
    tune_page_engine();
    EXPECT_EQ(std::string(std::getenv(page_heap_growth_variable)), "2.5");
}

}
