// The fixed pattern that recognises a function header at the start of a line.
#pragma once

// 65 bytes of pattern text (with real TAB bytes), its NUL and zero bytes up to 128.
extern const char FunctionPattern[128];
