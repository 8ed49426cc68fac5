// The texts the tool shows, written in UTF-8 as a reader sees them; the tests compare the
// program's CP932 bytes with the system's conversion of these (Cp932 in dialog_harness.h).
#pragma once

#include <cstdio>
#include <string>

#include "clipboard_state.h"

namespace expected {
inline const char kGreeting[] =
    u8"クリップボードにソースファイルをコピーして、"
    u8"\"関数プロトタイプ生成\"ボタンを押して下さい。";
inline const char kCountFormat[] =
    u8"関数プロトタイプが %d個生成されました。\n"
    u8"このまま、もしくは編集後に\"クリップボードへ\"ボタンを押して下さい。";
inline const char kNotFound[] = u8"関数の定義を見つけられませんでした。";
inline const char kCopied[] = u8"クリップボードへコピーしました。";
inline const char kCopyFailed[] = u8"クリップボードへコピー出来ませんでした。";
inline const char kClipboardBusy[] =
    u8"クリップボードからテキストを読み込めませんでした。\n"
    u8"他のプログラムが使用中の可能性があります。";
inline const char kLimitFormat[] =
    u8"関数プロトタイプを上限の %d個まで生成しました。\n"
    u8"残りのテキストは検索していません。";
inline const char kMatcherError[] =
    u8"正規表現ライブラリでエラーが発生したため、\n"
    u8"検索を中止しました。";
inline const char kOutOfMemory[] = u8"メモリが足りないため、処理を中止しました。";
inline const char kNoDialog[] = u8"ダイアログを作成できませんでした。";
inline const char kWarning[] = u8"警告";

// The boxes of the clipboard read and of the matcher binding.
inline const char kNoTextBox[] = u8"テキストデータがありません";
inline const char kLoadFailedBox[] = u8"Bregexp.dllロードに失敗しました";
inline const char kFunctionLoadFailedBox[] = u8"関数ロードに失敗しました";
inline const char kSearchFailedBox[] = u8"検索に失敗しました";
// The line after kSearchFailedBox when the tool refused a faulty match of the library.
inline const char kMatchWithoutRecord[] = u8"ライブラリが返した一致に位置の記録がありません";
inline const char kMatchOutsideRegion[] = u8"ライブラリが検索範囲の外にある一致を返しました";
}  // namespace expected

// A printf format of the texts above with its number filled in, as CP932 bytes.
inline std::string Formatted(const char* utf8Format, int n) {
  std::string format = Cp932(utf8Format);
  char text[1028];
  std::snprintf(text, sizeof text, format.c_str(), n);
  return text;
}
