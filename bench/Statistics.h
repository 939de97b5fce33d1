#pragma once

#include <vector>

// Order statistics of repeated measurements; all return 0 for no samples.
double Median(std::vector<double> samples);
// p in [0, 1], nearest rank.
double Percentile(std::vector<double> samples, double p);
double Maximum(const std::vector<double>& samples);
double Minimum(const std::vector<double>& samples);
