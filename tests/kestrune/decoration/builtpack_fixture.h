// Tests of the pack the build draws: the program folder is the build's, and the
// resource libraries it fills are gone after each test.
#pragma once

#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/decoration/clipartmanager.h"

#include <gtest/gtest.h>

class BuiltPackTest : public ::testing::Test {
protected:
    void SetUp() override { kestrune::SetProgramFolder(QStringLiteral(WENDLOW_PROGRAM_DIR)); }
    void TearDown() override
    {
        BoarderManager::StaticDestroy();
        AlphaMaskManager::StaticDestroy();
        ClipartManager::StaticDestroy();
        kestrune::SetProgramFolder({});
    }
};
