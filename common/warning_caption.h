// What the parts of the tool that raise message boxes share: the boxes' caption. The extraction
// run, the clipboard transfer and the dialog's commands each raise boxes, and none of them takes
// its texts from another's folder, so the one caption they all use lives here, below the three.
#pragma once

// Caption of every box: "警告" (warning), as CP932 bytes. (4 bytes)
inline constexpr char kWarningCaption[] = "\x8c\x78\x8d\x90";
