#include "VectorState.h"

namespace platform {

// Out of line, so that no caller keeps a wide value in a register across it;
// narrow values keep their lower halves.
void ClearVectorState() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool wide = __builtin_cpu_supports("avx");
  if (wide) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace platform
