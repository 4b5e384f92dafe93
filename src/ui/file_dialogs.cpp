// Placeholder until the file dialogs are in: each of the three only offers
// Cancel, so the File menu's entries that run them close with no command.
#include "ui/file_dialogs.h"

char fileNameText[fieldTextSize];

namespace {

const Widget cancelOnly[] = {
    buttonWidget("< Cancel >", 0, 0, 9, 0),
};

}  // namespace

const Dialog openDialog = {30, 10, 10, 0, widgetCount(cancelOnly), nullptr, cancelOnly, flagOn, 0};
const Dialog saveAsDialog = {30, 10, 10, 0, widgetCount(cancelOnly), nullptr, cancelOnly, flagOn, 0};
const Dialog reopenDialog = {30, 10, 10, 0, widgetCount(cancelOnly), nullptr, cancelOnly, flagOn, 0};

void setFileFilter(const char*) {}
