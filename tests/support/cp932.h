// CP932 bytes of a UTF-8 text, converted by the system: tests write the expected Japanese texts
// in UTF-8, so that a wrong escaped byte in the program shows.
#pragma once

#include <string>

std::string Cp932(const char* utf8);

// A path of the build tree as the ANSI functions take it. CMake hands the paths to the tests as
// compile definitions in UTF-8, the build machine's encoding, and a clone in a folder such as
// C:\Users\山田 太郎 has characters beyond ASCII in every one of them. A path the ANSI code page
// cannot show is reported on standard error (the test then fails on the file it cannot open).
std::string AnsiPath(const char* utf8);
