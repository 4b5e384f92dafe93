// Started in a directory that has since been removed, the editor refuses the
// names relative to it: it never takes the root directory in its place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

void click(PtyTerminal& t, int column, int row) {
    std::string cell = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    t.send("\x1b[<0;" + cell + "M");
    t.waitForQuiet(60);
    t.send("\x1b[<0;" + cell + "m");
    t.waitForQuiet(60);
}

bool exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

TEST(EditorStartDirectory, NamesInARemovedStartDirectoryAreRefusedNotTakenFromTheRoot) {
    // A name of this run's own, in case a fault writes it into the root.
    std::string name = "k" + std::to_string(getpid() % 1000000) + ".txt";
    std::string inRoot = "/" + name;
    ASSERT_FALSE(exists(inRoot)) << inRoot;
    for (bool rootHasIt : {false, true}) {
        SCOPED_TRACE(rootHasIt ? "the root has a file of that name" : "the root has none");
        if (rootHasIt) e2e::writeFile(inRoot, "the root's own\n");
        std::string dir = e2e::makeTempDir();
        e2e::writeFile(dir + "e_config.dat", e2e::screenSettings);
        std::string script = "cd '" + dir + "' && mkdir gone && cd gone && rmdir ../gone && exec \"$0\" " + name;
        PtyTerminal t;
        ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY}, {"EPATH=" + dir, "HOME=" + dir}));
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(t.waitForText("Not read: " + upper)) << t.screenText();
        EXPECT_FALSE(t.shows("the root's own")) << t.screenText();
        t.send("abc");
        ASSERT_TRUE(t.waitForText("abc")) << t.screenText();
        click(t, 2, 0);  // " File "
        ASSERT_TRUE(t.waitForText("Save As...")) << t.screenText();
        click(t, 5, 10);  // "Save"
        EXPECT_TRUE(t.waitForText("Not saved: " + upper)) << t.screenText();
        EXPECT_EQ(e2e::readFile(inRoot), rootHasIt ? "the root's own\n" : "");
        EXPECT_EQ(exists(inRoot), rootHasIt);
        t.takeOutput();
        t.signal(SIGTERM);
        EXPECT_TRUE(t.waitForExit(nullptr));
        // The text is kept all the same, in the home directory; the message
        // names the file as it would have been made, not by a DOS path.
        EXPECT_EQ(e2e::readFile(dir + name + ".kob-recovered"), "abc\r\n");
        std::string output = t.takeOutput();
        EXPECT_NE(output.find("KOB-Editor: " + name + " (its directory was removed) was not saved; its text is in " +
                              dir + name + ".kob-recovered"),
                  std::string::npos)
            << output;
        unlink(inRoot.c_str());
    }
}
