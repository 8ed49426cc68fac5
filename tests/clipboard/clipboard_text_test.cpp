// ReadClipboardText and WriteClipboardText against Wine's real clipboard.
//
// The test puts contents on the clipboard and looks at them the way another program would, with
// a window of its own. Where a case needs the clipboard busy, a separate process
// (clipboard-holder) holds it open. The calls that the code under test makes to the global
// memory functions and to SetClipboardData pass through this program's import table, where a
// BlockLedger counts the blocks and makes one step fail on demand (import_hook.h): so a block
// left behind, a lock never undone or a failure path never taken cannot go unseen.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "clipboard_holder.h"
#include "clipboard_messages.h"
#include "clipboard_text.h"
#include "import_hook.h"
#include "message_box_watcher.h"
#include "warning_caption.h"

namespace {

// ---- The clipboard as the other programs on the desktop see it ----

HWND OwnWindow() {
  static HWND s_window = CreateWindowA("STATIC", "clipboard test", WS_POPUP, 0, 0, 1, 1, nullptr,
                                       nullptr, nullptr, nullptr);
  return s_window;
}

UINT PrivateFormat() {
  static UINT s_format = RegisterClipboardFormatA("Quelvane test private format");
  return s_format;
}

// What the clipboard holds before the operation under test.
enum class Earlier {
  kText,           // a text only
  kNothing,        // emptied
  kBitmapOnly,     // a bitmap and no text
  kTextAndOthers,  // a text, a bitmap and a private format
};

const std::string kEarlierClipboardText = "earlier clipboard text\r\n";

// A movable block holding bytes and their NUL, as a program that copies text makes it.
HGLOBAL TextBlock(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
  GlobalUnlock(block);
  return block;
}

void PutOnClipboard(Earlier earlier, const std::string& text = kEarlierClipboardText) {
  ASSERT_TRUE(OpenClipboard(OwnWindow()));
  EmptyClipboard();
  if (earlier == Earlier::kText || earlier == Earlier::kTextAndOthers) {
    ASSERT_NE(SetClipboardData(CF_TEXT, TextBlock(text)), nullptr);
  }
  if (earlier == Earlier::kBitmapOnly || earlier == Earlier::kTextAndOthers) {
    ASSERT_NE(SetClipboardData(CF_BITMAP, CreateBitmap(1, 1, 1, 1, nullptr)), nullptr);
  }
  if (earlier == Earlier::kTextAndOthers) {
    ASSERT_NE(SetClipboardData(PrivateFormat(), TextBlock("private")), nullptr);
  }
  CloseClipboard();
}

struct ClipboardContents {
  bool hasText = false;
  std::string text;             // the bytes before the first NUL of the CF_TEXT block
  bool textTerminated = false;  // the block holds a NUL
  bool hasBitmap = false;
  bool hasPrivate = false;

  bool operator==(const ClipboardContents& other) const {
    return hasText == other.hasText && text == other.text &&
           textTerminated == other.textTerminated && hasBitmap == other.hasBitmap &&
           hasPrivate == other.hasPrivate;
  }
};

std::ostream& operator<<(std::ostream& os, const ClipboardContents& c) {
  os << "{text: ";
  if (c.hasText) {
    os << testing::PrintToString(c.text) << (c.textTerminated ? "" : " (no NUL)");
  } else {
    os << "none";
  }
  return os << ", bitmap: " << c.hasBitmap << ", private: " << c.hasPrivate << "}";
}

ClipboardContents LookAtClipboard() {
  ClipboardContents contents;
  if (!OpenClipboard(OwnWindow())) {
    ADD_FAILURE() << "the test could not open the clipboard to look at it";
    return contents;
  }
  contents.hasBitmap = IsClipboardFormatAvailable(CF_BITMAP);
  contents.hasPrivate = IsClipboardFormatAvailable(PrivateFormat());
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    contents.hasText = true;
    size_t size = GlobalSize(block);
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    const void* nul = std::memchr(bytes, 0, size);
    contents.textTerminated = nul != nullptr;
    contents.text.assign(bytes, nul ? static_cast<const char*>(nul) : bytes + size);
    GlobalUnlock(block);
  }
  CloseClipboard();
  return contents;
}

ClipboardContents TextOnly(const std::string& text) {
  ClipboardContents contents;
  contents.hasText = true;
  contents.text = text;
  contents.textTerminated = true;
  return contents;
}

ClipboardContents TextAndOthers(const std::string& text) {
  ClipboardContents contents = TextOnly(text);
  contents.hasBitmap = contents.hasPrivate = true;
  return contents;
}

// Another process can take the clipboard now, so the code under test has closed it.
void ExpectClipboardClosed() {
  ClipboardHolder other;
  EXPECT_TRUE(other.holding()) << "the clipboard was left open";
}

void ExpectOneNoTextBox(const MessageBoxWatcher& watcher) {
  ASSERT_EQ(watcher.boxes().size(), 1u);
  const ObservedBox& box = watcher.boxes()[0];
  EXPECT_EQ(box.text, kNoTextMessage);
  EXPECT_EQ(box.caption, kWarningCaption);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.buttonCount, 1);
  EXPECT_TRUE(box.hasOkButton);
}

// ---- Counting blocks and failing steps through the import table ----

enum class Fault {
  kNone,
  kClipboardBusy,     // another process holds the clipboard open
  kNoMemory,          // GlobalAlloc gives no block
  kLockFails,         // GlobalLock gives no pointer
  kClipboardRefuses,  // SetClipboardData does not take the block
};

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone: return "none";
    case Fault::kClipboardBusy: return "clipboard busy";
    case Fault::kNoMemory: return "no memory";
    case Fault::kLockFails: return "lock fails";
    case Fault::kClipboardRefuses: return "clipboard refuses the block";
  }
  return "?";
}

class BlockLedger;
BlockLedger* g_ledger = nullptr;  // set by the one live BlockLedger, cleared when it ends

// While alive, records what this program's code does with global memory blocks and meets it
// with one fault; the clipboard-busy fault is a ClipboardHolder of its own.
class BlockLedger {
 public:
  explicit BlockLedger(Fault fault)
      : fault_(fault),
        alloc_("KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(&OnGlobalAlloc)),
        free_("KERNEL32.dll", "GlobalFree", reinterpret_cast<void*>(&OnGlobalFree)),
        lock_("KERNEL32.dll", "GlobalLock", reinterpret_cast<void*>(&OnGlobalLock)),
        unlock_("KERNEL32.dll", "GlobalUnlock", reinterpret_cast<void*>(&OnGlobalUnlock)),
        setData_("USER32.dll", "SetClipboardData", reinterpret_cast<void*>(&OnSetClipboardData)) {
    if (fault == Fault::kClipboardBusy) holder_ = std::make_unique<ClipboardHolder>();
    g_ledger = this;
  }
  ~BlockLedger() { g_ledger = nullptr; }

  // Every hook is in place and, for a busy clipboard, the other process holds it.
  bool ready() const {
    return alloc_.installed() && free_.installed() && lock_.installed() &&
           unlock_.installed() && setData_.installed() &&
           (fault_ != Fault::kClipboardBusy || holder_->holding());
  }

  std::set<HGLOBAL> live;         // allocated by the code and not freed by it
  int frees = 0;
  int locks = 0;                  // GlobalLock calls that gave a pointer
  int unlocks = 0;
  HANDLE handedOver = nullptr;    // the block SetClipboardData took

 private:
  using GlobalAllocFn = HGLOBAL(WINAPI*)(UINT, SIZE_T);
  using GlobalFreeFn = HGLOBAL(WINAPI*)(HGLOBAL);
  using GlobalLockFn = LPVOID(WINAPI*)(HGLOBAL);
  using GlobalUnlockFn = BOOL(WINAPI*)(HGLOBAL);
  using SetClipboardDataFn = HANDLE(WINAPI*)(UINT, HANDLE);

  static HGLOBAL WINAPI OnGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (g_ledger->fault_ == Fault::kNoMemory) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    HGLOBAL block = reinterpret_cast<GlobalAllocFn>(g_ledger->alloc_.original())(flags, bytes);
    if (block) g_ledger->live.insert(block);
    return block;
  }
  static HGLOBAL WINAPI OnGlobalFree(HGLOBAL block) {
    ++g_ledger->frees;
    g_ledger->live.erase(block);
    return reinterpret_cast<GlobalFreeFn>(g_ledger->free_.original())(block);
  }
  static LPVOID WINAPI OnGlobalLock(HGLOBAL block) {
    if (g_ledger->fault_ == Fault::kLockFails) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    LPVOID bytes = reinterpret_cast<GlobalLockFn>(g_ledger->lock_.original())(block);
    if (bytes) ++g_ledger->locks;
    return bytes;
  }
  static BOOL WINAPI OnGlobalUnlock(HGLOBAL block) {
    ++g_ledger->unlocks;
    return reinterpret_cast<GlobalUnlockFn>(g_ledger->unlock_.original())(block);
  }
  static HANDLE WINAPI OnSetClipboardData(UINT format, HANDLE block) {
    if (g_ledger->fault_ == Fault::kClipboardRefuses) return nullptr;
    HANDLE taken =
        reinterpret_cast<SetClipboardDataFn>(g_ledger->setData_.original())(format, block);
    if (taken) g_ledger->handedOver = block;
    return taken;
  }

  Fault fault_;
  std::unique_ptr<ClipboardHolder> holder_;
  ImportHook alloc_, free_, lock_, unlock_, setData_;
};

// ---- The texts ----

struct MessageCase {
  const char* name;
  const char* bytes;
  const wchar_t* text;  // what the user reads
};

std::ostream& operator<<(std::ostream& os, const MessageCase& row) { return os << row.name; }

const MessageCase kMessages[] = {
    {"NoTextMessage", kNoTextMessage, L"テキストデータがありません"},
    {"WarningCaption", kWarningCaption, L"警告"},
};

class ClipboardMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(ClipboardMessages, AreTheCp932BytesOfTheirText) {
  const MessageCase& row = GetParam();
  wchar_t decoded[64] = {};
  int length = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, row.bytes, -1, decoded, 64);
  ASSERT_GT(length, 0) << "not valid CP932";
  EXPECT_EQ(std::wstring(decoded), std::wstring(row.text));
}

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardMessages, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Texts that must pass byte for byte, both ways ----

const std::string kCrLfPairs = "int main(void)\r\n{\r\n\treturn 0;\r\n}\r\n";
// 表示 ends in the trail byte 0x5C, a backslash if read as single bytes; テキスト follows.
const std::string kCp932 = "// \x95\x5c\x8e\xa6 \x83\x65\x83\x4c\x83\x58\x83\x67\r\nint f(void);";
const std::string kLoneLfAndCr = "one\ntwo\rthree\n\r";

// ---- Reading ----

struct ReadCase {
  const char* name;
  Earlier clipboard;
  std::string text;  // the clipboard's text, for kText
  bool noTextBox;    // the box is shown and the string keeps its earlier contents
};

std::ostream& operator<<(std::ostream& os, const ReadCase& row) { return os << row.name; }

const std::string kEarlierString = "the string's earlier contents, longer than the texts read";

const ReadCase kReads[] = {
    {"CrLfPairs", Earlier::kText, kCrLfPairs, false},
    {"Cp932TwoByteCharacters", Earlier::kText, kCp932, false},
    {"LoneLineFeedAndReturn", Earlier::kText, kLoneLfAndCr, false},
    {"EmptyText", Earlier::kText, "", false},
    {"TextBesideOtherFormats", Earlier::kTextAndOthers, kCrLfPairs, false},
    {"EmptiedClipboard", Earlier::kNothing, "", true},
    {"BitmapOnly", Earlier::kBitmapOnly, "", true},
};

class ClipboardRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ClipboardRead, ReplacesTheStringOrSaysThereIsNoText) {
  const ReadCase& row = GetParam();
  PutOnClipboard(row.clipboard, row.text);
  std::string out = kEarlierString;
  MessageBoxWatcher watcher;
  int result;
  int locks, unlocks;
  {
    BlockLedger ledger(Fault::kNone);
    ASSERT_TRUE(ledger.ready());
    result = ReadClipboardText(out);
    locks = ledger.locks;
    unlocks = ledger.unlocks;
  }
  EXPECT_EQ(result, 1);
  if (row.noTextBox) {
    EXPECT_EQ(out, kEarlierString);
    ExpectOneNoTextBox(watcher);
  } else {
    EXPECT_EQ(out, row.text);
    EXPECT_TRUE(watcher.boxes().empty());
  }
  EXPECT_EQ(locks, unlocks) << "the clipboard's block was left locked";
  ExpectClipboardClosed();
}

INSTANTIATE_TEST_SUITE_P(Reading, ClipboardRead, testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

// While the no-text box waits for the user, the rest of the desktop can use the clipboard.
TEST(ClipboardReadBox, IsShownOnlyOnceTheClipboardIsClosed) {
  PutOnClipboard(Earlier::kNothing);
  MessageBoxWatcher watcher;
  bool otherCouldOpen = false;
  watcher.whileShown = [&](const ObservedBox&) {
    ClipboardHolder other;
    otherCouldOpen = other.holding();
  };
  std::string out = kEarlierString;
  EXPECT_EQ(ReadClipboardText(out), 1);
  ExpectOneNoTextBox(watcher);
  EXPECT_TRUE(otherCouldOpen) << "the clipboard was still open while the box was shown";
}

struct ReadFailureCase {
  const char* name;
  Fault fault;
};

std::ostream& operator<<(std::ostream& os, const ReadFailureCase& row) {
  return os << row.name << " (" << FaultName(row.fault) << ")";
}

const ReadFailureCase kReadFailures[] = {
    {"ClipboardHeldByAnotherProgram", Fault::kClipboardBusy},
    {"TextBlockCannotBeLocked", Fault::kLockFails},
};

class ClipboardReadFailure : public testing::TestWithParam<ReadFailureCase> {};

TEST_P(ClipboardReadFailure, ReturnsZeroAndLeavesTheStringAlone) {
  const ReadFailureCase& row = GetParam();
  PutOnClipboard(Earlier::kText, kCrLfPairs);
  std::string out = kEarlierString;
  MessageBoxWatcher watcher;
  int result;
  {
    BlockLedger ledger(row.fault);
    ASSERT_TRUE(ledger.ready());
    result = ReadClipboardText(out);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out, kEarlierString);
  EXPECT_TRUE(watcher.boxes().empty());
  EXPECT_EQ(LookAtClipboard(), TextOnly(kCrLfPairs));
  ExpectClipboardClosed();
}

INSTANTIATE_TEST_SUITE_P(Reading, ClipboardReadFailure, testing::ValuesIn(kReadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Writing ----

struct WriteCase {
  const char* name;
  std::string text;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& row) { return os << row.name; }

const WriteCase kWrites[] = {
    {"CrLfPairs", kCrLfPairs},
    {"Cp932TwoByteCharacters", kCp932},
    {"LoneLineFeedAndReturn", kLoneLfAndCr},
    {"EmptyText", ""},
};

class ClipboardWrite : public testing::TestWithParam<WriteCase> {};

// Whatever the clipboard held, in any format, gives way to the text alone; the block that carried
// it is the clipboard's from then on.
TEST_P(ClipboardWrite, LeavesTheTextAloneOnTheClipboard) {
  const WriteCase& row = GetParam();
  PutOnClipboard(Earlier::kTextAndOthers);
  MessageBoxWatcher watcher;
  int result;
  std::set<HGLOBAL> live;
  HANDLE handedOver;
  int frees, locks, unlocks;
  {
    BlockLedger ledger(Fault::kNone);
    ASSERT_TRUE(ledger.ready());
    result = WriteClipboardText(row.text.c_str());
    live = ledger.live;
    handedOver = ledger.handedOver;
    frees = ledger.frees;
    locks = ledger.locks;
    unlocks = ledger.unlocks;
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(LookAtClipboard(), TextOnly(row.text));
  ASSERT_NE(handedOver, nullptr);
  EXPECT_EQ(live, std::set<HGLOBAL>{handedOver}) << "only the block handed over may remain";
  EXPECT_EQ(frees, 0) << "the block was freed after the clipboard took it";
  EXPECT_EQ(locks, unlocks);
  EXPECT_TRUE(watcher.boxes().empty());
  ExpectClipboardClosed();
}

INSTANTIATE_TEST_SUITE_P(Writing, ClipboardWrite, testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteFailureCase {
  const char* name;
  Fault fault;
  bool clipboardKept;  // else emptied: the write got as far as emptying it
};

std::ostream& operator<<(std::ostream& os, const WriteFailureCase& row) {
  return os << row.name << " (" << FaultName(row.fault) << ")";
}

const WriteFailureCase kWriteFailures[] = {
    {"NoMemoryForTheBlock", Fault::kNoMemory, true},
    {"BlockCannotBeLocked", Fault::kLockFails, true},
    {"ClipboardHeldByAnotherProgram", Fault::kClipboardBusy, true},
    {"ClipboardRefusesTheBlock", Fault::kClipboardRefuses, false},
};

class ClipboardWriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(ClipboardWriteFailure, ReturnsZeroAndLeavesNoBlockBehind) {
  const WriteFailureCase& row = GetParam();
  PutOnClipboard(Earlier::kTextAndOthers);
  MessageBoxWatcher watcher;
  int result;
  std::set<HGLOBAL> live;
  {
    BlockLedger ledger(row.fault);
    ASSERT_TRUE(ledger.ready());
    result = WriteClipboardText(kCrLfPairs.c_str());
    live = ledger.live;
  }
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(live.empty()) << live.size() << " block(s) left allocated";
  EXPECT_EQ(LookAtClipboard(),
            row.clipboardKept ? TextAndOthers(kEarlierClipboardText) : ClipboardContents{});
  EXPECT_TRUE(watcher.boxes().empty());
  ExpectClipboardClosed();
}

INSTANTIATE_TEST_SUITE_P(Writing, ClipboardWriteFailure, testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A text block without its NUL ----

// Wine always ends a CF_TEXT block with a NUL, so the block is made to look shorter than its
// text instead: reading must stop at the block's end, not run on to a NUL behind it.
SIZE_T g_reportedSize = 0;
SIZE_T WINAPI ReportedGlobalSize(HGLOBAL) { return g_reportedSize; }

TEST(ClipboardReadUnterminated, StopsAtTheEndOfTheBlock) {
  PutOnClipboard(Earlier::kText, "int f(void);\r\nint g(void);");
  g_reportedSize = 6;
  std::string out = kEarlierString;
  int result;
  {
    ImportHook size("KERNEL32.dll", "GlobalSize", reinterpret_cast<void*>(&ReportedGlobalSize));
    ASSERT_TRUE(size.installed());
    result = ReadClipboardText(out);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out, "int f(");
  ExpectClipboardClosed();
}

}  // namespace
