#pragma once
// The arguments the program is started with. An argument that begins with
// "-" is ignored, as is a DOS switch ("/" with no further "/", such as "/S"),
// but for "--help" and "--version"; "+N" puts the file named after it at
// line N; every other argument names a file to open.
#include <cstdint>

// Writes the text that "--help" or "--version" (the first given) asks for to
// the standard output; false when neither is given.
bool printRequestedText(int argc, char** argv);
bool isFileArgument(const char* argument);
// The line, from 1, that a "+N" argument names; -1 for any other argument.
int32_t lineArgument(const char* argument);
// The line the last "+N" between the file before the file at index and that
// file names; -1 when there is none.
int32_t lineOfFileArgument(char** argv, int index);
// A host path ("/home/me/a.txt") as the DOS path on drive C:, the host's root,
// whatever drive is current; any other name as it stands; null when too long.
const char* dosNameOfArgument(const char* argument);
