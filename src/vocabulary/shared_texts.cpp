#include "vocabulary/shared_texts.h"

char fileNameText[fieldTextSize];
