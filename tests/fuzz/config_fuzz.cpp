// The configuration reader and the key-tree compiler on arbitrary
// "e_config.dat" contents; every byte then goes through the matcher.
#include <cstdlib>

#include "app/main_loop.h"
#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "platform/video.h"
#include "fuzz/fuzz_support.h"
#include "ui/menus.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzChooseHeap();
    connectLowerLayers();  // the command names a configuration binds
    setenv("EPATH", fuzzDirectory().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    fuzzWriteFile(fuzzDirectory() + "e_config.dat", bytes, size);
    loadConfiguration();
    if (menuON) {
        buildMenuBar(videoStandardColumns);
        releaseMenuBar();
    }
    // Every first byte, then the file's own bytes as a key stream.
    for (int b = 0; b < 256; ++b) {
        matchKeyByte(static_cast<uint8_t>(b));
        matchKeyByte(static_cast<uint8_t>(b));
    }
    for (size_t i = 0; i < size; ++i) matchKeyByte(bytes[i]);
    fuzzCheck(keyBindingTable.sequenceUnderWay >= -1 && keyBindingTable.sequenceUnderWay <= maxBindingKeys,
              "sequence position out of range");
    releaseKeyBindings();
    return 0;
}
