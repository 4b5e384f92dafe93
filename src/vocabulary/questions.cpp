/*
 * Keeps askUser callable before the application sets it, answering 0.
 */
#include "vocabulary/questions.h"

namespace {

int askNobody(int) { return 0; }

}  // namespace

int (*askUser)(int question) = askNobody;

void resetQuestions() { askUser = askNobody; }
