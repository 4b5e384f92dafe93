// Editing in the real kob on a terminal: the keys as the terminal sends them,
// the screen read back, the bytes on disk.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

// The keys of the shipped configuration, as an xterm sends them.
const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C";
const std::string home = "\x1b[H", end = "\x1b[F", insert = "\x1b[2~", del = "\x1b[3~";
const std::string backspace = "\x7f", enter = "\r";
const std::string saveExit = "\x1b[24;5~";  // Ctrl+F12
const std::string confExit = "\x1bx";       // Alt+X: asks only about changed files

// kob started in dir on the shipped configuration: menu bar, border, status row.
bool startShipped(PtyTerminal& t, const std::string& dir, const std::string& file) {
    std::string script = "cd '" + dir + "' && exec \"$0\" \"$@\"";
    return t.start({"/bin/sh", "-c", script, KOB_BINARY, file}, {"EPATH=" KOB_SOURCE_DIR "/config/"});
}

std::string times(int n, const std::string& key) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// A row of the text area between the side borders, without its trailing blanks.
std::string textRow(const PtyTerminal& t, int row) {
    std::string text;
    for (int x = 1; x < 79; ++x) text += t.cell(x, row).text.empty() ? " " : t.cell(x, row).text;
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool rowStartsWith(const PtyTerminal& t, int row, const std::string& prefix) {
    return t.rowText(row).rfind(prefix, 0) == 0;
}

std::string positionField(const PtyTerminal& t) {
    std::string row = t.rowText(24);
    return row.size() >= 79 ? row.substr(70, 9) : std::string();
}

}  // namespace

TEST(EditingTerminal, OpenEditAndSaveAFileNamedOnTheCommandLine) {
    std::string dir = e2e::makeTempDir();
    std::string original = "first\n    indented\nthird\n";
    for (int i = 3; i < 14; ++i) original += "row " + std::to_string(i / 10) + std::to_string(i % 10) + "\r\n";
    e2e::writeFile(dir + "notes.txt", original);
    PtyTerminal t;
    ASSERT_TRUE(startShipped(t, dir, "notes.txt"));
    ASSERT_TRUE(t.waitFor([&] { return positionField(t) == "00001:001" && t.shows("[notes.txt]"); }))
        << t.screenText();
    EXPECT_EQ(textRow(t, 2), "first");

    t.send(end + "!" + down + enter);
    ASSERT_TRUE(t.waitFor([&] { return positionField(t) == "00003:005"; })) << t.screenText();
    EXPECT_EQ(textRow(t, 3), "    in");
    EXPECT_EQ(textRow(t, 4), "    dented");

    // A few keys at a time: a long burst of extended keys fills the editor's
    // key queue, which then drops scan codes (31 arrows are the most that get through).
    auto sendAndWaitFor = [&t](const std::string& keys, const std::string& field) {
        t.send(keys);
        ASSERT_TRUE(t.waitFor([&] { return positionField(t) == field; })) << field << "\n" << t.screenText();
    };
    sendAndWaitFor(backspace + backspace + del + insert + "D", "00002:008");
    sendAndWaitFor(up + times(7, down), "00008:008");
    sendAndWaitFor(times(4, down) + home, "00012:001");
    for (const char* field : {"00012:009", "00012:017", "00012:025", "00012:033"}) sendAndWaitFor(times(8, right), field);
    sendAndWaitFor(times(7, right), "00012:040");
    EXPECT_EQ(textRow(t, 3), "    inDnted");
    EXPECT_EQ(t.cursorColumn(), 40);
    EXPECT_EQ(t.cursorRow(), 13);

    t.send("X" + times(3, down) + home + "end");
    ASSERT_TRUE(t.waitFor([&] { return textRow(t, 16) == "end"; })) << t.screenText();
    t.send(saveExit);
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The shipped configuration keeps the file's form: the first lines keep
    // their LF, the new one gets the CR LF most lines have.
    std::string expected = "first!\n    inDnted\nthird\n";
    for (int i = 3; i < 14; ++i) {
        expected += "row " + std::to_string(i / 10) + std::to_string(i % 10);
        if (i == 11) expected += std::string(33, ' ') + "X";
        expected += "\r\n";
    }
    expected += "end\r\n";
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), expected);
}

// The screen follows the loading of a large file: its first lines appear
// while it is still being read, and the line count moves on the status row.
TEST(EditingTerminal, ALargeFileShowsItsFirstScreenfulAndItsLineCountWhileItLoads) {
    std::string dir = e2e::makeTempDir();
    constexpr int lineCount = 1000000;
    {
        FILE* file = std::fopen((dir + "big.txt").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::string padding(86, '.');
        for (int i = 1; i <= lineCount; ++i) std::fprintf(file, "line %07d %s\n", i, padding.c_str());
        std::fclose(file);
    }
    PtyTerminal t;
    ASSERT_TRUE(startShipped(t, dir, "big.txt"));

    std::set<int> countsWhileLoading;
    bool firstScreenWhileLoading = false;
    bool loaded = t.waitFor(
        [&] {
            if (t.shows("[big.txt]")) return true;
            int count = 0;
            if (std::sscanf(positionField(t).c_str(), "%d:", &count) != 1 || count <= 22) return false;
            countsWhileLoading.insert(count);
            firstScreenWhileLoading = firstScreenWhileLoading ||
                                      (rowStartsWith(t, 2, "║line 0000001 .") &&
                                       rowStartsWith(t, 23, "║line 0000022 ."));
            return false;
        },
        120000);
    ASSERT_TRUE(loaded) << t.screenText();
    remove((dir + "big.txt").c_str());
    EXPECT_TRUE(firstScreenWhileLoading) << "the first screenful was shown before the load ended";
    EXPECT_GE(countsWhileLoading.size(), 2u) << "the count on the status row moved";
    for (int count : countsWhileLoading) EXPECT_LE(count, lineCount);
    EXPECT_EQ(positionField(t), "00001:001");
    EXPECT_TRUE(rowStartsWith(t, 2, "║line 0000001 .")) << t.rowText(2);

    t.send(confExit);
    int status = -1;
    EXPECT_TRUE(t.waitForExit(&status));
}

// Esc to leave the command line and Ctrl+End straight after it, typed
// quickly or bunched together by ssh or tmux, reach the editor as Ctrl+Alt+End.
// No shipped key ends the editor without asking: the text is still there
// and is saved.
TEST(EditingTerminal, EscapeJustBeforeCtrlEndLeavesTheEditorRunning) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "notes.txt", "first\nsecond\n");
    PtyTerminal t;
    ASSERT_TRUE(startShipped(t, dir, "notes.txt"));
    ASSERT_TRUE(t.waitFor([&] { return positionField(t) == "00001:001"; })) << t.screenText();
    t.send("typed ");
    ASSERT_TRUE(t.waitFor([&] { return positionField(t) == "00001:007"; })) << t.screenText();
    t.send("\x1b\x1b[1;5F");
    int status = -1;
    EXPECT_FALSE(t.waitForExit(&status, 1000)) << "the editor ended";
    EXPECT_EQ(textRow(t, 2), "typed first");
    t.send(saveExit);
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "typed first\nsecond\n");  // the file's LF kept
}
