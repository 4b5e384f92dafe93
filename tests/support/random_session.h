#pragma once
// Random input for the headless editor, as a user in a hurry would give it:
// typed characters, every bound command on a key of its own, Escape and
// Enter often enough to close what the keys open, and mouse clicks and drags.
// The soak test and the undo property test drive the editor with it.
#include <cstdint>
#include <random>
#include <string>

namespace randomsession {

struct Options {
    // Commands the session leaves out, by name (the exits and shell always).
    const char* const* leftOut = nullptr;
    int leftOutCount = 0;
    // The rows the mouse may click (the whole screen by default).
    int firstMouseRow = 0;
    int lastMouseRow = 24;
};

// The configuration lines that give every command of the session its key.
std::string configuration(const Options& options);
// One input event into the headless backend.
void pushInput(std::mt19937& random, const Options& options);
// A number in 0 … n - 1.
int below(std::mt19937& random, int n);

// What is wrong with the editor's state, or nothing: every document (and the
// shown one) keeps its position invariant and well-formed lines, the line
// index where it knows a document has each of its lines in place, every block
// a line kept of its file belongs to a line still there, in a document or
// set aside by an undo history, and the heap walk reports nothing.
std::string soundnessFailure();

}  // namespace randomsession
