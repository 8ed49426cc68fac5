// A file name as the platform's own functions take it: bytes on Linux, UTF-16 on Windows, where
// only the wide functions open every file that can be named.
#pragma once

#include <string>

#ifdef _WIN32
using NativeName = std::wstring;
#else
using NativeName = std::string;
#endif
