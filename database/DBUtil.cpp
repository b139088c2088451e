/*
 * Implements the shared helpers: message boxes from string-table ids or plain text, exception
 * reports, byte and 32-bit flag helpers, the ODBC time-stamp literal, the first comment event's
 * text, view updates and opening the manual. Every message goes through platform::MessageBox with
 * only an OK button, and database failures reach the user through ReportException unless the
 * task's file is gone.
 */
#include "DBUtil.h"

#include "COException.h"
#include "COSystemSetup.h"
#include "DBDoc.h"
#include "DataContext.h"
#include "core/MessageSink.h"
#include "core/Shell.h"
#include "core/StringTable.h"
#include "db/Database.h"

void ShowMessage(unsigned id) { platform::MessageBox(platform::LoadString(id), platform::MB_OK); }

void ShowMessageText(std::string text) { platform::MessageBox(text, platform::MB_OK); }

void ShowMessageWithReason(unsigned id, const std::string& why) {
  platform::MessageBox(platform::LoadString(id) + (why.empty() ? std::string() : "\n\n" + why), platform::MB_OK);
}

void ShowExceptionMessage(const platform::CException& e) { platform::MessageBox(e.GetMessage(), platform::MB_OK); }

void ShowCOExceptionMessage(const COException& e) { ShowExceptionMessage(e); }

void ReportException(unsigned id, const platform::CException& e) {
  platform::MessageBox(platform::LoadString(id) + "\n\n" + e.GetMessage(), platform::MB_OK);
}

void ReportTaskReadError(DataContext& context, const platform::CException& e) {
  // Once the file is gone, the set-up's notice replaces the database error, and an empty notice
  // shows nothing at all.
  if (!context.Setup().IsTaskFileGone()) {
    ReportException(IDS_DB_ERROR, e);
    return;
  }
  const std::string gone = context.Setup().TakeTaskFileGoneNotice();
  if (!gone.empty()) ShowMessageText(gone);
}

void ReportTaskReadError(DataContext& context, const std::string& error) {
  // The reason is wrapped as a database exception (native code -1, SQLSTATE HY000) so that both
  // overloads share one path.
  ReportTaskReadError(context, platform::CDBException(-1, error, "HY000"));
}

bool IsDiskFull(const platform::CException& e) {
  // Only a database exception can report a full disk; any other exception gives false.
  const auto* db = dynamic_cast<const platform::CDBException*>(&e);
  return db != nullptr && db->IsDiskFull();
}

void RunReportingDatabaseErrors(const std::function<void()>& run) {
  try {
    run();
  } catch (const platform::CException& e) {
    ReportException(IDS_DB_ERROR, e);
  }
}

void SetBitFlag(unsigned char* flags, int bit, bool on) {
  // The index goes to unsigned before the modulo, so -1 gives 31 and 9 gives 9; both exceed 7 and
  // leave the byte unchanged.
  unsigned b = static_cast<unsigned>(bit) % 32;
  if (flags == nullptr || b > 7) return;
  if (on)
    *flags = static_cast<unsigned char>(*flags | (1u << b));
  else
    *flags = static_cast<unsigned char>(*flags & ~(1u << b));
}

bool IsBitFlagSet(unsigned char flags, int bit) {
  unsigned b = static_cast<unsigned>(bit) % 32;
  return b < 8 && (flags & (1u << b)) != 0;
}

void SetBitFlag32(uint32_t* flags, int bit, bool on) {
  if (flags == nullptr) return;
  // Bit 33 sets bit 1, and -1 sets bit 31.
  uint32_t mask = 1u << (static_cast<unsigned>(bit) % 32);
  if (on)
    *flags |= mask;
  else
    *flags &= ~mask;
}

bool IsBitSet(uint32_t flags, int bit) { return (flags & (1u << (static_cast<unsigned>(bit) % 32))) != 0; }

std::string FormatOdbcTimestamp(const platform::CTime& time) { return time.Format("{ts '%Y-%m-%d %H:%M:%S'}"); }

std::string GetFirstEventText(const std::vector<COEvent>& events) {
  for (const COEvent& e : events)
    if (e.GetType() == COEvent::typeComment) return e.GetText();
  return std::string();
}

void UpdateAllViewsOfDoc(DataContext& context, long hint) {
  if (!context.Setup().IsMeasDatabaseOpen()) return;
  if (CDocument* doc = context.Document()) doc->UpdateAllViews(nullptr, hint, nullptr);
}

bool OpenManual(const COSystemSetup& setup) {
  const std::string folder = setup.GetProgramFolder();
  bool opened = false;
  {
    // The wait cursor ends with this block, before any failure message appears.
    platform::WaitCursor wait;
    // The file name is appended straight to the folder, and the folder is also passed as the
    // directory to open it in.
    opened = platform::OpenWithDesktop(folder + platform::LoadString(IDS_MANUAL_FILE), folder);
  }
  if (!opened) ShowMessage(IDS_OPEN_MANUAL_FAILED);
  return opened;
}
