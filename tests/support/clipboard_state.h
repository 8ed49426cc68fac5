// Sets and reads the clipboard the way a user's other programs do, for tests of the tool's
// commands. Tests that use it must carry RESOURCE_LOCK wine_desktop.
#pragma once

#include <optional>
#include <string>

#include "cp932.h"


void PutClipboardText(const std::string& text);  // CF_TEXT, byte for byte
void PutClipboardWithoutText();                  // emptied, nothing in any format
// The clipboard's CF_TEXT bytes, or nullopt when it holds no text.
std::optional<std::string> ClipboardText();
