// See cp932.h.
#include "cp932.h"

#include <windows.h>

#include <cstdio>
#include <vector>

std::string Cp932(const char* utf8) {
  // With length -1 the NUL is converted and counted too: 警告 gives wide 3 and bytes 5, and dropping
  // the NUL leaves 4.
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  std::vector<wchar_t> text(static_cast<size_t>(wide));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text.data(), wide);
  int bytes = WideCharToMultiByte(932, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(932, 0, text.data(), -1, out.data(), bytes, nullptr, nullptr);
  out.resize(out.size() - 1);  // the NUL
  return out;
}

std::string AnsiPath(const char* utf8) {
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  // Invalid UTF-8 gives wide 0; the single NUL kept here then converts to one byte, so the result
  // is an empty string.
  std::vector<wchar_t> text(static_cast<size_t>(wide > 0 ? wide : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text.data(), wide);
  BOOL lost = FALSE;
  // The measuring call also sets lost when a character has no CP_ACP form; the path is still
  // returned, with a default character in its place.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), -1, nullptr, 0, nullptr, &lost);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), -1, out.data(), bytes, nullptr, nullptr);
  out.resize(out.size() - 1);  // the NUL
  if (wide <= 0 || lost) std::fprintf(stderr, "the ANSI code page cannot show the path %s\n", utf8);
  return out;
}
