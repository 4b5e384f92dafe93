// Loading arbitrary files (NUL bytes, CR without LF, long lines, TABs, bytes
// 0x80-0xFF, empty files), in the DOS form and with keepFormat, as bytes and
// with utf8 (where a file that is UTF-8 gives the lines of its characters'
// session bytes, and any other the lines of its bytes). Every line
// must be a well-formed line without line-end bytes (of at most 255
// characters in the DOS form) as the line rules give it; saving the document
// and loading it again must give the same lines, and with keepFormat the
// saved file must be the file read, byte for byte.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/document_files.h"
#include "edit/edit_window.h"
#include "fuzz/fuzz_support.h"
#include "platform/session_table.h"
#include "support/editor_harness.h"

namespace {

std::string dosName(const char* name) { return "C:" + fuzzDirectory() + name; }

std::vector<std::string> checkedLines(const Document* document) {
    std::vector<std::string> lines;
    fuzzCheck(document->firstLine && !document->firstLine->prev, "no first line");
    for (const LineNode* line = document->firstLine; line; line = line->next) {
        fuzzCheck(line->length >= 0 && (keepFormat || line->length <= 255), "line longer than 255");
        fuzzCheck(line->capacity % 8 == 0 && line->length < line->capacity, "line exceeds its block");
        fuzzCheck(line->text[line->length] == 0, "line not terminated");
        fuzzCheck(std::memchr(line->text, '\n', line->length) == nullptr &&
                      std::memchr(line->text, '\r', line->length) == nullptr &&
                      std::memchr(line->text, 0, line->length) == nullptr,
                  "line-end byte kept in a line");
        fuzzCheck(!line->next || line->next->prev == line, "broken back link");
        lines.emplace_back(line->text, static_cast<size_t>(line->length));
    }
    return lines;
}

// A file's lines: ended by LF, CR LF, a lone CR or a NUL; a last line
// without a line end when bytes follow the last line end.
std::vector<std::string> fileLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\r' || c == 0) {
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool allBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The DOS form's pieces of a line: its bytes 255 at a time, each TAB as nine
// blanks; what TABs push past 255 characters begins the next piece, unless
// it is only blanks.
std::vector<std::string> dosPieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::string carried;
    auto cut = [&](std::string text) {
        pieces.push_back(text.substr(0, 255));
        carried = text.size() > 255 ? text.substr(255) : "";
        if (allBlank(carried)) carried.clear();
    };
    for (size_t at = 0; at == 0 || at < line.size(); at += 255) {
        while (carried.size() > 255) cut(carried);
        std::string expanded;
        for (char c : line.substr(at, 255)) expanded.append(c == '\t' ? 9 : 1, c == '\t' ? ' ' : c);
        cut(carried + expanded);
    }
    while (!carried.empty()) cut(carried);
    return pieces;
}

// A host line: each TAB as blanks to the next eighth column.
std::string hostLine(const std::string& line) {
    std::string text;
    for (char c : line) {
        if (c == '\t') text.resize((text.size() + 8) & ~size_t(7), ' ');
        else text += c;
    }
    return text;
}

// What loading gives, line by line, less the trailing blanks; at least one line.
std::vector<std::string> modelLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    for (const std::string& line : fileLines(data, size)) {
        std::vector<std::string> pieces = keepFormat ? std::vector<std::string>{hostLine(line)} : dosPieces(line);
        for (std::string& piece : pieces) {
            while (!piece.empty() && piece.back() == ' ') piece.pop_back();
            lines.push_back(piece);
        }
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// With utf8, the bytes the lines are made of: those of the file's characters
// when it is UTF-8 the session has bytes for (with the session given them as
// the loading will), else the file's own.
std::string bytesOfText(const uint8_t* file, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(file), size);
    if (!utf8) return bytes;
    const std::string mark = "\xEF\xBB\xBF";
    bool marked = bytes.compare(0, 3, mark) == 0;
    std::string text = marked ? bytes.substr(3) : bytes;
    std::string decoded(text.size(), '\0');
    SessionMark before = sessionTableMark();
    Utf8Decoded d = decodeToSessionBytes(text.data(), text.size(), decoded.data());
    if (d.stop == Utf8Stop::done) return decoded.substr(0, d.written);
    sessionTableUndo(before);
    return bytes;
}

std::vector<std::string> openAndRead(const std::string& name) {
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    openDocument(editWindow, text.data());
    return checkedLines(editWindow->document);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzChooseHeap();
    harness::useNoConfiguration();
    harness::startEditor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    fuzzWriteFile(fuzzDirectory() + "input.txt", bytes, size);
    for (int run = 0; run < 4; ++run) {
        keepFormat = run & 1;
        utf8 = run >> 1;
        sessionTableReset();
        sessionTableUse(utf8 != 0);
        std::string text = bytesOfText(bytes, size);
        std::vector<std::string> first = openAndRead(dosName("input.txt"));
        fuzzCheck(first == modelLines(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                  "lines differ from the line rules");
        Document* loaded = editWindow->document;
        fuzzCheck(saveDocumentAs(loaded, dosName("copy.txt").c_str()) == 0xFF, "save failed");
        if (keepFormat)
            fuzzCheck(harness::readFile(fuzzDirectory() + "copy.txt") ==
                          std::string(reinterpret_cast<const char*>(bytes), size),
                      "an unchanged file saved differently");
        std::vector<std::string> again = openAndRead(dosName("copy.txt"));
        fuzzCheck(first == again, "saved lines read back differently");
        closeDocument(editWindow);
        showDocument(editWindow, loaded);
        closeDocument(editWindow);
    }
    keepFormat = utf8 = 0;
    sessionTableReset();
    return 0;
}
