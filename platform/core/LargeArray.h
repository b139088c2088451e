#pragma once
// Arrays of millions of elements (a long task's columns). They take their
// memory as any vector does: asking the kernel for large pages made each
// fault wait while it compacted memory to find one (the usual setting
// compacts on demand for regions that ask), which cost a window's read of
// four million rows a fifth of its processor time.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Leaves a new element of a plain type as it finds it, where std::allocator
// sets it to zero: a column grown by a million rows is then written once.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A column of rows that leave at the front and come at the back, indexed by
// the rows' places counted since it was last emptied. The space of the rows
// gone is given back when asked, a column at a time, so that no one step
// moves every column of a long window.
template <typename T>
class RowArray {
 public:
  const T& operator[](size_t at) const { return m_v[at - m_base]; }
  const T* From(size_t at) const { return m_v.data() + (at - m_base); }
  // The place after the last row, and the first place still held.
  size_t End() const { return m_base + m_v.size(); }
  size_t Base() const { return m_base; }
  const T& back() const { return m_v.back(); }
  void push_back(const T& v) { m_v.push_back(v); }
  void Append(const T* first, size_t n) { m_v.insert(m_v.end(), first, first + n); }
  // n more rows, to be written through the pointer to the first of them
  // (until then they hold anything).
  T* Grow(size_t n) {
    m_v.resize(m_v.size() + n);
    return m_v.data() + (m_v.size() - n);
  }
  void Reserve(size_t rows) { m_v.reserve(m_v.size() + rows); }
  bool Empty() const { return m_v.empty(); }
  // Keeps the rows before the place end.
  void CutAt(size_t end) { m_v.resize(end - m_base); }
  // Gives back the space of the rows before the place at.
  void GiveBack(size_t at) {
    m_v.erase(m_v.begin(), m_v.begin() + static_cast<std::ptrdiff_t>(at - m_base));
    m_base = at;
  }
  void Clear() {
    m_v.clear();
    m_base = 0;
  }

 private:
  std::vector<T, UninitializedAllocator<T>> m_v;
  size_t m_base = 0;
};

}  // namespace platform
