#include <gtest/gtest.h>

#include <string>

#include "platform/session_table.h"
#include "text/file_format.h"

namespace {

std::string asUtf8(uint8_t form, const std::string& text) {
    Document document{};
    document.textForm = form;
    std::string out(4 * text.size(), '\0');
    out.resize(static_cast<size_t>(textAsUtf8(&document, text.data(), static_cast<int32_t>(text.size()), out.data())));
    return out;
}

}  // namespace

// What the terminal's clipboard is given for a text: a UTF-8 document's
// characters, the controls as controls; a bytes document's glyphs.
TEST(TextAsUtf8, CharactersOfAUtf8DocumentGlyphsOfABytesOne) {
    sessionTableReset();
    sessionTableUse(true);
    std::string euro(1, static_cast<char>(sessionGiveByte(0x20AC)));
    EXPECT_EQ(asUtf8(textUtf8, "caf\x82 " + euro + " \x07"), "caf\xC3\xA9 \xE2\x82\xAC \x07");
    EXPECT_EQ(asUtf8(textBytes, "caf\x82 \xCD \x07"), "caf\xC3\xA9 \xE2\x95\x90 \xE2\x80\xA2");
    EXPECT_EQ(asUtf8(textBytes, "plain"), "plain");
    sessionTableReset();
}
