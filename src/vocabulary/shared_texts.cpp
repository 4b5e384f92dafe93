/*
 * Owns the shared file name buffer, zeroed at start and on reset.
 */
#include "vocabulary/shared_texts.h"

#include <cstring>

char fileNameText[fieldTextSize];

void resetSharedTexts() { std::memset(fileNameText, 0, sizeof fileNameText); }
