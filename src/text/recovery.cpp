#include "text/recovery.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/dos.h"
#include "text/file_format.h"

namespace {

constexpr char recoverySuffix[] = ".kob-recovered";

bool writeLinesTo(DosFile* file, const Document* document) {
    bool written = writeDocumentLines(file, document);
    return dosClose(file) && written;
}

// The first free name of the series beside base; false when none could be made.
bool writeBeside(const char* base, const Document* document, char* written, int size) {
    for (int n = 0; n < recoveryNumbers; ++n) {
        if (!recoveryName(base, n, written, size)) return false;
        DosFile* file = dosCreateNew(written);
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

// The home directory as a DOS path on drive C:, with the document's name.
bool homeBase(const Document* document, char* buffer, int size) {
    const char* home = dosGetEnv("HOME");
    if (!home || home[0] != '/') return false;
    int length = std::snprintf(buffer, static_cast<size_t>(size), "C:%s/%s", home, lastComponent(document->path));
    return length > 0 && length < size;
}

void report(const char* text) { consoleWriteStdout(text); }

}  // namespace

bool recoveryName(const char* path, int n, char* buffer, int size) {
    int length = n == 0 ? std::snprintf(buffer, static_cast<size_t>(size), "%s%s", path, recoverySuffix)
                        : std::snprintf(buffer, static_cast<size_t>(size), "%s%s.%d", path, recoverySuffix, n);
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
        if (!document->modified) continue;
        char written[dosPathSize];
        const char* path = document->path ? document->path : "UNTITLED";
        report("KOB-Editor: ");
        report(path);
        if (writeRecoveryFile(document, written, dosPathSize)) {
            report(" was not saved; its text is in ");
            report(written);
            report("\n");
        } else {
            report(" was not saved and could not be written anywhere\n");
        }
    }
}
