// Timing for the benchmarks: medians of several runs, and the memchr pass that is the floor.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Timing {
  double seconds = 0;  // the median
  int runs = 0;
};

// The middle one of values (the upper of the two middle ones for an even count); values not empty.
double Median(std::vector<double> values);

// Runs fn at least once; more (up to maxRuns) while the runs so far took less than budget.
Timing Measure(const std::function<void()>& fn, int maxRuns = 7, double budgetSeconds = 4.0);

// One memchr for every line feed of the text: the least any line-start search must do.
size_t CountLineFeeds(const std::string& text);

std::string Seconds(double s);   // "12.3 ms", "4.56 s"
std::string Ratio(double r);     // "1.23x"
std::string Megabytes(size_t bytes);

}  // namespace bench
