#pragma once
// Threads kept for passes that go over many rows side by side: a window's
// read hands its columns to them, and a graph its curves. Starting a thread
// for each pass cost more than a small pass itself, and a new thread starts
// on a cold processor.
#include <cstddef>
#include <functional>

namespace platform {

// Calls work(0) to work(count - 1), shared out over the kept threads and the
// calling thread, which takes its part too (so that a call from a work of
// another call, or while every kept thread is busy, still ends); returns
// when every call has returned.
void RunSideBySide(size_t count, const std::function<void(size_t)>& work);

}  // namespace platform
