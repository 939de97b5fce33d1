#pragma once

#include <string>
#include <vector>

namespace sonvia::bass::test {

// Decodes with the libraries directly, as a program using them on its own
// would, for comparison with the layer's output. Interleaved float.
std::vector<float> decodeWithMpg123(const std::string& path);
std::vector<float> decodeWithFfmpeg(const std::string& path);
std::vector<float> decodeWithSndfile(const std::string& path);

} // namespace sonvia::bass::test
