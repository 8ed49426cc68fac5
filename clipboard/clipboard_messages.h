// The texts the clipboard transfer shows the user, as code page 932 bytes; the box's caption is
// common/warning_caption.h.
#pragma once

// "There is no text data": the clipboard held nothing in CF_TEXT when the text was to be read.
inline constexpr char kNoTextMessage[] =
    "\x83\x65\x83\x4c\x83\x58\x83\x67\x83\x66\x81\x5b\x83\x5e\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
    "\x82\xb9\x82\xf1";
