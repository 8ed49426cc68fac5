// The texts that the tool's extraction run shows in its boxes, as CP932 bytes (escaped, so that
// the source stays ASCII), each with its meaning for readers who do not read Japanese; the
// boxes' caption is common/warning_caption.h. A test checks their bytes. The command-line
// companion words the same failures in English itself.
#pragma once

// "Bregexp.dllロードに失敗しました" (loading Bregexp.dll failed).
inline constexpr char kLibraryLoadFailedText[] =
    "Bregexp.dll\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// "関数ロードに失敗しました" (loading the functions failed).
inline constexpr char kFunctionLoadFailedText[] =
    "\x8a\xd6\x90\x94\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// "検索に失敗しました" (the search failed). The reason follows on the next line: the matcher's
// own message, or one of the two texts below.
inline constexpr char kSearchFailedText[] =
    "\x8c\x9f\x8d\xf5\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

// "ライブラリが返した一致に位置の記録がありません" (the match that the library returned has no
// record of where it lies). (46 bytes)
inline constexpr char kMatchWithoutRecordText[] =
    "\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8a\x82\xaa\x95\xd4\x82\xb5\x82\xbd\x88\xea\x92\x76"
    "\x82\xc9\x88\xca\x92\x75\x82\xcc\x8b\x4c\x98\x5e\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9"
    "\x82\xf1";

// "ライブラリが検索範囲の外にある一致を返しました" (the library returned a match that lies
// outside the search region). (46 bytes)
inline constexpr char kMatchOutsideRegionText[] =
    "\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8a\x82\xaa\x8c\x9f\x8d\xf5\x94\xcd\x88\xcd\x82\xcc"
    "\x8a\x4f\x82\xc9\x82\xa0\x82\xe9\x88\xea\x92\x76\x82\xf0\x95\xd4\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd";
