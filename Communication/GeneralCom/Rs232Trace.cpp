/*
 * Appends timestamped records of a program's serial traffic and link messages to "rs232.txt" in
 * the chosen folder. Log and Data both go through Write, which opens, appends to and closes the
 * file under the mutex for every record, so the folder can change between records. After each
 * append, a file above the limit is renamed to "rs232bak.txt", replacing any earlier backup.
 */
#include "Rs232Trace.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/Time.h"

std::string Rs232Trace::InFolder(const char* name) const {
  return m_folder.empty() ? name : m_folder + "/" + name;
}

void Rs232Trace::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_folder = folder;
}

void Rs232Trace::Log(const std::string& text) { Write("", text.data(), text.size()); }

void Rs232Trace::Data(const char* tag, const char* data, size_t length) { Write(tag, data, length); }

void Rs232Trace::Write(const char* tag, const char* data, size_t length) {
  // The flag is read before the lock, so a trace that is off takes no lock and touches no file.
  if (!m_on) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string path = InFolder("rs232.txt");
  std::FILE* f = std::fopen(path.c_str(), "a");
  // Standard output gets a line on every record, whether or not the file could be opened.
  std::printf(f ? "The file 'rs232.txt' was opened\n" : "The file 'rs232.txt' was not opened\n");
  std::fflush(stdout);
  if (!f) return;
  const std::string stamp = platform::CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M:%S");
  std::fprintf(f, "%s(%s):", stamp.c_str(), tag);
  std::fwrite(data, 1, length, f);
  std::fclose(f);

  struct stat st {};
  // If stat fails, the file stays where it is and keeps growing until a later record finds it over
  // the limit.
  if (::stat(path.c_str(), &st) == 0 && st.st_size > kRs232TraceLimit) {
    const std::string backup = InFolder("rs232bak.txt");
    std::remove(backup.c_str());
    std::rename(path.c_str(), backup.c_str());
  }
}
