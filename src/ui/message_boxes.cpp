#include "ui/message_boxes.h"

#include "app/commands.h"
#include "ui/file_dialogs.h"

char fileNameText[fieldTextSize];
int32_t listSelection;

// Until the dialogs exist every box is answered with Cancel, so that nothing
// is closed, discarded or reopened without the user's say.
int messageBox(int index) {
    (void)index;
    return answerCancel;
}
