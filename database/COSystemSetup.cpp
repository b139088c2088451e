/*
 * Holds the suite's system settings and the task that is open. It builds the paths of data and
 * prototype database files under the program folder, creates missing databases from built-in
 * scripts, and registers a data source for each kind of file. It also claims the system and task
 * files while they are in use. The task list is read and extended through m_dbList, and the
 * [Global] row through m_global, which is kept in edit mode for Save. OpenSystemDatabase must
 * succeed before the list or settings are used. Creating a task names it from its description and
 * copies the prototype into it.
 */
#include "COSystemSetup.h"

#include <filesystem>

#include "COException.h"
#include "COGenSub.h"
#include "DBFiles.h"
#include "DBUtil.h"
#include "DataContext.h"
#include "FilterData.h"
#include "ListBox.h"
#include "Schema.h"
#include "core/App.h"
#include "core/MessageSink.h"
#include "core/StringTable.h"
#include "core/Text.h"
#include "db/DataSource.h"
#include "db/FileClaim.h"
#include "db/Utf8.h"

namespace {

// The display font's face name holds 31 characters, whatever the column holds.
constexpr size_t kFaceNameChars = 31;

const char* const kSystemDescription = "KovoPC Software System Database";
const char* const kMeasDescription = "KovoPC Software Measurement Database";
const char* const kCaliDescription = "KovoPC Software Calibration Database";

}  // namespace

COSystemSetup::COSystemSetup(DataContext& context) : m_context(context), m_dbList(context.Profile().calibrationTasks) {
  m_font = platform::LOGFONT();
  m_font.lfWeight = 0;
}

COSystemSetup::~COSystemSetup() = default;

std::string COSystemSetup::GetProgramFolder() const {
  // Worked out on the first call and cached; a trailing '/' is added when missing so that file
  // names can be appended directly: "prog" becomes "prog/".
  if (!m_programFolderSet) {
    m_programFolder = platform::ProgramFolder();
    if (m_programFolder.empty() || m_programFolder.back() != '/') m_programFolder += '/';
    m_programFolderSet = true;
  }
  return m_programFolder;
}

std::string COSystemSetup::DataFile(const std::string& name) const {
  return GetProgramFolder() + dbfiles::kDataFolder + name + dbfiles::kExtension;
}

std::string COSystemSetup::PrototypeFile(const std::string& name) const {
  return GetProgramFolder() + dbfiles::kPrototypeFolder + name + dbfiles::kExtension;
}

// --- settings ---

platform::LOGFONT COSystemSetup::GetSmallFont() {
  platform::LOGFONT f = m_font;
  // Two thirds of the display font's size, truncated toward zero by integer division: height -12
  // gives -8, and width 14 gives 9.
  f.lfHeight = f.lfHeight * 2 / 3;
  f.lfWidth = f.lfWidth * 2 / 3;
  return f;
}

void COSystemSetup::SetComPort(unsigned char port) {
  m_comPort = port;
  // A live measurement link is handed the new port at once; with no link only the stored value
  // changes.
  if (IMeasurementLink* link = m_context.Measurement()) link->SetPort(port);
}

std::string COSystemSetup::GetHumidityUnitText() const { return GetHumidityUnit().GetText(GetTempUnit()); }
std::string COSystemSetup::GetPressureUnitText() const { return GetPressureUnit().GetText(); }
std::string COSystemSetup::GetGasConcUnitText() const { return GetGasConcUnit().GetText(); }
std::string COSystemSetup::GetLengthUnitText() const { return GetLengthUnit().GetText(); }

void COSystemSetup::SetNormTemp(float value) {
  // Kept in Celsius whatever the display unit: the value is converted from the current unit here,
  // and GetNormTempIn converts it back.
  m_normTemp = GetTempUnit().Convert(COTempUnit(COTempUnit::celsius), value);
}

double COSystemSetup::GetNormTemp() const { return GetNormTempIn(GetTempUnit()); }

double COSystemSetup::GetNormTempIn(const COTempUnit& unit) const {
  return COTempUnit(COTempUnit::celsius).Convert(unit, m_normTemp);
}

// --- the open task ---

void COSystemSetup::SetMeasDatabaseOpen(bool open) {
  // A program of stored tasks only keeps no observers that care.
  if (open && !m_context.Profile().storedOnly) m_context.GenSub().Notify(eDBChanged);
  // Observers are notified before the flag changes.
  m_measDatabaseOpen = open;
  // Closing releases the claim on the task file.
  if (!open) m_taskClaim.reset();
}

bool COSystemSetup::CanCloseDatabase() {
  // With no task open there is nothing to close.
  if (!m_measDatabaseOpen) return true;
  IMeasurementLink* link = m_context.Measurement();
  if (link != nullptr && link->GetState() == MeasState::active) {
    // Cancel keeps the task open and the measurement running, and returns false.
    if (platform::MessageBox(platform::LoadString(IDS_STOP_MEASUREMENT), platform::MB_OKCANCEL) != platform::IDOK) return false;
    link->StopMeasurement();
  }
  // The window store is saved before the task is marked closed.
  if (IWindowStore* store = m_context.WindowStore()) store->Save();
  SetMeasDatabaseOpen(false);
  return true;
}

// --- the system database ---

bool COSystemSetup::OpenSystemDatabase() {
  try {
    // A fresh installation makes its databases from the scripts it carries.
    struct Needed {
      std::string file;
      const char* name;
      const char* description;
      const char* script;
    } needed[] = {
        {DataFile(dbfiles::kSystemName), dbfiles::kSystemName, kSystemDescription, schema::System()},
        {PrototypeFile(dbfiles::kMeasName), dbfiles::kMeasName, kMeasDescription, schema::Measurement()},
        {PrototypeFile(dbfiles::kCaliName), dbfiles::kCaliName, kCaliDescription, schema::Calibration()},
    };
    for (const Needed& n : needed) {
      std::error_code ec;
      // Only missing files are created; because exists with an error_code returns false on error,
      // an unreadable path is treated as missing.
      if (!std::filesystem::exists(n.file, ec))
        platform::db::CreateDatabase(dbfiles::DataSourceName(n.name), n.description, n.file, n.script);
    }
    // Claimed for the whole run: its filter banks are not restored under the program.
    std::string why;
    auto claim = platform::db::FileClaim::Take(DataFile(dbfiles::kSystemName), platform::db::FileClaim::Kind::Use, &why);
    if (!claim) {
      // A refused claim keeps its reason for the caller and stops before any data source is
      // registered.
      m_systemFailure = why;
      return false;
    }
    ConfigDataSource(dbfiles::kSystem);
    dbfiles::CheckSystemFile();
    // The claim is kept only once the data source and the file check have passed; an exception
    // before that drops it with the local.
    m_systemClaim = std::move(claim);
    m_dbList.Open(platform::CRecordset::dynaset);
    m_global.SetTarget(this);
    m_global.Open(platform::CRecordset::dynaset);
    // The row is left in edit mode, which Save relies on when it calls Update and then starts the
    // next edit.
    m_global.Edit();
    m_font.lfFaceName = platform::db::TruncateUtf8(m_global.m_fontFaceName, kFaceNameChars);
  } catch (const platform::CException& e) {
    m_systemFailure = e.GetMessage();
    return false;
  } catch (const std::exception& e) {
    m_systemFailure = e.what();
    return false;
  }
  // A success clears the reason of an earlier failure.
  m_systemFailure.clear();
  return true;
}

void COSystemSetup::Save() {
  try {
    m_global.m_fontFaceName = platform::db::TruncateUtf8(m_font.lfFaceName, kFaceNameChars);
    // Update writes the pending edit, and Edit opens a new one so the next Save finds the row
    // ready.
    m_global.Update();
    m_global.Edit();
  } catch (const platform::CException& e) {
    // A failure is shown, not thrown, so the caller cannot tell it happened.
    ShowExceptionMessage(e);
  }
}

// Unguarded: a failure passes to the dialog that asked.
void COSystemSetup::ReadTaskList() {
  // The filter is cleared so each read lists every task; an open set is requeried, otherwise it is
  // opened.
  m_dbList.ClearFilter();
  if (m_dbList.IsOpen())
    m_dbList.Requery();
  else
    m_dbList.Open();
}

void COSystemSetup::FillDatabaseList(IListBox& list, std::vector<std::string>& serials) {
  ReadTaskList();
  IMeasurementLink* link = m_context.Measurement();
  // Every task is listed when there is no link, when the link is offline, or when the program only
  // shows stored tasks; otherwise only tasks with the monitor's serial are listed.
  const bool all = link == nullptr || link->IsOffline() || m_context.Profile().storedOnly;
  const std::string serial = m_context.GetMonitorSetup().m_serial.ToString();
  for (; !m_dbList.IsEOF(); m_dbList.MoveNext()) {
    if (!all && m_dbList.m_DBSerial != serial) continue;
    int index = list.AddString(m_dbList.m_DBDesc);
    list.SetItemString(index, m_dbList.m_DBName);
    // Keeps serials in the list's order even when the list inserts at a sorted position: the
    // serial goes at the item's index, and a negative index or one past the end appends.
    size_t at = index < 0 ? serials.size() : std::min(static_cast<size_t>(index), serials.size());
    serials.insert(serials.begin() + static_cast<std::ptrdiff_t>(at), m_dbList.m_DBSerial);
  }
}

bool COSystemSetup::IsDescriptionInList(const std::string& description) {
  ReadTaskList();
  for (; !m_dbList.IsEOF(); m_dbList.MoveNext())
    if (m_dbList.m_DBDesc == description) return true;
  return false;
}

// --- data sources and task files ---

void COSystemSetup::ConfigDataSource(int kind) {
  std::string name;
  std::string file;
  // The measurement description is the default; the system and calibration cases replace it.
  const char* description = kMeasDescription;
  switch (kind) {
    case dbfiles::kSystem:
      name = dbfiles::kSystemName, file = DataFile(name), description = kSystemDescription;
      break;
    case dbfiles::kMeasPrototype:
      name = dbfiles::kMeasName, file = PrototypeFile(name);
      break;
    case dbfiles::kCaliPrototype:
      name = dbfiles::kCaliName, file = PrototypeFile(name), description = kCaliDescription;
      break;
    case dbfiles::kMeasTask:
      name = m_databaseName, file = DataFile(name);
      break;
    case dbfiles::kCaliTask:
      name = m_databaseName, file = DataFile(name), description = kCaliDescription;
      break;
    default:
      // An unknown kind is refused before anything is registered.
      throw COException(IDS_CREATE_DATASOURCE_FAILED);
  }
  try {
    platform::db::RegisterDataSource(dbfiles::DataSourceName(name), description, file);
  } catch (const platform::CException& e) {
    // With the reason: a data-source file that cannot be written is the
    // person's to mend. Told once, by the caller, which says what failed.
    const auto* db = dynamic_cast<const platform::CDBException*>(&e);
    // The file name is added only when the failure is a database exception.
    throw COException(IDS_CREATE_DATASOURCE_FAILED, e.GetMessage(), db != nullptr ? db->m_strFile : std::string());
  }
}

void COSystemSetup::OpenTaskFile(int kind) {
  const std::string file = DataFile(m_databaseName);
  std::string why;
  // Claimed before it is looked at: what is there then stays while the task is open.
  auto claim = platform::db::FileClaim::Take(file, platform::db::FileClaim::Kind::Use, &why);
  if (!claim) throw COException(IDS_OPEN_TASK_FAILED, why, file);
  std::error_code ec;
  // A path that exists but is not a regular file, or whose status cannot be read, is refused with
  // the error text or "not a file".
  if (!std::filesystem::is_regular_file(std::filesystem::status(file, ec)))
    throw COException(IDS_OPEN_TASK_FAILED, file + ": " + (ec ? ec.message() : std::string("not a file")), file);
  ConfigDataSource(kind);
  // The new claim replaces the previous task's only after its data source is registered, and the
  // file-gone notice may be given once more.
  m_taskClaim = std::move(claim);
  m_taskGoneTold = false;
}

std::unique_ptr<platform::db::FileClaim> COSystemSetup::ClaimTaskRun(std::string* why, bool* held) {
  return platform::db::FileClaim::Take(DataFile(m_databaseName), platform::db::FileClaim::Kind::Run, why, held);
}

bool COSystemSetup::IsTaskFileGone() const { return m_taskClaim && m_taskClaim->FileIsGone(); }

std::string COSystemSetup::TakeTaskFileGoneNotice() {
  // Returns empty once the notice has been given, or while the file is still there, so the message
  // comes at most once for each opened task.
  if (m_taskGoneTold || !IsTaskFileGone()) return std::string();
  m_taskGoneTold = true;
  return platform::Format(platform::LoadString(IDS_TASK_FILE_GONE).c_str(), m_taskClaim->File().c_str());
}

bool COSystemSetup::DatabaseExists(const std::string& name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(DataFile(name), ec);
}

std::string COSystemSetup::NameFromDescription(const std::string& description) {
  // Pads the description to 8 characters, upper-cases letters and turns every other byte into 'A':
  // "pump 2" gives "PUMPAAAA".
  std::string name = description.substr(0, 8) + std::string(8, ' ');
  name.resize(8);
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
    c = u >= 'A' && u <= 'Z' ? static_cast<char>(u) : 'A';
  }
  return name;
}

std::string COSystemSetup::NextName(const std::string& name) {
  std::string next = name;
  // The last name wraps round to the first.
  if (next == "ZZZZZZZZ") return "AAAAAAAA";
  // Counted up like a number whose least significant digit comes first.
  for (char& c : next) {
    // "ZZBAAAAA" becomes "AACAAAAA": each leading Z turns to A and carries into the next
    // character.
    if (c != 'Z') {
      ++c;
      break;
    }
    c = 'A';
  }
  return next;
}

void COSystemSetup::CreateMeasDatabase(const std::string& description) {
  const bool cali = m_context.Profile().calibrationTasks;
  std::string name = NameFromDescription(description);
  const std::string first = name;
  // Names are tried in NextName order, starting from the one the description gives; once all of
  // them are taken, the loop comes back to the first.
  while (DatabaseExists(name)) {
    name = NextName(name);
    // Every name taken: there is nothing left to try.
    if (name == first) throw COException(IDS_COPY_FILE_FAILED);
  }
  // The task becomes current only once it exists, so a failure leaves the
  // previous one in place, unlisted tasks nowhere and no half-made file.
  const std::string previous = m_databaseName;
  m_databaseName = name;
  try {
    // The prototype's data source has to be registered before the prototype can be copied by name.
    ConfigDataSource(cali ? dbfiles::kCaliPrototype : dbfiles::kMeasPrototype);
    try {
      platform::db::CopyDatabase(dbfiles::DataSourceName(cali ? dbfiles::kCaliName : dbfiles::kMeasName),
                                 DataFile(name));
    } catch (const platform::CException&) {
      // The copy failure is shown here and then thrown on.
      ShowMessage(IDS_COPY_FILE_FAILED);
      throw COException(IDS_COPY_FILE_FAILED);
    }
    try {
      OpenTaskFile(cali ? dbfiles::kCaliTask : dbfiles::kMeasTask);
      AddDatabaseToList(name, description);
    } catch (...) {
      // A task nobody can find in the list is no task: its file goes too.
      if (m_taskClaim && m_taskClaim->File() == DataFile(name)) m_taskClaim.reset();
      std::error_code ec;
      std::filesystem::remove(DataFile(name), ec);
      // The claim's lock file goes with the task file.
      std::filesystem::remove(platform::db::FileClaim::LockFile(DataFile(name)), ec);
      throw;
    }
  } catch (...) {
    // Any failure brings back the previous task's name.
    m_databaseName = previous;
    throw;
  }
}

void COSystemSetup::AddDatabaseToList(const std::string& name, const std::string& description) {
  if (!m_dbList.IsOpen()) m_dbList.Open(platform::CRecordset::dynaset);
  m_dbList.AddNew();
  m_dbList.m_DBName = name;
  m_dbList.m_DBDesc = description;
  // A new task records the serial of the monitor that is set up now, which FillDatabaseList
  // filters on.
  m_dbList.m_DBSerial = m_context.GetMonitorSetup().m_serial.ToString();
  m_dbList.Update();
}

void COSystemSetup::FillMonitorUnits(MonitorSetup& s) const {
  s.m_humiUnit = GetHumidityUnit().GetUnit();
  s.m_lengthUnit = GetLengthUnit().GetUnit();
  s.m_concUnit = GetGasConcUnit().GetUnit();
  s.m_presUnit = GetPressureUnit().GetUnit();
  s.m_tempUnit = GetTempUnit().GetUnit();
  // The norm temperature goes out in the current temperature unit, narrowed to float.
  s.m_normTemp = static_cast<float>(GetNormTemp());
}
