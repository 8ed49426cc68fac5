// See cp932.h.
#include "cp932.h"

#include <windows.h>

#include <vector>

std::string Cp932(const char* utf8) {
  // Length -1 makes both conversions count the terminating NUL: for one hiragana letter, wide is 2
  // and bytes is 3, and the final resize leaves its 2 CP932 bytes.
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  std::vector<wchar_t> text(static_cast<size_t>(wide));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text.data(), wide);
  int bytes = WideCharToMultiByte(932, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(932, 0, text.data(), -1, out.data(), bytes, nullptr, nullptr);
  out.resize(out.size() - 1);  // the NUL
  return out;
}
