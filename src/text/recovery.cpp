#include "text/recovery.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/dos.h"
#include "text/file_format.h"

namespace {

constexpr char recoverySuffix[] = ".kob-recovered";
// The host's limit for one name. A name too long to take the suffix is cut
// to leave room for it and a number of up to three digits.
constexpr int nameLimit = 255;
constexpr int cutNameLength = nameLimit - static_cast<int>(sizeof recoverySuffix - 1) - 4;

bool writeLinesTo(DosFile* file, const Document* document) {
    bool written = writeDocumentLines(file, document);
    return dosClose(file) && written;
}

// The first free name of the series beside base; false when none could be made.
bool writeBeside(const char* base, const Document* document, char* written, int size) {
    for (int n = 0; n < recoveryNumbers; ++n) {
        if (!recoveryName(base, n, written, size)) return false;
        DosFile* file = dosCreateNew(written, document->path);
        if (file) return writeLinesTo(file, document);
    }
    return false;
}

const char* lastComponent(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

// Not inside a character of several bytes.
int cutLength(const char* name) {
    int length = static_cast<int>(strnlen(name, cutNameLength));
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return length;
}

// The home directory as a DOS path on drive C:, with the document's name.
bool homeBase(const Document* document, char* buffer, int size) {
    const char* home = dosGetEnv("HOME");
    if (!home || home[0] != '/') return false;
    int length = std::snprintf(buffer, static_cast<size_t>(size), "C:%s/%s", home, lastComponent(document->path));
    return length > 0 && length < size;
}

void report(const char* text) { consoleWriteStdout(text); }

// A file as the host names it: the user finds it under that name, whatever
// DOS name the editor has for it.
void reportFile(const char* dosPath) {
    char host[dosPathSize];
    report(dosHostPath(dosPath, host, dosPathSize) ? host : dosPath);
}

// "C:NAME" is the path of a document whose drive had no current directory:
// the directory the editor started in was removed. No host path names it, so
// it goes by the name its file would be made under.
void reportDocument(const Document* document) {
    const char* path = document->path ? document->path : "UNTITLED";
    bool driveRelative = path[0] && path[1] == ':' && path[2] != '\\' && path[2] != '/';
    if (!driveRelative) return reportFile(path);
    report(document->givenName ? document->givenName : lastComponent(path));
    report(" (its directory was removed)");
}

struct RecoveryState {
    const Document* changing;  // see ChangeUnderWay
};
RecoveryState recoveryState;

}  // namespace

bool recoveryName(const char* path, int n, char* buffer, int size) {
    const char* name = lastComponent(path);
    char number[16] = "";
    if (n > 0) std::snprintf(number, sizeof number, ".%d", n);
    int length;
    if (std::strlen(name) + std::strlen(recoverySuffix) + std::strlen(number) <= static_cast<size_t>(nameLimit)) {
        length = std::snprintf(buffer, static_cast<size_t>(size), "%s%s%s", path, recoverySuffix, number);
    } else {
        int kept = static_cast<int>(name - path) + cutLength(name);
        length = std::snprintf(buffer, static_cast<size_t>(size), "%.*s%s.%d", kept, path, recoverySuffix, n + 1);
    }
    return length > 0 && length < size;
}

uint8_t writeRecoveryFile(const Document* document, char* written, int size) {
    if (document->path && writeBeside(document->path, document, written, size)) return 0xFF;
    char base[dosPathSize];
    if (homeBase(document, base, dosPathSize) && writeBeside(base, document, written, size)) return 0xFF;
    return 0;
}

void writeRecoveryFiles() {
    for (int32_t i = 0; i < documentTable.documentCount; ++i) {
        const Document* document = documentTable.documents[i];
        if (!document->modified && document != recoveryState.changing) continue;
        char written[dosPathSize];
        report("KOB-Editor: ");
        reportDocument(document);
        if (writeRecoveryFile(document, written, dosPathSize)) {
            report(" was not saved; its text is in ");
            reportFile(written);
            report("\n");
        } else {
            report(" was not saved and could not be written anywhere\n");
        }
    }
}

void resetRecovery() { recoveryState = RecoveryState{}; }

ChangeUnderWay::ChangeUnderWay(const Document* document) : outer(recoveryState.changing) {
    recoveryState.changing = document;
}

ChangeUnderWay::~ChangeUnderWay() { recoveryState.changing = outer; }

void ChangeUnderWay::begin(const Document* document) { recoveryState.changing = document; }
