/*
 * Drives the editor with weighted random events and checks its data structures between them. The
 * configuration and the event generator must be given the same options: both number the commands
 * by their place among the bindable ones, and that number is the only link between a pushed key
 * and the command it runs. The soundness check only reads the editor's structures and returns the
 * first failure it finds as text, empty when there is none.
 */
#include "support/random_session.h"

#include <cstring>
#include <set>
#include <vector>

#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap_diagnostics.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "support/bindable_commands.h"
#include "text/document.h"
#include "text/file_format.h"
#include "text/line_index.h"
#include "text/undo_history.h"
#include "vocabulary/commands.h"

namespace randomsession {

namespace {

// Every command gets the extended key (0, firstScan + its index among the
// bindable ones); the session never ends itself and never starts a shell.
constexpr uint8_t firstScan = 0x80;

bool drivenCommand(const Command* command, const Options& options) {
    if (isExitCode(command->code) || std::strcmp(command->name, "shell") == 0) return false;
    for (int i = 0; i < options.leftOutCount; ++i)
        if (std::strcmp(command->name, options.leftOut[i]) == 0) return false;
    return true;
}

// Draws again until a command of the session comes up, so the options must leave at least one. The
// scan code is a byte, which gives room for 128 bindable commands: index 5 is pushed as scan 133.
void pushCommandKey(std::mt19937& random, const Options& options) {
    const std::vector<const Command*>& commands = bindableCommands();
    int i;
    do i = below(random, static_cast<int>(commands.size()));
    while (!drivenCommand(commands[static_cast<size_t>(i)], options));
    headlessPushKey(0, static_cast<uint8_t>(firstScan + i), 0);
}

// Both end rows are included: rows 0 to 24 draw from 25 numbers.
int mouseRow(std::mt19937& random, const Options& options) {
    return options.firstMouseRow + below(random, options.lastMouseRow - options.firstMouseRow + 1);
}

// One time in three a second press report at another cell comes between press and release. The
// release is always reported at the first cell.
void pushMouse(std::mt19937& random, const Options& options) {
    int column = below(random, 80), row = mouseRow(random, options);
    headlessPushMouse(mouseLeft, column, row);
    if (below(random, 3) == 0) headlessPushMouse(mouseLeft, below(random, 80), mouseRow(random, options));  // a drag
    headlessPushMouse(0, column, row);
}

// Walks the list once, checking each line before following its link, and leaves the number of
// lines in index for the checks below.
std::string documentFailure(const Document* document, const char* which) {
    std::string name = which;
    const LineNode* line = document->firstLine;
    if (!line || line->prev) return name + ": no first line";
    int32_t index = 0, currentIndex = -1;
    for (; line; line = line->next, ++index) {
        if (line == document->currentLine) currentIndex = index;
        // The length must stay below the capacity to leave room for the closing zero: a block of 8
        // holds at most 7 characters. This comes before the terminator is read, so that the read
        // stays inside the block.
        if (line->capacity % 8 != 0 || line->length < 0 || line->length >= line->capacity)
            return name + ": line " + std::to_string(index) + " does not fit its block";
        if (line->text[line->length] != 0) return name + ": line " + std::to_string(index) + " not terminated";
        if (line->next && line->next->prev != line) return name + ": broken link at " + std::to_string(index);
    }
    if (currentIndex < 0) return name + ": current line not in the document";
    // The line index, where it knows the list, has every line where it stands.
    LineNode* indexedLast = nullptr;
    int32_t indexedCount = 0;
    if (indexedListEnd(document->firstLine, &indexedLast, &indexedCount)) {
        // The walk above has passed the last line, so index is now the line count.
        if (indexedCount != index) return name + ": the line index counts " + std::to_string(indexedCount) + " lines";
        int32_t k = 0;
        for (const LineNode* at = document->firstLine; at; at = at->next, ++k) {
            if (indexedLine(document->firstLine, k) != at) return name + ": the line index misplaces line " + std::to_string(k);
            if (!at->next && indexedLast != at) return name + ": the line index has another last line";
        }
    }
    int32_t expected = document->topLine + document->cursorRow - (document->pastEnd ? 1 : 0);
    if (currentIndex != expected)
        return name + ": current line " + std::to_string(currentIndex) + " but topLine + cursorRow gives " +
               std::to_string(expected);
    if (document->topLine < 0 || document->cursorRow < 0 || document->cursorRow >= editWindow->height ||
        document->cursorColumn < 0 || document->leftColumn < 0)
        return name + ": position fields out of range";
    return "";
}

// Every way a line goes takes its block with it.
std::string keptLinesFailure() {
    // Gathers the address of every line that still exists: in the open documents, the paste buffer
    // and the undo histories.
    std::set<const LineNode*> lines;
    auto add = [&](const Document* document) {
        for (const LineNode* line = document ? document->firstLine : nullptr; line; line = line->next) lines.insert(line);
    };
    for (int32_t i = 0; i < documentTable.documentCount; ++i) add(documentTable.documents[i]);
    add(pasteBuffer);
    // The visitor takes a plain function and a context pointer, so the lambda captures nothing and
    // gets the set through the pointer.
    undoVisitHeldLines([](const LineNode* line, void* set) { static_cast<std::set<const LineNode*>*>(set)->insert(line); },
                       &lines);
    uint32_t found = 0;
    for (uint32_t slot = 0; slot < keptLines.slotCount; ++slot) {
        const KeptLine* kept = keptLines.slots[slot];
        if (!kept) continue;
        ++found;
        // Membership is tested by address alone, before the lookup below is given the line, which
        // might otherwise be gone.
        if (!lines.count(kept->line)) return "a kept line's block outlived its line";
        if (keptLineOf(kept->line) != kept) return "a kept line's block is not found by its line";
    }
    return found == keptLines.count ? "" : "the kept lines' count is off";
}

}  // namespace

std::string soundnessFailure() {
    for (int32_t i = 0; i < documentTable.documentCount; ++i)
        if (std::string failure = documentFailure(documentTable.documents[i], "document"); !failure.empty()) return failure;
    if (editWindow->document)
        if (std::string failure = documentFailure(editWindow->document, "shown document"); !failure.empty()) return failure;
    if (std::string failure = keptLinesFailure(); !failure.empty()) return failure;
    // The heap walk reports by printing, so output that grows during the call is the failure; what
    // was printed earlier is not counted.
    size_t reported = headlessStdout().size();
    checkHeap(heapList(), nullptr);
    if (headlessStdout().size() != reported) return "heap walk: " + headlessStdout().substr(reported);
    return "";
}

// n must be above zero. The standard fixes the numbers mt19937 gives for a seed but not those of
// its distributions, so the plain remainder keeps a seed's draws the same with every library.
int below(std::mt19937& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

std::string configuration(const Options& options) {
    std::string text = "menuON = 1\nstatusON = 1\nborderON = 1\ntabpos = 5.9.17.33\ndrives = D\n"
                       "Enter = 13\nBackSpc = 8\nTabFwd = 9\nescape = 27\n";
    const std::vector<const Command*>& commands = bindableCommands();
    // Commands left out still use up their index; numbering only the driven ones would shift the
    // keys away from those pushCommandKey sends.
    for (size_t i = 0; i < commands.size(); ++i) {
        if (!drivenCommand(commands[i], options)) continue;
        text += std::string(commands[i]->name) + " = 0 " + std::to_string(firstScan + i) + "\n";
    }
    return text;
}

// Escape and Enter come often enough to close the dialogs the keys open.
void pushInput(std::mt19937& random, const Options& options) {
    // Of 100 rolls, 8 give Escape, 4 Enter, 33 a character from 32 to 126, 5 one from 128 to 255,
    // 35 a command, 5 Backspace or Tab, and 10 the mouse.
    int roll = below(random, 100);
    if (roll < 8) headlessPushKey(27, 0, 0);
    else if (roll < 12) headlessPushKey(13, 0, 0);
    else if (roll < 45) headlessPushKey(static_cast<uint8_t>(32 + below(random, 95)), 0, 0);
    else if (roll < 50) headlessPushKey(static_cast<uint8_t>(128 + below(random, 128)), 0, 0);
    else if (roll < 85) pushCommandKey(random, options);
    else if (roll < 90) headlessPushKey("\b\t"[below(random, 2)], 0, 0);
    else pushMouse(random, options);
}

}  // namespace randomsession
