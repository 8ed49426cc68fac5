// Expected texts for the extraction tests, written in UTF-8 here and turned into CP932 bytes at
// run time, so that a test compares the program's escaped bytes with an independent source.
#pragma once

#include <windows.h>

#include <string>

inline std::string Cp932(const char* utf8) {
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text.data(), wide);
  int narrow = WideCharToMultiByte(932, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(932, 0, text.c_str(), -1, bytes.data(), narrow, nullptr, nullptr);
  bytes.resize(bytes.size() - 1);  // the NUL
  return bytes;
}
