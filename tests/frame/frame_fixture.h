// Shared pieces of the frame tests: a recorder for message boxes and a
// helper that writes an archive and a bank and starts the engine on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata.h"
#include "kelvor.h"
#include "test_support.h"

namespace frame_test {

using kelvor::test::RecordBox;
using kelvor::test::RecordedBoxes;

inline std::string Log() { return KELVOR_CONSOLE_GetLogText(); }

inline std::string Text(const uint8_t *data, uint32_t size)
{
    return std::string(reinterpret_cast<const char *>(data), size);
}

inline kelvor::gamedata::Bytes B(const std::string &text) { return kelvor::gamedata::Bytes(text.begin(), text.end()); }

// A fresh working directory, message boxes recorded instead of shown.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordedBoxes().clear();
        KELVOR_SetMessageBoxHandler(RecordBox);
        KELVOR_GRPMANAGER_SetSecondSearchDir("");
    }
    void TearDown() override
    {
        KELVOR_SetMessageBoxHandler(nullptr);
        KELVOR_GRPMANAGER_SetSecondSearchDir("");
    }

    // Writes game.grp (and a bank with one sound) and starts the engine.
    int32_t Start(const std::vector<kelvor::gamedata::GrpEntry> &entries)
    {
        kelvor::gamedata::WriteFile("game.grp", kelvor::gamedata::WriteGrp(entries));
        kelvor::gamedata::WriteFile("game.rts", kelvor::gamedata::WriteRts({{"S0", {1, 2, 3}}}));
        return KELVOR_Initialize("game.grp", "game.rts");
    }

    // Reads a game file as text; nullopt-like "<none>" when it is not found.
    static std::string Fetch(const char *name)
    {
        uint8_t *data = nullptr;
        uint32_t size = 0;
        if (!KELVOR_GRPMANAGER_GetFileData(name, &data, &size)) return "<none>";
        std::string text = Text(data, size);
        std::free(data);
        return text;
    }

    kelvor::test::ScopedWorkDir dir_;
};

}  // namespace frame_test
