// The resources as they are compiled into quelvane.exe, read back byte by byte: the dialog
// template and its eight items, the two icon groups with their images, the mark bitmap, and
// nothing else. The executable is loaded as a data file, so none of its code runs. Then the
// version information of quelvane-cli.exe and Bregexp.dll, which agrees with the caption.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cp932.h"
#include "resource.h"

namespace {

constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN);  // 1041

// A name-or-ordinal field of a dialog template: 0x0000 (none), 0xFFFF + number, or UTF-16.
struct SzOrOrd {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;

  static SzOrOrd Text(std::u16string t) { return {false, 0, std::move(t)}; }
  static SzOrOrd Ordinal(WORD n) { return {true, n, {}}; }
  bool operator==(const SzOrOrd& o) const {
    return isOrdinal == o.isOrdinal && ordinal == o.ordinal && text == o.text;
  }
};

void PrintTo(const SzOrOrd& v, std::ostream* os) {
  if (v.isOrdinal) {
    *os << "#" << v.ordinal;
    return;
  }
  *os << "u\"";
  for (char16_t c : v.text) {
    if (c >= 0x20 && c < 0x7f) {
      *os << static_cast<char>(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%04X", static_cast<unsigned>(c));
      *os << buf;
    }
  }
  *os << "\"";
}

// Walks the words of a template; every read is bounds-checked so a short resource fails the
// test instead of reading past it.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  size_t offset() const { return pos_; }

  WORD Word() {
    WORD w = 0;
    Read(&w, sizeof w);
    return w;
  }
  DWORD Dword() {
    DWORD d = 0;
    Read(&d, sizeof d);
    return d;
  }
  short Short() { return static_cast<short>(Word()); }
  SzOrOrd Field() {
    WORD first = Word();
    if (first == 0xFFFF) return SzOrOrd::Ordinal(Word());
    std::u16string text;
    for (WORD c = first; ok_ && c != 0; c = Word()) text.push_back(static_cast<char16_t>(c));
    return SzOrOrd::Text(text);
  }
  void AlignToDword() { pos_ = (pos_ + 3) & ~size_t{3}; }

 private:
  void Read(void* out, size_t n) {
    if (!ok_ || pos_ + n > size_) {
      ok_ = false;
      return;
    }
    memcpy(out, data_ + pos_, n);
    pos_ += n;
  }

  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

struct Item {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  SzOrOrd windowClass, text;
  WORD creationDataSize = 0;
};

struct Template {
  DWORD style = 0, exStyle = 0;
  WORD itemCount = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  SzOrOrd menu, windowClass, caption;
  WORD pointSize = 0;
  SzOrOrd face;
  std::vector<Item> items;
  bool parsed = false;
  size_t end = 0, size = 0;
};

// Reads the classic DLGTEMPLATE form; a DLGTEMPLATEEX would show up as a wrong style word.
Template ParseTemplate(const BYTE* data, size_t size) {
  Template t;
  TemplateReader r(data, size);
  t.size = size;
  t.style = r.Dword();
  t.exStyle = r.Dword();
  t.itemCount = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.Field();
  t.windowClass = r.Field();
  t.caption = r.Field();
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    t.face = r.Field();
  }
  for (WORD i = 0; i < t.itemCount && r.ok(); ++i) {
    Item item;
    r.AlignToDword();
    item.style = r.Dword();
    item.exStyle = r.Dword();
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = r.Word();
    item.windowClass = r.Field();
    item.text = r.Field();
    item.creationDataSize = r.Word();
    t.items.push_back(item);
  }
  t.parsed = r.ok();
  t.end = r.offset();
  return t;
}

struct Blob {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

class ResourceFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryExA(AnsiPath(QUELVANE_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr) << "cannot load " << QUELVANE_EXE; }

  static Blob Find(LPCSTR type, LPCSTR name) {
    HRSRC found = FindResourceExA(module_, type, name, kJapanese);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    return {static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module_, found)};
  }

  static Template DialogTemplate() {
    Blob blob = Find(RT_DIALOG, "IDD_DLG");
    if (!blob.data) return {};
    return ParseTemplate(blob.data, blob.size);
  }

  static HMODULE module_;
};

HMODULE ResourceFile::module_ = nullptr;

TEST_F(ResourceFile, DialogTemplateHeader) {
  Template t = DialogTemplate();
  ASSERT_TRUE(t.parsed) << "IDD_DLG missing in language 1041, or cut short";
  // WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_SETFONT, and nothing
  // else: no WS_VISIBLE, WS_MAXIMIZEBOX, WS_THICKFRAME or DS_MODALFRAME.
  EXPECT_EQ(t.style, 0x80CA0840u);
  EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                        DS_CENTER | DS_SETFONT));
  EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_DLGMODALFRAME));
  EXPECT_EQ(t.itemCount, 8);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 366);
  EXPECT_EQ(t.cy, 296);
  EXPECT_EQ(t.menu, SzOrOrd::Text(u""));
  EXPECT_EQ(t.windowClass, SzOrOrd::Text(u""));
  EXPECT_EQ(t.caption, SzOrOrd::Text(u"Quelvane 1.1"));
  EXPECT_EQ(t.pointSize, 9);
  // ＭＳ ゴシック: full-width M and S, an ordinary space, four katakana.
  EXPECT_EQ(t.face, SzOrOrd::Text(u"\xFF2D\xFF33\x0020\x30B4\x30B7\x30C3\x30AF"));
  // The last item ends the resource (but for the alignment padding).
  EXPECT_LE(t.end, t.size);
  EXPECT_GT(t.end + 4, t.size);
}

struct ItemRow {
  const char* name;
  WORD id;
  WORD atom;
  SzOrOrd text;
  short x, y, cx, cy;
  DWORD style;  // besides WS_CHILD | WS_VISIBLE
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

const ItemRow kItems[] = {
    // 関数プロトタイプ生成
    {"IDC_GENERATE", IDC_GENERATE, kButton,
     SzOrOrd::Text(u"\x95A2\x6570\x30D7\x30ED\x30C8\x30BF\x30A4\x30D7\x751F\x6210"),
     86, 270, 102, 20, BS_DEFPUSHBUTTON},
    // 終 了, with an ordinary space between the two characters
    {"IDC_EXIT", IDC_EXIT, kButton, SzOrOrd::Text(u"\x7D42\x0020\x4E86"),
     300, 270, 60, 20, BS_PUSHBUTTON},
    {"IDC_OUTPUT", IDC_OUTPUT, kEdit, SzOrOrd::Text(u""), 2, 2, 360, 216,
     WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL |
         ES_AUTOHSCROLL | ES_WANTRETURN},
    // クリップボードへ
    {"IDC_TO_CLIPBOARD", IDC_TO_CLIPBOARD, kButton,
     SzOrOrd::Text(u"\x30AF\x30EA\x30C3\x30D7\x30DC\x30FC\x30C9\x3078"),
     192, 270, 82, 20, BS_PUSHBUTTON},
    {"IDC_MESSAGE", IDC_MESSAGE, kStatic, SzOrOrd::Text(u""), 2, 240, 358, 22,
     WS_BORDER | SS_LEFT | SS_NOTIFY | SS_SUNKEN},
    {"IDC_MESSAGE_LABEL", IDC_MESSAGE_LABEL, kStatic, SzOrOrd::Text(u"Message Panel:"),
     2, 228, 70, 10, SS_LEFT | SS_NOTIFY},
    // The author line's wording is ours; its text is checked below.
    {"IDC_AUTHOR", IDC_AUTHOR, kStatic, SzOrOrd{}, 276, 228, 82, 10, SS_LEFT | SS_NOTIFY},
    {"IDC_MARK", IDC_MARK, kStatic, SzOrOrd::Ordinal(IDB_MARK), 260, 226, 12, 12,
     SS_BITMAP | SS_NOTIFY},
};

class DialogItem : public ResourceFile, public ::testing::WithParamInterface<size_t> {};

TEST_P(DialogItem, HasExactlyItsFields) {
  const ItemRow& want = kItems[GetParam()];
  Template t = DialogTemplate();
  ASSERT_TRUE(t.parsed);
  ASSERT_EQ(t.items.size(), std::size(kItems));
  const Item& got = t.items[GetParam()];
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(got.windowClass, SzOrOrd::Ordinal(want.atom));
  if (want.id != IDC_AUTHOR) {
    EXPECT_EQ(got.text, want.text);
  }
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.cx, want.cx);
  EXPECT_EQ(got.cy, want.cy);
  EXPECT_EQ(got.style, WS_CHILD | WS_VISIBLE | want.style)
      << std::hex << "got 0x" << got.style << ", want 0x" << (WS_CHILD | WS_VISIBLE | want.style);
  EXPECT_EQ(got.style & (WS_TABSTOP | WS_GROUP | WS_DISABLED), 0u);
  EXPECT_EQ(got.exStyle, 0u);
  EXPECT_EQ(got.creationDataSize, 0);
}

INSTANTIATE_TEST_SUITE_P(InTemplateOrder, DialogItem,
                         ::testing::Range(size_t{0}, std::size(kItems)),
                         [](const auto& info) { return std::string(kItems[info.param].name); });

// The wording is ours, but it is one line of text (that it fits its control in the dialog's
// font is measured on the created dialog).
TEST_F(ResourceFile, AuthorLineIsOneLineOfText) {
  Template t = DialogTemplate();
  ASSERT_TRUE(t.parsed);
  ASSERT_EQ(t.items.size(), std::size(kItems));
  const SzOrOrd& author = t.items[6].text;
  ASSERT_FALSE(author.isOrdinal);
  EXPECT_FALSE(author.text.empty());
  EXPECT_EQ(author.text.find_first_of(u"\r\n"), std::u16string::npos);
}

struct IconRow {
  const char* name;
  WORD group;
  int size;
};

void PrintTo(const IconRow& row, std::ostream* os) { *os << row.name; }

const IconRow kIcons[] = {
    {"IDI_APP_LARGE", IDI_APP_LARGE, 32},
    {"IDI_APP_SMALL", IDI_APP_SMALL, 16},
};

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInRes;
  WORD id;
};
#pragma pack(pop)

class IconGroup : public ResourceFile, public ::testing::WithParamInterface<IconRow> {};

// The group names one image, and that image's own header says what the group claims: the size
// (height doubled for the mask), 8 bits per pixel, uncompressed, a full palette, and a 1-bit
// mask after the colour indices.
TEST_P(IconGroup, HoldsOneImageOfItsSizeWithPaletteAndMask) {
  const IconRow& want = GetParam();
  Blob group = Find(RT_GROUP_ICON, MAKEINTRESOURCEA(want.group));
  ASSERT_NE(group.data, nullptr) << "no icon group " << want.group << " in language 1041";
  ASSERT_EQ(group.size, 6 + sizeof(GroupIconEntry));
  WORD header[3];
  memcpy(header, group.data, sizeof header);
  EXPECT_EQ(header[0], 0);  // reserved
  EXPECT_EQ(header[1], 1);  // icons, not cursors
  EXPECT_EQ(header[2], 1);  // one image
  GroupIconEntry entry;
  memcpy(&entry, group.data + 6, sizeof entry);
  EXPECT_EQ(entry.width, want.size);
  EXPECT_EQ(entry.height, want.size);
  EXPECT_EQ(entry.colorCount, 0);  // 256 colours
  EXPECT_EQ(entry.planes, 1);
  EXPECT_EQ(entry.bitCount, 8);

  Blob image = Find(RT_ICON, MAKEINTRESOURCEA(entry.id));
  ASSERT_NE(image.data, nullptr) << "the group's image " << entry.id << " is missing";
  EXPECT_EQ(image.size, entry.bytesInRes);
  ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER bi;
  memcpy(&bi, image.data, sizeof bi);
  EXPECT_EQ(bi.biSize, sizeof bi);
  EXPECT_EQ(bi.biWidth, want.size);
  EXPECT_EQ(bi.biHeight, 2 * want.size);
  EXPECT_EQ(bi.biPlanes, 1);
  EXPECT_EQ(bi.biBitCount, 8);
  EXPECT_EQ(bi.biCompression, static_cast<DWORD>(BI_RGB));
  const DWORD colours = bi.biClrUsed ? bi.biClrUsed : 256;
  EXPECT_LE(colours, 256u);
  const DWORD indexRow = (want.size + 3) / 4 * 4;
  const DWORD maskRow = (want.size + 31) / 32 * 4;
  ASSERT_EQ(image.size, sizeof bi + 4 * colours + (indexRow + maskRow) * want.size);

  // Where the mask lets the screen through, the colour image is XORed onto it: it must be
  // black there, or the background shows through tinted.
  const BYTE* palette = image.data + sizeof bi;
  const BYTE* indices = palette + 4 * colours;
  const BYTE* mask = indices + indexRow * want.size;
  int tinted = 0;
  for (int y = 0; y < want.size; ++y) {
    for (int x = 0; x < want.size; ++x) {
      const bool transparent = mask[y * maskRow + x / 8] & (0x80 >> (x % 8));
      const BYTE index = indices[y * indexRow + x];
      ASSERT_LT(index, colours);
      const BYTE* bgr = palette + 4 * index;
      if (transparent && (bgr[0] | bgr[1] | bgr[2])) ++tinted;
    }
  }
  EXPECT_EQ(tinted, 0) << "transparent pixels that are not black";
}

INSTANTIATE_TEST_SUITE_P(Both, IconGroup, ::testing::ValuesIn(kIcons),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceFile, MarkBitmapIs16By16TrueColourUncompressed) {
  Blob bitmap = Find(RT_BITMAP, MAKEINTRESOURCEA(IDB_MARK));
  ASSERT_NE(bitmap.data, nullptr) << "no bitmap 200 in language 1041";
  ASSERT_GE(bitmap.size, sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER bi;
  memcpy(&bi, bitmap.data, sizeof bi);
  EXPECT_EQ(bi.biSize, sizeof bi);
  EXPECT_EQ(bi.biWidth, 16);
  EXPECT_EQ(bi.biHeight, 16);
  EXPECT_EQ(bi.biPlanes, 1);
  EXPECT_EQ(bi.biBitCount, 24);
  EXPECT_EQ(bi.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(bi.biClrUsed, 0u);
  EXPECT_EQ(bitmap.size, sizeof bi + 16 * 16 * 3);
}

// Every resource in the file, as type -> names, each in language 1041 only. A manifest,
// version block or string table, ours or the toolchain's, shows up here.
using Names = std::set<std::string>;

std::string Key(LPCSTR name) {
  return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name))
                              : std::string(name);
}

BOOL CALLBACK OnLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::set<WORD>*>(param)->insert(language);
  return TRUE;
}

struct Inventory {
  std::map<std::string, Names> names;
  std::set<WORD> languages;
};

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  auto* inventory = reinterpret_cast<Inventory*>(param);
  inventory->names[Key(type)].insert(Key(name));
  EnumResourceLanguagesA(module, type, name, OnLanguage,
                         reinterpret_cast<LONG_PTR>(&inventory->languages));
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR param) {
  reinterpret_cast<Inventory*>(param)->names[Key(type)];
  EnumResourceNamesA(module, type, OnName, param);
  return TRUE;
}

TEST_F(ResourceFile, HoldsNoOtherResource) {
  Inventory inventory;
  EnumResourceTypesA(module_, OnType, reinterpret_cast<LONG_PTR>(&inventory));

  // The icon images are numbered by the resource compiler; the groups say which they are.
  Names images;
  for (WORD group : {IDI_APP_LARGE, IDI_APP_SMALL}) {
    Blob blob = Find(RT_GROUP_ICON, MAKEINTRESOURCEA(group));
    ASSERT_NE(blob.data, nullptr);
    ASSERT_GE(blob.size, 6 + sizeof(GroupIconEntry));
    GroupIconEntry entry;
    memcpy(&entry, blob.data + 6, sizeof entry);
    images.insert("#" + std::to_string(entry.id));
  }
  const std::map<std::string, Names> want = {
      {Key(RT_BITMAP), {"#200"}},
      {Key(RT_ICON), images},
      {Key(RT_DIALOG), {"IDD_DLG"}},
      {Key(RT_GROUP_ICON), {"#400", "#500"}},
  };
  EXPECT_EQ(inventory.names, want);
  EXPECT_EQ(inventory.languages, std::set<WORD>{kJapanese});
}

// The version information of the other two binaries, read back through the system's version
// functions as Explorer's Properties, Details reads it: one Japanese block in UTF-16 that gives
// the version of the dialog's caption (which check_package.py holds to the package's name),
// LICENSE's copyright line and the file's own name.
struct VersionCase {
  const char* name;
  const char* file;
  const char16_t* description;
  DWORD fileType;
};
void PrintTo(const VersionCase& row, std::ostream* out) { *out << row.name; }

std::u16string Utf16(const std::string& utf8) {
  std::u16string text(utf8.size(), u'\0');
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                   reinterpret_cast<wchar_t*>(text.data()),
                                   static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return text;
}

// The first line of LICENSE that begins with "Copyright (c) ".
std::u16string LicenseCopyright() {
  FILE* file = std::fopen(AnsiPath(QUELVANE_LICENSE).c_str(), "rb");
  if (!file) return u"(no LICENSE at " + Utf16(QUELVANE_LICENSE) + u")";
  char line[512];
  std::string found;
  while (found.empty() && std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, "Copyright (c) ", 14) == 0) found = line;
  }
  std::fclose(file);
  while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
  return Utf16(found);
}

class VersionInfo : public ResourceFile, public ::testing::WithParamInterface<VersionCase> {
 protected:
  // A string of the Japanese UTF-16 block, or "(none)".
  std::u16string Value(const std::vector<BYTE>& block, const char16_t* name) const {
    std::u16string key = u"\\StringFileInfo\\041104B0\\" + std::u16string(name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), reinterpret_cast<const wchar_t*>(key.c_str()), &value,
                        &length) || !value)
      return u"(none)";
    return std::u16string(static_cast<const char16_t*>(value));
  }
};

TEST_P(VersionInfo, NamesTheCaptionsVersionTheLicensesHolderAndTheFile) {
  const VersionCase& row = GetParam();
  const std::u16string caption = DialogTemplate().caption.text;
  const std::u16string product = u"Quelvane ";
  ASSERT_EQ(caption.compare(0, product.size(), product), 0)
      << "caption " << ::testing::PrintToString(SzOrOrd::Text(caption));
  const std::u16string version = caption.substr(product.size());
  unsigned major = 0, minor = 0;
  ASSERT_EQ(std::swscanf(reinterpret_cast<const wchar_t*>(version.c_str()), L"%u.%u", &major,
                         &minor), 2);

  const std::u16string path = Utf16(QUELVANE_BIN_DIR "/") + Utf16(row.file);
  const auto* wide = reinterpret_cast<const wchar_t*>(path.c_str());
  DWORD size = GetFileVersionInfoSizeW(wide, nullptr);
  ASSERT_GT(size, 0u) << row.file << " has no version information";
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(wide, 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(minor, major)));
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, row.fileType);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));

  // One block: Japanese, and its strings in UTF-16 (code page 1200), as windres stores them.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const WORD* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], kJapanese);
  EXPECT_EQ(translation[1], 1200);

  // Compared as template fields, which print their UTF-16 units.
  auto text = [](std::u16string units) { return SzOrOrd::Text(std::move(units)); };
  EXPECT_EQ(text(Value(block, u"FileVersion")), text(version));
  EXPECT_EQ(text(Value(block, u"ProductVersion")), text(version));
  EXPECT_EQ(text(Value(block, u"ProductName")), text(u"Quelvane"));
  EXPECT_EQ(text(Value(block, u"FileDescription")), text(row.description));
  EXPECT_EQ(text(Value(block, u"LegalCopyright")), text(LicenseCopyright()));
  EXPECT_EQ(text(Value(block, u"OriginalFilename")), text(Utf16(row.file)));
}

INSTANTIATE_TEST_SUITE_P(
    Binaries, VersionInfo,
    ::testing::Values(VersionCase{"CommandLine", "quelvane-cli.exe",
                                  u"Quelvane コマンドライン版 (extern 宣言の生成)", VFT_APP},
                      VersionCase{"Library", "Bregexp.dll",
                                  u"Quelvane の正規表現ライブラリ (Perl と同じ書き方)", VFT_DLL}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

}  // namespace
