// Timing helpers.
#include "measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

// Takes its own copy because sorting reorders it; four values give index 2, the third smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Timing Measure(const std::function<void()>& fn, int maxRuns, double budgetSeconds) {
  std::vector<double> times;
  double total = 0;
  // The budget is checked only before a run, so the last one may overshoot: runs of 1.5 s against
  // 4 s stop after three, at 4.5 s. maxRuns must be at least 1, since Median needs a value.
  while (static_cast<int>(times.size()) < maxRuns && (times.empty() || total < budgetSeconds)) {
    auto start = std::chrono::steady_clock::now();
    fn();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.push_back(t);
    total += t;
  }
  return Timing{Median(times), static_cast<int>(times.size())};
}

size_t CountLineFeeds(const std::string& text) {
  size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
    ++count;
    // Steps past the line feed just found, or memchr would return it again. After a final line
    // feed p equals end, and the zero length ends the loop.
    ++p;
  }
  return count;
}

std::string Seconds(double s) {
  char buffer[32];
  if (s < 1e-3) {
    std::snprintf(buffer, sizeof buffer, "%.1f us", s * 1e6);
  } else if (s < 1) {
    std::snprintf(buffer, sizeof buffer, "%.2f ms", s * 1e3);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f s", s);
  }
  return buffer;
}

std::string Ratio(double r) {
  char buffer[32];
  // The precision is chosen before rounding: 1.234 gives "1.23x" and 12.3 gives "12x".
  std::snprintf(buffer, sizeof buffer, r < 10 ? "%.2fx" : "%.0fx", r);
  return buffer;
}

std::string Megabytes(size_t bytes) {
  char buffer[32];
  // Whole-number division drops the remainder below 1 MB, so 1536 bytes show as "1 KB" and 1000 as
  // "0 KB".
  if (bytes < 1024 * 1024) {
    std::snprintf(buffer, sizeof buffer, "%zu KB", bytes / 1024);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f MB", bytes / (1024.0 * 1024.0));
  }
  return buffer;
}

}  // namespace bench
