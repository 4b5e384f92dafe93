#pragma once
// The paths of documents: a name as the user gives it made a full DOS path,
// the last component of a path, the directory of a file made current.

// The name in capitals (in place) and a new heap string: its full DOS path.
// A name that carries a drive or a directory is taken as it stands (relative
// to the current directory when it is relative), otherwise it is joined to
// the current directory; "." and ".." are resolved.
char* fullPath(char* name);
// As fullPath, the name as it stands (not made capitals).
char* resolvePath(const char* name);
// The last component of a name: what the "Reopen..." list shows.
const char* shortNameOf(const char* name);
// Makes the file's directory the current directory of its drive.
void enterFileDirectory(const char* path);
