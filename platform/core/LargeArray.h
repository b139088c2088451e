#pragma once
// Arrays of millions of elements (a long task's columns). They take their
// memory as any vector does: asking the kernel for large pages made each
// fault wait while it compacted memory to find one (the usual setting
// compacts on demand for regions that ask), which cost a window's read of
// four million rows a fifth of its processor time.
#include <vector>

namespace platform {

template <typename T>
using LargeVector = std::vector<T>;

}  // namespace platform
