// The fixed pattern that recognises a function header at the start of a line.
#pragma once

// The pattern's text as a literal, so that code which relies on what the pattern holds can check
// that at compile time.
#define QUELVANE_FUNCTION_PATTERN_TEXT \
  "/^[^ \t(extern)#][_a-zA-Z]+[ \t]+[ \t_*~&a-zA-Z0-9<>]+[(][^{}]*[)]/m"

// 65 bytes of pattern text (with real TAB bytes), its NUL and zero bytes up to 128.
extern const char FunctionPattern[128];
