// The dialog as the window system builds it from the template linked into this program, with a
// dialog procedure that does nothing: what the template alone gives, before the program's own
// handlers touch it.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "resource.h"

namespace {

// Checks a dialog and two icons by asking the window system about live objects made from this
// program's own resources. The Dialog fixture creates a fresh modeless dialog before a test and
// destroys it afterwards, and DialogControl adds an index that pairs a row of kControls with the
// child window at the same position. The Icon tests need no dialog and load straight from the
// module. Returning TRUE for WM_INITDIALOG and FALSE for other messages leaves them all to the
// system's default dialog handling.
INT_PTR CALLBACK DoNothingProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::string WindowText(HWND window) {
  // Zeroed first, so a failed call gives an empty string; text beyond 255 bytes is cut.
  char buffer[256] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

std::string ClassName(HWND window) {
  char buffer[64] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return buffer;
}

class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Being modeless, the dialog is returned at once and needs no message loop; the tests query it
    // directly.
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), "IDD_DLG", nullptr, DoNothingProc, 0);
    ASSERT_NE(dialog_, nullptr) << "CreateDialogParamA failed: " << GetLastError();
  }
  void TearDown() override {
    // After a failed SetUp, GoogleTest skips the test body but still runs TearDown, so the handle
    // can be null here. Destroying the dialog destroys its controls too.
    if (dialog_) DestroyWindow(dialog_);
  }

  // The controls in z-order, which for a dialog is the order of the template.
  std::vector<HWND> Controls() const {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      controls.push_back(child);
    return controls;
  }

  HWND dialog_ = nullptr;
};

TEST_F(Dialog, IsCreatedHiddenWithCaptionSystemMenuAndMinimizeBoxOnly) {
  EXPECT_FALSE(IsWindowVisible(dialog_));
  const LONG style = GetWindowLongA(dialog_, GWL_STYLE);
  EXPECT_EQ(style & WS_VISIBLE, 0);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a nonzero
  // test would pass on a mere border.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_NE(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
  EXPECT_EQ(WindowText(dialog_), "Quelvane 1.1");
}

TEST_F(Dialog, ShowingItShowsItsControls) {
  ShowWindow(dialog_, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(dialog_));
  // A child counts as visible only while its parent is too, so the dialog has to be shown first.
  for (HWND control : Controls()) EXPECT_TRUE(IsWindowVisible(control)) << GetDlgCtrlID(control);
}

// The client area is exactly the template's 366 x 296 dialog units in the template's font.
TEST_F(Dialog, ClientAreaIsTheTemplatesSize) {
  // MapDialogRect converts in place, x by a quarter and y by an eighth of the font's base units:
  // with units of 6 by 12, 366 x 296 becomes 549 x 444 pixels.
  RECT want = {0, 0, 366, 296};
  ASSERT_TRUE(MapDialogRect(dialog_, &want));
  RECT got;
  GetClientRect(dialog_, &got);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
}

TEST_F(Dialog, IsCentredOnTheWorkArea) {
  RECT work, window;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(dialog_, &window);
  // Compares the gaps on opposite sides. An odd remainder cannot be split evenly: 445 spare pixels
  // give 222 and 223, hence the tolerance of 1.
  EXPECT_NEAR(window.left - work.left, work.right - window.right, 1);
  EXPECT_NEAR(window.top - work.top, work.bottom - window.bottom, 1);
}

TEST_F(Dialog, FontIsMsGothicAtNinePoints) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA logFont = {};
  ASSERT_TRUE(GetObjectA(font, sizeof logFont, &logFont));
  // The expected name is in CP932 bytes, so the match depends on that being the ANSI code page.
  EXPECT_STREQ(logFont.lfFaceName, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");  // ＭＳ ゴシック
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A negative height means character height without internal leading. At 96 pixels per inch, 9
  // points give 9 * 96 / 72 = 12, so -12.
  EXPECT_EQ(logFont.lfHeight, -MulDiv(9, pixelsPerInch, 72));
}

TEST_F(Dialog, GenerateIsTheDefaultButton) {
  // The reply holds the button's id in the low word and DC_HASDEFID in the high word; it is 0 when
  // there is no default button.
  EXPECT_EQ(SendMessageA(dialog_, DM_GETDEFID, 0, 0), MAKELONG(IDC_GENERATE, DC_HASDEFID));
}

struct ControlRow {
  const char* name;
  int id;
  const char* className;
  const char* text;  // CP932 as GetWindowTextA gives it; null where it is not fixed
};

// Row order matters: a row's index is also the position of its control in the template, so a
// control added or moved there needs the same change here.
const ControlRow kControls[] = {
    {"IDC_GENERATE", IDC_GENERATE, "Button",
     "\x8a\xd6\x90\x94\x83\x76\x83\x8d\x83\x67\x83\x5e\x83\x43\x83\x76\x90\xb6\x90\xac"},  // 関数プロトタイプ生成
    {"IDC_EXIT", IDC_EXIT, "Button", "\x8f\x49\x20\x97\xb9"},  // 終 了
    {"IDC_OUTPUT", IDC_OUTPUT, "Edit", ""},
    {"IDC_TO_CLIPBOARD", IDC_TO_CLIPBOARD, "Button",
     "\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b\x83\x68\x82\xd6"},  // クリップボードへ
    {"IDC_MESSAGE", IDC_MESSAGE, "Static", ""},
    {"IDC_MESSAGE_LABEL", IDC_MESSAGE_LABEL, "Static", "Message Panel:"},
    {"IDC_AUTHOR", IDC_AUTHOR, "Static", nullptr},
    {"IDC_MARK", IDC_MARK, "Static", nullptr},
};

// Dialog already derives from testing::Test, so WithParamInterface adds the parameter alone;
// TestWithParam would bring in a second Test base.
class DialogControl : public Dialog, public ::testing::WithParamInterface<size_t> {};

// Each control is created in template order, of its class, with its text, visible (once the
// dialog is), enabled and out of the tab order.
TEST_P(DialogControl, IsCreatedVisibleEnabledAndNoTabStop) {
  const ControlRow& want = kControls[GetParam()];
  std::vector<HWND> controls = Controls();
  // Fatal, because the index below is valid only if the counts agree.
  ASSERT_EQ(controls.size(), std::size(kControls));
  HWND control = controls[GetParam()];
  EXPECT_EQ(GetDlgCtrlID(control), want.id);
  EXPECT_EQ(ClassName(control), want.className);
  // Null skips the comparison, while "" still demands an empty text.
  if (want.text) {
    EXPECT_EQ(WindowText(control), want.text);
  }
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  // Reads the style bit because IsWindowVisible would be false while the dialog is hidden.
  EXPECT_NE(style & WS_VISIBLE, 0);
  EXPECT_EQ(style & WS_TABSTOP, 0);
  EXPECT_TRUE(IsWindowEnabled(control));
}

INSTANTIATE_TEST_SUITE_P(InTemplateOrder, DialogControl,
                         ::testing::Range(size_t{0}, std::size(kControls)),
                         [](const auto& info) { return std::string(kControls[info.param].name); });

TEST_F(Dialog, MarkShowsTheBitmap) {
  HANDLE image = reinterpret_cast<HANDLE>(
      SendDlgItemMessageA(dialog_, IDC_MARK, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(image, nullptr);
  BITMAP bitmap = {};
  ASSERT_TRUE(GetObjectA(image, sizeof bitmap, &bitmap));
  EXPECT_EQ(bitmap.bmWidth, 16);
  EXPECT_EQ(bitmap.bmHeight, 16);
}

// The author line is drawn in one line, whole, inside its control.
TEST_F(Dialog, AuthorLineFitsItsControl) {
  HWND author = GetDlgItem(dialog_, IDC_AUTHOR);
  ASSERT_NE(author, nullptr);
  const std::string text = WindowText(author);
  // An empty text would measure no width and pass the fit check without proving anything.
  ASSERT_FALSE(text.empty());
  HDC dc = GetDC(author);
  // A fresh device context holds the system font, so the dialog's font must be selected for the
  // measurement to match; the old one is put back before release.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0)));
  SIZE extent = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(author, dc);
  RECT client;
  GetClientRect(author, &client);
  EXPECT_LE(extent.cx, client.right) << text;
  EXPECT_LE(extent.cy, client.bottom) << text;
}

struct IconRow {
  const char* name;
  WORD id;
  int size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in IconRow's namespace;
// without it, a parameter would print as raw bytes.
void PrintTo(const IconRow& row, std::ostream* os) { *os << row.name; }

class Icon : public ::testing::TestWithParam<IconRow> {};

// The window system accepts each icon at its own size, with its colour image and its mask.
TEST_P(Icon, LoadsAtItsSizeWithMask) {
  const IconRow& want = GetParam();
  // Without LR_SHARED the icon belongs to the test, which destroys it at the end.
  HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(want.id),
                                             IMAGE_ICON, want.size, want.size, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info = {};
  // GetIconInfo makes new bitmaps for the mask and the colour image, and the caller has to delete
  // both.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  ASSERT_NE(info.hbmMask, nullptr);
  BITMAP mask = {};
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, want.size);
  EXPECT_NE(info.hbmColor, nullptr);
  // The expectation above is not fatal, so a null colour bitmap can still reach this point.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

INSTANTIATE_TEST_SUITE_P(Both, Icon,
                         ::testing::Values(IconRow{"IDI_APP_LARGE", IDI_APP_LARGE, 32},
                                           IconRow{"IDI_APP_SMALL", IDI_APP_SMALL, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
