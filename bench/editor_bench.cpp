// The editor's hot parts on the headless backend: reading and loading text
// files, line lookup, key matching, searching, changing, typing and painting
// the edit window. One editor runs for the whole program, as in a real run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/paste.h"
#include "platform/session_table.h"
#include "input/keyboard.h"
#include "search/find_change.h"
#include "edit/document_files.h"
#include "text/line_store.h"
#include "text/undo_history.h"
#include "vocabulary/commands.h"

namespace {

constexpr int xmlLines = 100000;

struct BenchFiles {
    std::string directory;  // host path, trailing "/"
    std::string xml;        // 100 000 lines, "thing" once on each
    std::string xmlUtf8;    // the same in UTF-8 with a character beyond ASCII on each line
    std::string shortLines;  // 100 000 lines of 70 characters
    std::string longLines;   // 20 000 lines of 255 characters
};
BenchFiles files;

void writeText(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// With beyondAscii, in place of the comma one character beyond ASCII on each
// line, in turn é and ß (which code page 437 has), — and € (which it lacks).
std::string xmlText(bool beyondAscii = false) {
    const char* const characters[] = {"\xC3\xA9", "\xE2\x80\x94", "\xC3\x9F", "\xE2\x82\xAC"};
    std::string text;
    text.reserve(7800000);
    char line[128];
    for (int i = 0; i < xmlLines; ++i) {
        std::snprintf(line, sizeof line,
                      "  <item id=\"%06d\" kind=\"thing\">value %06d of the sample list%s padded</item>\n", i, i,
                      beyondAscii ? characters[i % 4] : ",");
        text += line;
    }
    return text;
}

std::string linesOf(int count, int width) {
    std::string line(static_cast<size_t>(width), 'x');
    for (int i = 0; i < width; i += 7) line[static_cast<size_t>(i)] = ' ';
    line += '\n';
    std::string text;
    text.reserve(line.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

// A configuration with the status row and border, and a PC key chart: every
// extended key with each modifier, as the shipped chart binds them.
std::string configText() {
    std::string text = "statusON = 1\nborderON = 1\nmenuON = 0\n";
    text += "curLeft = 0 0x4B\ncurRight = 0 0x4D\ncurUp = 0 0x48\ncurDown = 0 0x50\n";
    text += "fileEnd = 2 0x75\nfileStrt = 2 0x77\nEnter = 0x0D\nBackSpc = 0x08\nDelete = 0 0x53\n";
    char line[64];
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int scan = 0x3B; scan <= 0xA6; ++scan) {
            std::snprintf(line, sizeof line, "dummy = %d 0x%02X\n", modifier, scan);
            text += line;
        }
    }
    return text;
}

// The files go when the program ends; nothing else is written there.
void removeFiles() {
    for (const std::string* path : {&files.xml, &files.xmlUtf8, &files.shortLines, &files.longLines})
        std::remove(path->c_str());
    std::remove((files.directory + "e_config.dat").c_str());
    rmdir(files.directory.c_str());
}

// The DOS path of a host path: drive C: is the host's root.
std::string dosName(const std::string& host) { return "C:" + host; }

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    char pattern[] = "/tmp/kobbenchXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    files.directory = std::string(pattern) + "/";
    std::atexit(removeFiles);
    files.xml = files.directory + "items.xml";
    files.xmlUtf8 = files.directory + "utf8.xml";
    files.shortLines = files.directory + "short.txt";
    files.longLines = files.directory + "long.txt";
    writeText(files.xml, xmlText());
    writeText(files.xmlUtf8, xmlText(true));
    writeText(files.shortLines, linesOf(100000, 70));
    writeText(files.longLines, linesOf(20000, 255));
    writeText(files.directory + "e_config.dat", configText());
    setenv("EPATH", files.directory.c_str(), 1);
    static char program[] = "kob";
    static char* argv[] = {program, nullptr};
    startUp(1, argv);
    beginMainLoop();
}

void openFile(const std::string& host) {
    std::string name = dosName(host);
    openDocument(editWindow, name.data());
}

// Opens the file once and keeps it shown for the benchmarks that need text.
Document* xmlDocument() {
    static Document* document = nullptr;
    setUpOnce();
    if (!document) {
        openFile(files.xml);
        document = editWindow->document;
    }
    if (editWindow->document != document) showDocument(editWindow, document);
    return document;
}

void moveToTop(Document* d) {
    d->currentLine = d->firstLine;
    d->topLine = d->cursorRow = d->cursorColumn = d->leftColumn = 0;
    d->pastEnd = 0;
}

void readAllLines(benchmark::State& state, const std::string& host) {
    setUpOnce();
    std::string name = dosName(host);
    int64_t lines = 0;
    for (auto _ : state) {
        DosFile* file = dosOpenRead(name.c_str());
        while (readTextLine(file, lineBuffer) >= 0) ++lines;
        dosClose(file);
    }
    state.SetItemsProcessed(lines);
}

// A directory of 700 long names, as a crowded temporary directory is, made
// once and left to settle.
constexpr int crowdedEntries = 700;

std::string crowdedDirectory() {
    static std::string directory;
    if (!directory.empty()) return directory;
    setUpOnce();
    directory = files.directory + "crowded";
    if (mkdir(directory.c_str(), 0755) != 0) std::abort();
    char name[64];
    for (int i = 0; i < crowdedEntries; ++i) {
        std::snprintf(name, sizeof name, "/entry-%04d.data", i);
        writeText(directory + name, "");
    }
    std::atexit([] {
        char entry[64];
        for (int i = 0; i < crowdedEntries; ++i) {
            std::snprintf(entry, sizeof entry, "/entry-%04d.data", i);
            std::remove((directory + entry).c_str());
        }
        std::remove((directory + "/.busy").c_str());
        rmdir(directory.c_str());
    });
    usleep(300 * 1000);
    return directory;
}

// A name in capitals, as the editor asks for it, found among the 700; with
// changed 1 another program changes the directory before every resolution.
void BM_ResolveDosPath(benchmark::State& state) {
    std::string directory = crowdedDirectory();
    std::string dosPath = dosName(directory + "/ENTRY-0350.DATA");
    std::string busy = directory + "/.busy";
    char hostPath[dosPathSize];
    for (auto _ : state) {
        if (state.range(0)) {
            writeText(busy, "");
            std::remove(busy.c_str());
        }
        if (!dosHostPath(dosPath.c_str(), hostPath, sizeof hostPath)) std::abort();
    }
}

void BM_ReadTextLine_70(benchmark::State& state) { readAllLines(state, files.shortLines); }
void BM_ReadTextLine_255(benchmark::State& state) { readAllLines(state, files.longLines); }

// Opening a file: reading, the line store, painting the window's rows and
// the position field as the screen would be sent.
void BM_OpenXmlFile(benchmark::State& state) {
    setUpOnce();
    for (auto _ : state) {
        openFile(files.xml);
        state.PauseTiming();
        closeDocument(editWindow);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * xmlLines);
}

// Opening it with the files' own form and UTF-8 (keepFormat and utf8, as the
// shipped configuration has them): the XML in ASCII (0) and in UTF-8 with a
// character beyond ASCII on each line (1).
void BM_OpenXmlFileAsShipped(benchmark::State& state) {
    setUpOnce();
    keepFormat = utf8 = 1;
    sessionTableUse(true);
    const std::string& file = state.range(0) ? files.xmlUtf8 : files.xml;
    for (auto _ : state) {
        openFile(file);
        state.PauseTiming();
        closeDocument(editWindow);
        state.ResumeTiming();
    }
    keepFormat = utf8 = 0;
    sessionTableUse(false);
    state.SetItemsProcessed(state.iterations() * xmlLines);
}

// Closing it: every line given back to the heap.
void BM_CloseXmlFile(benchmark::State& state) {
    setUpOnce();
    for (auto _ : state) {
        state.PauseTiming();
        openFile(files.xml);
        state.ResumeTiming();
        closeDocument(editWindow);
    }
    state.SetItemsProcessed(state.iterations() * xmlLines);
}

// A walk from the current line by the given distance.
void BM_LineAt(benchmark::State& state) {
    Document* d = xmlDocument();
    moveToTop(d);
    auto distance = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(lineAt(d, distance));
}

// One key press as the terminal delivers it: an extended key (modifier and
// scan code, through a tree) and a character (the first-byte table).
void BM_MatchKeyByte(benchmark::State& state) {
    setUpOnce();
    const uint8_t bytes[] = {0, 0x4B, 'a', 2, 0x75, 1, 0x50, 'Z', 4, 0x9D};
    uint32_t matched = 0;
    for (auto _ : state) {
        for (uint8_t byte : bytes) matched += matchKeyByte(byte) ? matchedCommand : 0;
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizeof bytes));
}

// The configuration read as a start reads it: the lines, the binding list
// and the key tree built from it.
void BM_LoadConfiguration(benchmark::State& state) {
    setUpOnce();
    for (auto _ : state) loadConfiguration();
}

// count binding lines after the key chart, as a user appends them: each a
// sequence of its own of three or four bytes behind a modifier byte or the
// Escape byte, and every tenth one binding again the sequence of a line
// before it.
std::string manyBindings(int count) {
    const char* const commands[] = {"Find", "curLeft", "Copy", "Paste", "NextFile", "goto"};
    std::string text;
    char line[96];
    for (int i = 0; i < count; ++i) {
        int n = i % 10 == 9 ? i - 5 : i;
        int first = n % 9 == 8 ? 27 : n % 9;
        int length = std::snprintf(line, sizeof line, "%s = %d %d %d", commands[i % 6], first, (n / 9) & 255,
                                   (n / 2304) & 255);
        if (n % 2) std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " %d\n", (n * 7) & 255);
        else std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "\n");
        text += line;
    }
    return text;
}

// Loading grows with the number of binding lines, not with its square.
void BM_LoadManyBindings(benchmark::State& state) {
    setUpOnce();
    std::string directory = files.directory + "bindings/";
    mkdir(directory.c_str(), 0755);
    writeText(directory + "e_config.dat", configText() + manyBindings(static_cast<int>(state.range(0))));
    setenv("EPATH", directory.c_str(), 1);
    for (auto _ : state) loadConfiguration();
    state.SetComplexityN(state.range(0));
    setenv("EPATH", files.directory.c_str(), 1);
    loadConfiguration();
    std::remove((directory + "e_config.dat").c_str());
    rmdir(directory.c_str());
}

void BM_SearchText(benchmark::State& state) {
    setUpOnce();
    matchCase = static_cast<uint8_t>(state.range(0) ? 0xFF : 0);
    const char line[] = "  <item id=\"012345\" kind=\"other\">value 012345 of the sample list, padded</item>";
    for (auto _ : state) benchmark::DoNotOptimize(searchText(line, "Thing"));
    matchCase = 0;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof line));
}

// Change All over the whole file as the command runs it, its undo step
// recorded, to and fro so that each pass finds every word again. The "Change
// complete" box is answered with Enter.
void changeAllOnce(Document* d, bool forth) {
    moveToTop(d);
    std::strcpy(changeFindText, forth ? "thing" : "thang");
    std::strcpy(changeToText, forth ? "thang" : "thing");
    headlessPushKey(0x0D, 0x1C, 0);
    dispatchCommand(cmdChangeAll, editWindow);
}

void BM_ChangeAll(benchmark::State& state) {
    Document* d = xmlDocument();
    bool forth = true;
    for (auto _ : state) {
        changeAllOnce(d, forth);
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * xmlLines);
}

// The bytes of the file's lines in the heap: each text block and node, with
// the heap's word before each.
double lineRecordBytes(const Document* d) {
    double bytes = 0;
    for (const LineNode* line = d->firstLine; line; line = line->next)
        bytes += static_cast<double>(line->capacity) + sizeof(LineNode) + 8;
    return bytes;
}

// The Change All taken back: every line of the file as it was. Counters: the
// bytes the history of the Change All holds, and those of the lines it
// changed (their texts and records).
void BM_UndoChangeAll(benchmark::State& state) {
    Document* d = xmlDocument();
    double history = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (std::strstr(d->firstLine->text, "thang")) changeAllOnce(d, false);  // as BM_ChangeAll left it
        undoForget(d);  // the history of this Change All alone
        changeAllOnce(d, true);
        history = static_cast<double>(undoHistoryBytes(d));
        state.ResumeTiming();
        dispatchCommand(cmdUndo, editWindow);
    }
    if (std::strstr(d->firstLine->text, "thang")) state.SkipWithError("the undo left the change");
    state.counters["historyBytes"] = history;
    state.counters["changedLineBytes"] = lineRecordBytes(d);
    state.SetItemsProcessed(state.iterations() * xmlLines);
}

// A character typed in the middle of a line and taken back with BackSpc.
void BM_TypeCharacter(benchmark::State& state) {
    Document* d = xmlDocument();
    moveToTop(d);
    d->cursorColumn = 30;
    for (auto _ : state) {
        dispatchCommand('q', editWindow);
        dispatchCommand(cmdBackSpc, editWindow);
    }
}

// 1 MB pasted into the terminal with bracketed paste, from the bytes the
// terminal sends to the text in a new document: the parser, the key
// decoder, readCommand and the insertion. Lines of 64 bytes, indented with
// TABs and blanks (arg 0), or the whole megabyte on one line (arg 1).
std::string pastedMegabyte(bool oneLine) {
    std::string text = "\x1b[200~";
    const char* const lines[] = {"\tif (value > limit) {\r", "\t    value = limit;   // as it was clamped\r",
                                 "\t}\r", "  return value + offset * scale - the_other_value;\r"};
    for (int i = 0; text.size() < (1u << 20); ++i) {
        std::string line = lines[i % 4];
        if (oneLine) line.back() = ' ';
        text += line;
    }
    return text + "\x1b[201~";
}

void BM_PasteMegabyte(benchmark::State& state) {
    setUpOnce();
    pasteSetLiteral(true);
    std::string bytes = pastedMegabyte(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        newDocument(editWindow);
        state.ResumeTiming();
        headlessPushBytes(bytes.data(), bytes.size());
        CommandCode code = 0;
        while ((code = readCommand()) != cmdPasteText) {
        }
        dispatchCommand(code, editWindow);
        state.PauseTiming();
        closeDocument(editWindow);
        state.ResumeTiming();
    }
    pasteSetLiteral(false);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_RedrawWindow(benchmark::State& state) {
    Document* d = xmlDocument();
    moveToTop(d);
    for (auto _ : state) redrawWindow(editWindow);
}

}  // namespace

BENCHMARK(BM_ResolveDosPath)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTextLine_70)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextLine_255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenXmlFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenXmlFileAsShipped)->ArgName("utf8")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseXmlFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineAt)->Arg(1)->Arg(1000)->Arg(xmlLines - 1);
BENCHMARK(BM_MatchKeyByte);
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadManyBindings)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SearchText)->ArgName("matchCase")->Arg(0)->Arg(1);
BENCHMARK(BM_ChangeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoChangeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeCharacter);
BENCHMARK(BM_RedrawWindow);
BENCHMARK(BM_PasteMegabyte)->ArgName("oneLine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);


