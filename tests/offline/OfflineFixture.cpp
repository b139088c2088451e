/*
 * Builds the Offline program's test setup on the online fixture: the simulated memory answers on
 * the monitor, banks are given, and an offline observer and an up/download transfer built on it
 * are made. Teardown runs in the reverse order.
 */
#include "OfflineFixture.h"

#include <chrono>
#include <thread>

#include "COMeasObs.h"
#include "db/Database.h"

namespace kovo::test {

OfflineFixture::OfflineFixture() : OnlineFixture("Offline") {
  memory.Install(*sim);
  GiveBanks();
  offline = std::make_unique<COOfflineMeasObs>(program);
  // The transfer is built on the offline observer, so the destructor resets it first.
  transfer = std::make_unique<COUpDownload>(program, *offline);
  transfer->SetReplyDeadline(kPatienceMs);
}

OfflineFixture::~OfflineFixture() {
  transfer.reset();
  offline.reset();
  obs->Disconnect();
  // The monitor's thread answers from the memory, which goes before the base
  // fixture would stop it.
  sim->Stop();
}

void OfflineFixture::LoadMemory(const std::string& file) {
  // Earlier records are cleared first so that they do not mix with the loaded ones.
  memory.ClearRecords();
  memory.Load(std::string(KOVO_OFFLINE_DATA) + "/" + file);
}

std::vector<std::string> OfflineFixture::LinesStarting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& l : sim->Lines())
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

bool OfflineFixture::Received(const std::string& line) const {
  // Checks again every 5 ms until kPatienceMs has passed.
  for (int waited = 0; waited < kPatienceMs; waited += 5) {
    if (Sent(line)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool OfflineFixture::KeyboardUnlocked() const {
  for (int waited = 0; waited < kPatienceMs; waited += 5) {
    if (!sim->State().keyboardLocked) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void OfflineFixture::ExecuteOnTask(const std::string& sql) {
  platform::CDatabase db;
  db.Open("ODBC;DSN=TARNIC:" + setup->GetDatabaseName());
  db.ExecuteSQL(sql);
  db.Close();
}

}  // namespace kovo::test
