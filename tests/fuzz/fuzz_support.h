#pragma once
// Shared by the fuzz targets: the heap mode, a private directory, a check
// that stops the run with a message.
#include <cstddef>
#include <cstdint>
#include <string>

// The heap forwards to the system allocator (so that AddressSanitizer sees
// every block) unless KOB_FUZZ_OWN_HEAP is set.
void fuzzChooseHeap();
// A fresh directory for the run's files, with a trailing "/".
const std::string& fuzzDirectory();
void fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
// Aborts with the message when the condition fails: libFuzzer keeps the input.
void fuzzCheck(bool condition, const char* what);
