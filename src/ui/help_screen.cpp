/*
 * Builds the help text as a list of lines and shows it in a copy of the edit window until escape.
 * showHelp saves the screen, wraps the text in a temporary document, paints it and leaves control
 * to browse; afterwards it frees the document and puts the screen back. While browse runs,
 * helpScreen points at showHelp's local variables, which lets layOutHelpAgain fit the view to a
 * new screen size in the middle of the loop. Those pointers hold only until showHelp clears them.
 */
#include "ui/help_screen.h"

#include <cstring>

#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "text/document.h"
#include "vocabulary/commands.h"

namespace {

// A fixed line: its text, padded with blanks to width (0: as it stands).
struct HelpLine {
    const char* text;
    int width;
};

constexpr int paddedWidth = 73;
constexpr int contactLongWidth = 59;
constexpr int contactShortWidth = 22;
constexpr HelpLine emptyLine = {"", 0};
constexpr HelpLine blankLine = {"", paddedWidth};
constexpr int fixedLineCount = 22;

// Both fixed tables must fill all fixedLineCount entries. A shorter one would still compile, but
// its remaining entries would have a null text, which appendLine passes to strlen.
const HelpLine introduction[fixedLineCount] = {
    emptyLine,
    {"KOB-Editor V1.01", 0},
    {"\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD", 0},
    emptyLine,
    {"  KOB-Editor is a full-screen text editor with menus, dialogs and mouse", paddedWidth},
    {"  support. It keeps any number of files open at once, marks lines or", paddedWidth},
    {"  boxes of columns, and records keyboard macros.", paddedWidth},
    emptyLine,
    {"  1. Files larger than 300K can be edited.", paddedWidth},
    {"  2. Better file switching.", paddedWidth},
    {"  3. Edit paste buffer.", paddedWidth},
    {"  4. Improved cut and paste.", paddedWidth},
    emptyLine,
    {"  KOB-Editor may be used, copied and passed on under the MIT licence:", paddedWidth},
    {"  the file LICENSE, installed in share/doc/kob/, gives its terms.", paddedWidth},
    blankLine,
    {"  Below is a breif summary of the commands and there associated key", paddedWidth},
    {"  assignements. The key assignments can be changed by editing the", paddedWidth},
    {"  configuration file E_CONFIG.DAT located in directory pointed to by the", paddedWidth},
    {"  EPATH environment. For further details see the documentation supplied.", paddedWidth},
    blankLine,
    emptyLine,
};

const HelpLine closing[fixedLineCount] = {
    emptyLine,
    {"  KOB-Editor comes without any warranty. It writes a file only when you", paddedWidth},
    {"  save it, and a failed save leaves the file on disk as it was; still,", paddedWidth},
    {"  keep copies of the files that matter to you.", paddedWidth},
    blankLine,
    {"  The source code of KOB-Editor comes with it, together with its tests", paddedWidth},
    {"  and the scripts that build it; the README tells how to build it.", paddedWidth},
    blankLine,
    emptyLine,
    emptyLine,
    emptyLine,
    {"  Questions, bug reports and suggestions are welcome: the", contactLongWidth},
    {"  file README.md at the top of the KOB-Editor project says", contactLongWidth},
    {"  where to send them and how to build and run the editor.", contactLongWidth},
    {"  KOB-Editor project", contactShortWidth},
    {"  README.md", contactShortWidth},
    emptyLine,
    emptyLine,
    emptyLine,
    emptyLine,
    emptyLine,
    emptyLine,
};

// Builds the list line by line; a line the heap cannot supply ends it.
struct HelpTextBuilder {
    LineNode* first;
    LineNode* last;
};

// Width is a minimum: "  README.md" has 11 characters and gets 11 blanks at width 22, while a
// longer text is kept whole. The block from createLine must have room for padded characters and
// the closing zero. On failure the builder is left as it was, so the lines so far remain usable.
bool appendLine(HelpTextBuilder* builder, const char* text, int width) {
    int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t padded = length < width ? width : length;
    LineNode* line = createLine(builder->last, padded);
    if (!line) return false;
    std::memcpy(line->text, text, static_cast<size_t>(length));
    std::memset(line->text + length, ' ', static_cast<size_t>(padded - length));
    line->text[padded] = '\0';
    line->length = padded;
    if (!builder->first) builder->first = line;
    builder->last = line;
    return true;
}

bool appendFixedLines(HelpTextBuilder* builder, const HelpLine* lines) {
    for (int i = 0; i < fixedLineCount; ++i)
        if (!appendLine(builder, lines[i].text, lines[i].width)) return false;
    return true;
}

// The comment of a configuration line that begins with a command name other
// than dummy: the text after its first "!", or null.
const char* bindingComment(char* line) {
    // For "Name = key ! text" the name length is 4 and the result is " text", with the blank after
    // the "!" kept.
    size_t nameLength = std::strcspn(line, " =");
    if (nameLength == 0) return nullptr;  // a blank or "=" first: no name at the start
    char saved = line[nameLength];
    line[nameLength] = '\0';
    bool isBinding = isCommandName(line);
    // The character must be back before the search below: with the zero still in place strchr
    // would stop at once and find no comment.
    line[nameLength] = saved;
    if (!isBinding) return nullptr;
    const char* bang = std::strchr(line + nameLength, '!');
    return bang ? bang + 1 : nullptr;
}

// Without a configuration file this still succeeds, so the closing block follows the introduction
// directly. False means only that the heap ran out.
bool appendBindingComments(HelpTextBuilder* builder) {
    DosFile* file = openConfigFile();
    if (!file) return true;
    bool complete = true;
    while (complete && readTextLine(file, lineBuffer) >= 0) {
        // The comment points into lineBuffer and is overwritten by the next read, so it has to be
        // copied into a line of its own first.
        const char* comment = bindingComment(lineBuffer);
        if (comment) complete = appendLine(builder, comment, 0);
    }
    dosClose(file);
    return complete;
}

int32_t countLines(const LineNode* line) {
    int32_t count = 0;
    for (; line; line = line->next) ++count;
    return count;
}

// The path is a heap copy, not the literal, because freeHelpDocument gives it back with memFree.
// The two functions belong together: whatever is allocated here has to be released there.
Document* newHelpDocument() {
    auto* document = static_cast<Document*>(memAlloc(sizeof(Document)));
    *document = Document{};
    document->path = static_cast<char*>(memAlloc(sizeof "Help"));
    std::memcpy(document->path, "Help", sizeof "Help");
    document->firstLine = document->currentLine = buildHelpText();
    return document;
}

void freeHelpDocument(Document* document) {
    memFree(document->path);
    freeLines(document->firstLine);
    memFree(document);
}

// While it is shown: its view, the window it shows over, the screen it
// gives back at its end, its text's line count.
struct HelpScreen {
    EditWindow* view;
    const EditWindow* window;
    // Points at showHelp's own pointer, so that a screen saved anew by layOutHelpAgain is the one
    // showHelp restores at the end.
    uint8_t** savedScreen;
    int32_t lineCount;
};
// A null view means that the help is not shown.
HelpScreen helpScreen;

// The marking belongs to the edited document, not to the help text.
void paintHelp(EditWindow* view) {
    uint8_t marking = selectionActive;
    selectionActive = 0;
    redrawWindow(view);
    selectionActive = marking;
}

// The current line and the top line number describe the same place and must change together. The
// caller clamps top first.
void scrollTo(EditWindow* view, int32_t top) {
    Document* help = view->document;
    help->currentLine = lineAt(help, top);
    help->topLine = top;
    paintHelp(view);
}

// The lower bound is applied last on purpose: 30 lines in a window of 40 rows give a lastTop of
// -10, and the text must then stay at 0.
int32_t clampTop(int32_t top, int32_t lastTop) {
    if (top > lastTop) top = lastTop;
    return top < 0 ? 0 : top;
}

// Runs until escape, scrolling by the four motion codes; ignores the rest.
// The mouse is read and its reports dropped, as while the paste buffer is
// edited, so that clicks made here are not taken up once the help closes;
// with mouseWheel the wheel scrolls the text.
void browse(EditWindow* view, int32_t lineCount) {
    for (;;) {
        CommandCode code = readCommand();
        int32_t lastTop = lineCount - view->height;  // the window may have changed its size meanwhile
        if (code == 0) updateMouse();
        // Read after readCommand for the same reason as the height: layOutHelpAgain may have moved
        // the top in between.
        int32_t top = view->document->topLine;
        if (code == 0 && mouseWheel && mouseState.wheel) {
            // The wheel movement is multiplied by the setting: from top 10, a wheel value of 1 and
            // a mouseWheel of 3 lead to 13, unless the text ends sooner.
            scrollTo(view, clampTop(top + mouseState.wheel * mouseWheel, lastTop));
            continue;
        }
        switch (code) {
        case cmdEscape: return;
        case cmdCurUp: top -= 1; break;
        case cmdCurDown: top += 1; break;
        case cmdPageUp: top -= view->height; break;
        case cmdPageDown: top += view->height; break;
        // Goes back to the loop without repainting; a zero code without wheel movement ends up
        // here too.
        default: continue;
        }
        scrollTo(view, clampTop(top, lastTop));
    }
}

}  // namespace

// When a line cannot be created, the later parts are skipped and the list built so far is
// returned.
LineNode* buildHelpText() {
    HelpTextBuilder builder = {nullptr, nullptr};
    if (appendFixedLines(&builder, introduction) && appendBindingComments(&builder))
        appendFixedLines(&builder, closing);
    // Gives the help document at least one empty line to stand on; the result is null only if this
    // allocation fails as well.
    if (!builder.first) builder.first = createLine(nullptr, 0);
    return builder.first;
}

// Has to be called after the editor has redrawn itself at the new size, since what is on the
// screen now becomes the picture given back at the end.
void layOutHelpAgain() {
    HelpScreen& h = helpScreen;
    if (!h.view) return;
    memFree(*h.savedScreen);
    *h.savedScreen = saveScreen();
    // Copying the window over the view also overwrites its document pointer, so the help document
    // is kept aside and put back.
    Document* help = h.view->document;
    *h.view = *h.window;
    h.view->document = help;
    // A taller window may need an earlier top: with 100 lines, growing from 20 to 40 rows moves a
    // top of 80 back to 60.
    int32_t top = clampTop(help->topLine, h.lineCount - h.view->height);
    help->currentLine = lineAt(help, top);
    help->topLine = top;
    paintHelp(h.view);
    drawTitle(h.view);
    showMemory();
}

void resetHelpScreen() { helpScreen = HelpScreen{}; }

int showHelp(const void* argument, int, int) {
    const auto* window = static_cast<const EditWindow*>(argument);
    hideMouse();
    hideCursor();
    uint8_t* savedScreen = saveScreen();

    // Scrolling and resizing work on this copy with its own document, so the edited document keeps
    // its position.
    EditWindow view = *window;
    view.document = newHelpDocument();
    int32_t lineCount = countLines(view.document->firstLine);
    helpScreen = HelpScreen{&view, window, &savedScreen, lineCount};
    paintHelp(&view);
    drawTitle(&view);
    showMemory();
    browse(&view, lineCount);
    // Cleared before the document is freed and the locals go out of scope, so that layOutHelpAgain
    // does nothing from here on.
    helpScreen = HelpScreen{};
    freeHelpDocument(view.document);

    restoreScreen(savedScreen);
    showCursor();
    showMouse();
    const Document* document = window->document;
    // The document holds its cursor relative to the window, hence the window's corner is added.
    setCursorPos(window->x + document->cursorColumn, window->y + document->cursorRow);
    return 0;
}
