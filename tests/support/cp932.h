// CP932 bytes of a UTF-8 text, converted by the system: tests write the expected Japanese texts
// in UTF-8, so that a wrong escaped byte in the program shows.
#pragma once

#include <string>

std::string Cp932(const char* utf8);
