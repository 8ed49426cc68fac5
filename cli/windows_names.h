// File names as the Windows build's messages show them: in the code page of the console the
// messages go to (the ANSI code page when there is none), as cmd.exe users write them.
//
//   C:\work\a.c        C:\work\a.c          a backslash or a drive is nothing special
//   my file.c          "my file.c"          a space or a character special to cmd: in quotes
//   café.c (CP932)     "caf<U+00E9>.c"      a character the code page cannot show
//
// A character that the code page lacks is never replaced by a look-alike (Windows' best fit
// would show café.c as cafe.c, the name of another file): it is written as <U+XXXX>, its code
// point in hex, and so are control characters and the <, > and " that the form itself uses.
// No Windows file name holds <, > or ", so the form can never be the name of another file; the
// name is then put in quotes, as a name holding < or > must be in cmd.
#pragma once

#include <string>
#include <string_view>

// The code page the messages are written in: the console's output code page, else the ANSI one.
unsigned MessageCodePage();

// The name in the bytes of codePage, quoted where cmd would need it.
std::string ShownName(std::wstring_view name, unsigned codePage);

// The text in the bytes of codePage for a message that quotes it otherwise (an unknown option,
// through QuotedAlways): ASCII as it is, control characters too, and <U+XXXX> for a character
// that the code page cannot show.
std::string InCodePage(std::wstring_view text, unsigned codePage);
