// The fixed pattern of the tool: a function header at the start of a line. The two "\t" are
// real TAB bytes (0x09) inside the classes; the rest of the 128 bytes are zero.
#include "function_pattern.h"

const char FunctionPattern[128] = QUELVANE_FUNCTION_PATTERN_TEXT;
