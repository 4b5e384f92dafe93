// Loading arbitrary files (NUL bytes, CR without LF, long lines, bytes
// 0x80-0xFF, empty files). Every line must be a well-formed line of at most
// 255 characters without line-end bytes, and saving the document and loading
// it again must give the same lines: what the editor wrote it reads back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edit/edit_window.h"
#include "fuzz/fuzz_support.h"
#include "support/editor_harness.h"
#include "text/document_files.h"

namespace {

std::string dosName(const char* name) { return "C:" + fuzzDirectory() + name; }

std::vector<std::string> checkedLines(const Document* document) {
    std::vector<std::string> lines;
    fuzzCheck(document->firstLine && !document->firstLine->prev, "no first line");
    for (const LineNode* line = document->firstLine; line; line = line->next) {
        fuzzCheck(line->length >= 0 && line->length <= 255, "line longer than 255");
        fuzzCheck(line->capacity % 8 == 0 && line->length < line->capacity, "line exceeds its block");
        fuzzCheck(line->text[line->length] == 0, "line not terminated");
        fuzzCheck(std::memchr(line->text, '\n', line->length) == nullptr &&
                      std::memchr(line->text, '\r', line->length) == nullptr,
                  "line-end byte kept in a line");
        fuzzCheck(!line->next || line->next->prev == line, "broken back link");
        lines.emplace_back(line->text, static_cast<size_t>(line->length));
    }
    return lines;
}

// The line rules, piece by piece, as a reference for what loading gives: a
// piece is at most 255 bytes up to and including LF; a line end that comes
// alone after a piece of 255 bytes without one belongs to it; a line keeps
// what stands before its first NUL and CR, each TAB as nine blanks, at most
// 255 characters, less its trailing blanks.
std::vector<std::string> modelLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    bool joined = false;
    for (size_t at = 0; at < size;) {
        size_t n = 0;
        while (n < 255 && at + n < size && data[at + n] != '\n') ++n;
        if (n < 255 && at + n < size) ++n;  // the LF
        std::string piece(reinterpret_cast<const char*>(data + at), n);
        at += n;
        if (joined && (piece == "\n" || piece == "\r\n")) {
            joined = false;
            continue;
        }
        std::string text(piece.c_str());
        joined = text.size() == 255 && text.back() != '\n';
        if (!text.empty() && text.back() == '\n') text.pop_back();
        text = text.substr(0, text.find('\r'));
        std::string kept;
        for (char c : text) kept.append(c == '\t' ? 9 : 1, c == '\t' ? ' ' : c);
        kept.resize(std::min<size_t>(kept.size(), 255));
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        lines.push_back(kept);
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzWriteFile(fuzzDirectory() + "input.txt", data, size);
    std::vector<std::string> first = openAndRead(dosName("input.txt"));
    fuzzCheck(first == modelLines(data, size), "lines differ from the line rules");
    Document* loaded = editWindow->document;
    fuzzCheck(saveDocumentAs(loaded, dosName("copy.txt").c_str()) == 0xFF, "save failed");
    std::vector<std::string> again = openAndRead(dosName("copy.txt"));
    fuzzCheck(first == again, "saved lines read back differently");
    closeDocument(editWindow);
    showDocument(editWindow, loaded);
    closeDocument(editWindow);
    return 0;
}
