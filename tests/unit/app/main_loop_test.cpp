#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "support/editor_harness.h"

namespace {

const char* choose(std::vector<std::string> args) {
    static std::vector<std::string> kept;
    static std::vector<char*> argv;
    kept = std::move(args);
    kept.insert(kept.begin(), "kob");
    argv.clear();
    for (std::string& a : kept) argv.push_back(a.data());
    return chooseFileArgument(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(StartUp, TheLastArgumentThatIsNoOptionNamesTheFile) {
    EXPECT_EQ(choose({}), nullptr);
    EXPECT_STREQ(choose({"-x", "a.txt", "/y", "b.txt"}), "b.txt");
    EXPECT_STREQ(choose({"a.txt", "-x"}), "a.txt");
    EXPECT_EQ(choose({"-x", "/y"}), nullptr);
    EXPECT_STREQ(choose({"/home/me/notes.txt", "/S"}), "/home/me/notes.txt");
    EXPECT_STREQ(choose({"a.txt", "/tmp/b.txt"}), "/tmp/b.txt");
}

TEST(MainLoop, EveryCodeFromFFF0EndsTheLoopWithoutAQuestion) {
    harness::useNoConfiguration();
    harness::startEditor();
    for (uint32_t code = 0xFFF0; code <= 0xFFFF; ++code) {
        if (code == 0xFFFD || code == 0xFFFE) continue;
        mainLoopState.running = 0xFF;
        runLoopCode(static_cast<uint16_t>(code));
        EXPECT_EQ(mainLoopState.running, 0) << std::hex << code;
    }
}

TEST(MainLoop, AnUnboundKeyEndsTheEditorLikeExit) {
    harness::useConfiguration("menuON = 0\n");
    harness::startEditor();
    harness::queueText("ab");
    harness::queueKey(0x1B, 0x01);
    harness::queueText("never read");
    EXPECT_FALSE(harness::runScript());
}
