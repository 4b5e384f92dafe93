#pragma once
// Letter case as the DOS C runtime sees it (toupper, stricmp): the ASCII
// letters only, whatever the host's locale; the bytes above 127 stand as
// they are.

inline char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The two texts are the same but for the case of their letters.
inline bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lowerLetter(*a) != lowerLetter(*b)) return false;
    return *a == *b;
}
