// Sets and reads the clipboard the way a user's other programs do, for tests of the tool's
// commands, and converts the tests' UTF-8 texts to the CP932 bytes the tool shows. Tests that
// use it must carry RESOURCE_LOCK wine_desktop.
#pragma once

#include <optional>
#include <string>

// CP932 bytes of a UTF-8 text, converted by the system: tests write the expected Japanese texts
// in UTF-8, so that a wrong escaped byte in the program shows.
std::string Cp932(const char* utf8);

void PutClipboardText(const std::string& text);  // CF_TEXT, byte for byte
void PutClipboardWithoutText();                  // emptied, nothing in any format
// The clipboard's CF_TEXT bytes, or nullopt when it holds no text.
std::optional<std::string> ClipboardText();
