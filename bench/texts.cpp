// Making and fetching the benchmarks' texts.
#include "texts.h"

#include <ftw.h>
#include <glob.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

namespace {

// The newest glibc-source tarball, or "" with *problem set.
std::string GlibcTarball(std::string* problem) {
  glob_t found;
  if (glob("/usr/src/glibc/glibc-*.tar.xz", 0, nullptr, &found) != 0 || found.gl_pathc == 0) {
    *problem = "no /usr/src/glibc/glibc-*.tar.xz (Debian's glibc-source package)";
    return {};
  }
  std::string tarball = found.gl_pathv[found.gl_pathc - 1];
  globfree(&found);
  return tarball;
}

std::vector<std::string>* g_treeFiles;  // set by GlibcTree while nftw walks
size_t g_treePrefix;

int CollectCFile(const char* path, const struct stat*, int kind, struct FTW*) {
  const size_t length = std::strlen(path);
  if (kind == FTW_F && length > 2 && std::strcmp(path + length - 2, ".c") == 0) {
    g_treeFiles->push_back(path + g_treePrefix);
  }
  return 0;
}

}  // namespace

std::vector<std::string> GlibcTree(const std::string& folder, std::string* problem) {
  std::string tarball = GlibcTarball(problem);
  if (tarball.empty()) return {};
  const std::string marker = folder + "/.unpacked";
  if (FILE* done = std::fopen(marker.c_str(), "r")) {
    std::fclose(done);
  } else {
    std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "' && tar -xJf '" + tarball +
                          "' -C '" + folder + "' --wildcards '*.c' && touch '" + marker + "'";
    if (std::system(command.c_str()) != 0) {
      *problem = "cannot unpack " + tarball + " into " + folder;
      return {};
    }
  }
  std::vector<std::string> files;
  g_treeFiles = &files;
  g_treePrefix = folder.size() + 1;
  nftw(folder.c_str(), CollectCFile, 32, FTW_PHYS);
  std::sort(files.begin(), files.end());
  if (files.empty()) *problem = "no .c files in " + folder;
  return files;
}

std::string GlibcSource(size_t bytes, std::string* problem) {
  std::string tarball = GlibcTarball(problem);
  if (tarball.empty()) return {};
  // tar writes the members to its standard output one after the other; stop reading once
  // there is enough (tar then ends on the closed pipe).
  std::string command = "tar -xJOf '" + tarball + "' --wildcards '*.c' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *problem = "cannot run tar";
    return {};
  }
  std::string text;
  std::vector<char> chunk(1 << 16);
  size_t n;
  while (text.size() < bytes && (n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) text.append(chunk.data(), n);
  pclose(pipe);
  if (text.size() < bytes) {
    *problem = "the tarball gave only " + std::to_string(text.size()) + " bytes of C";
    return {};
  }
  size_t cut = text.find('\n', bytes);
  text.resize(cut == std::string::npos ? text.size() : cut + 1);
  return text;
}

std::string WithCrlf(const std::string& lf) {
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string AdversarialText(size_t bytes) {
  std::string text;
  text.reserve(bytes + 8);
  while (text.size() < bytes) text += "ab cd(\n";
  text += "{)";
  return text;
}

namespace {

// Comments as a Japanese programmer writes them, in CP932. The first ones hold only harmless
// trail bytes (表 95 5C among them, whose trail is "\"); the last three each hold a trail byte
// that a byte-wise engine takes for a brace.
const char* const kComments[] = {
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45",  // ウィンドウ (window)
    "\x95\x5c\x8e\xa6\x88\xca\x92\x75",          // 表示位置 (display position)
    "\x95\x9d",                                  // 幅 (width)
    "\x8d\xb6\x89\x45\x8f\xe3\x89\xba",          // 左右上下 (left, right, up, down)
    "\x92\x6c",                                  // 値 (value)
    "\x81\x7b\x95\xfb\x8c\xfc",                  // ＋方向 (plus direction): ＋ is 81 7B
    "\x81\x7d\x92\x6c",                          // ±値 (plus-minus value): ± is 81 7D
    "\x83\x7b\x83\x5e\x83\x93",                  // ボタン (button): ボ is 83 7B
};
constexpr int kSafeComments = 5;
constexpr int kCommentCount = sizeof kComments / sizeof kComments[0];

const char* const kTypes[] = {"HWND", "UINT", "WPARAM", "LPARAM", "int", "LPCSTR", "DWORD", "BOOL"};
const char* const kNames[] = {"hWnd", "uMsg", "wParam", "lParam", "nCount", "pszText", "dwFlags", "bShow"};

}  // namespace

std::string Cp932WindowsSource(size_t bytes, int* functions) {
  std::string text;
  text.reserve(bytes + 512);
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  int count = 0;
  while (text.size() < bytes) {
    ++count;
    text += "/* ";
    text += kComments[next(kSafeComments)];
    text += " */\r\n";
    text += next(2) ? "static LRESULT WINAPI " : "BOOL CALLBACK ";
    text += "Handler" + std::to_string(count) + "(";
    int parameters = 1 + static_cast<int>(next(4));
    for (int p = 0; p < parameters; ++p) {
      if (p) text += ",\r\n    ";
      int type = static_cast<int>(next(8));
      text += kTypes[type];
      text += ' ';
      text += kNames[type];
      if (next(3) == 0) {
        // One comment in four of these carries a brace trail byte.
        int which = next(4) == 0 ? kSafeComments + static_cast<int>(next(kCommentCount - kSafeComments))
                                 : static_cast<int>(next(kSafeComments));
        text += " /* ";
        text += kComments[which];
        text += " */";
      }
    }
    text += ")\r\n{\r\n    return 0;\r\n}\r\n\r\n";
  }
  *functions = count;
  return text;
}

}  // namespace bench
