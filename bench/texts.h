// The texts the benchmarks search: real C source taken from Debian's glibc-source tarball at
// run time (nothing of it is kept in the project), and texts made here on purpose.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// About `bytes` of C source (whole lines), the .c files of the glibc tarball in archive order,
// with LF line ends as they stand. Empty, with *problem set, when there is no tarball.
std::string GlibcSource(size_t bytes, std::string* problem);

std::string WithCrlf(const std::string& lf);

// The .c files of the same tarball as a tree on disk: unpacked into folder once (a marker file
// tells a finished unpacking from one cut short) and listed relative to it, in name order.
// Empty, with *problem set, when there is no tarball or it cannot be unpacked.
std::vector<std::string> GlibcTree(const std::string& folder, std::string* problem);

// Lines "ab cd(" up to about `bytes`, then one "{)": a ")" exists but no search can reach it,
// so a backtracker tries every line start against the whole rest of the text.
std::string AdversarialText(size_t bytes);

// Windows-style C with CRLF line ends whose parameter lists carry comments in CP932, some of
// them with characters whose trail byte is "{" or "}" (＋ 81 7B, ± 81 7D, ボ 83 7B).
// *functions: how many function definitions it holds, each with a header the pattern matches.
std::string Cp932WindowsSource(size_t bytes, int* functions);

}  // namespace bench
