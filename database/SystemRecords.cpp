// The record classes of the system database.
#include "CORecBank.h"
#include "CORecBankSet.h"
#include "CORecDBList.h"
#include "CORecGlobal.h"
#include "COSystemSetup.h"
#include "DBUtil.h"
#include "DataContext.h"
#include "ListBox.h"
#include "core/Shell.h"
#include "core/Text.h"

namespace {

// Exchanges a member of another type through a column type, writing the
// member back only when a row was fetched.
template <class Member, class Column>
void Through(platform::CFieldExchange* pFX, void (*rfx)(platform::CFieldExchange*, const char*, Column&), const char* name,
             Member& member) {
  // The column starts from the member's value, so a write sends what the member holds; only a
  // fetch converts the column back, so other exchange operations leave the member untouched. For
  // example, a bool true goes out as the byte 1.
  Column column = static_cast<Column>(member);
  rfx(pFX, name, column);
  if (pFX->GetOperation() == platform::CFieldExchange::Fetch) member = static_cast<Member>(column);
}

// These adapters give RFX_Byte and RFX_Long the plain function-pointer form that Through takes;
// LongField is also called directly for the font height and weight.
void ByteField(platform::CFieldExchange* pFX, const char* name, unsigned char& v) { platform::RFX_Byte(pFX, name, v); }
void LongField(platform::CFieldExchange* pFX, const char* name, int& v) { platform::RFX_Long(pFX, name, v); }

// The four cross columns hold the bank's values against the other gas
// filters, in ascending order, the bank's own filter skipped.
int CrossFilter(int filter, int column) { return column < filter ? column : column + 1; }

// Any stored value at or above kNotSetRead reads as an unset MeasValue; WriteValue writes kNotSet
// for an unset one, so an unset value round-trips.
MeasValue ReadValue(float stored) { return stored < CORecBank::kNotSetRead ? MeasValue(stored) : MeasValue(); }
float WriteValue(const MeasValue& v) { return v.IsValid() ? static_cast<float>(v) : CORecBank::kNotSet; }
// An unset calibration time is stored as time 0, and ReadDate turns 0 back into an unset
// CalibTime, so 0 can never stand for a real date.
platform::CTime WriteDate(const CalibTime& t) { return t.IsValid() ? t.GetTime() : platform::CTime(0); }
CalibTime ReadDate(const platform::CTime& t) {
  CalibTime c;
  if (t.GetTime() != 0) c.SetTime(t);
  return c;
}

}  // namespace

// --- [Global] ---

void CORecGlobal::DoFieldExchange(platform::CFieldExchange* pFX) {
  COSystemSetup* t = m_target;
  // Every exchange needs a target, so SetTarget must come before the set is opened or moved;
  // without one the exchange throws instead of dereferencing null.
  if (t == nullptr) throw platform::CDBException(-1, "The settings row has no target");
  platform::RFX_Text(pFX, "OpenDB", t->m_openDB);
  platform::RFX_Byte(pFX, "ComPort", t->m_comPort);
  LongField(pFX, "FontHeight", t->m_font.lfHeight);
  LongField(pFX, "FontWeight", t->m_font.lfWeight);
  platform::RFX_Byte(pFX, "FontOutPrecision", t->m_fontOutPrecision);
  platform::RFX_Byte(pFX, "FontClipPrecision", t->m_fontClipPrecision);
  platform::RFX_Byte(pFX, "FontQuality", t->m_fontQuality);
  platform::RFX_Byte(pFX, "FontPitchAndFamily", t->m_fontPitchAndFamily);
  // The face name goes into the record's own string, not into the set-up's font.
  platform::RFX_Text(pFX, "FontFaceName", m_fontFaceName);
  // Italic and underline are stored as a 0 or 1 byte and fetched back into the bool members
  // through Through.
  Through<bool, unsigned char>(pFX, ByteField, "FontItalic", t->m_font.lfItalic);
  Through<bool, unsigned char>(pFX, ByteField, "FontUnderline", t->m_font.lfUnderline);
  platform::RFX_Byte(pFX, "HumidityUnit", t->m_humidityUnit);
  platform::RFX_Byte(pFX, "PressureUnit", t->m_pressureUnit);
  platform::RFX_Byte(pFX, "TempUnit", t->m_tempUnit);
  platform::RFX_Byte(pFX, "GasConcUnit", t->m_gasConcUnit);
  platform::RFX_Byte(pFX, "LengthUnit", t->m_lengthUnit);
  platform::RFX_Single(pFX, "NormTemp", t->m_normTemp);
}

// --- [DBList] ---

std::string CORecDBList::GetDefaultSQL() { return m_calibration ? "[DBListCali]" : "[DBList]"; }

void CORecDBList::DoFieldExchange(platform::CFieldExchange* pFX) {
  platform::RFX_Text(pFX, "DBName", m_DBName);
  platform::RFX_Text(pFX, "DBDesc", m_DBDesc);
  platform::RFX_Text(pFX, "DBSerial", m_DBSerial);
}

// --- [Bank] ---

void CORecBank::DoFieldExchange(platform::CFieldExchange* pFX) {
  platform::RFX_Long(pFX, "ID", m_ID);
  platform::RFX_Int(pFX, "Filter", m_Filter);
  platform::RFX_Int(pFX, "Bank", m_Bank);
  platform::RFX_Text(pFX, "GasName", m_GasName);
  platform::RFX_Single(pFX, "MW", m_MW);
  platform::RFX_Date(pFX, "ZeroDate", m_ZeroDate);
  platform::RFX_Single(pFX, "ConcOffset", m_ConcOffset);
  platform::RFX_Date(pFX, "HumiDate", m_HumiDate);
  platform::RFX_Single(pFX, "HumiGain", m_HumiGain);
  platform::RFX_Date(pFX, "SpanDate", m_SpanDate);
  platform::RFX_Byte(pFX, "TwoPoint", m_TwoPoint);
  platform::RFX_Single(pFX, "SpanLow", m_SpanLow);
  platform::RFX_Single(pFX, "SpanHigh", m_SpanHigh);
  platform::RFX_Date(pFX, "CrosDate", m_CrosDate);
  // Cross1 to Cross4 are stored by column position; CrossFilter maps each position to the other
  // filter whose value it holds.
  platform::RFX_Single(pFX, "Cross1", m_Cross[0]);
  platform::RFX_Single(pFX, "Cross2", m_Cross[1]);
  platform::RFX_Single(pFX, "Cross3", m_Cross[2]);
  platform::RFX_Single(pFX, "Cross4", m_Cross[3]);
}

// Setting ID, filter and bank together pick one bank row; the filter restricts the next open or
// requery.
void CORecBank::SelectRow(int setId, int filter, int bank) {
  SetFilter(platform::Format("[ID] = %d AND [Filter] = %d AND [Bank] = %d", setId, filter, bank));
}

void CORecBank::SaveBank(int setId, int filter, int bank, const BankInfo& info) {
  SelectRow(setId, filter, bank);
  // Edits the row the filter found, or adds one; the key columns are assigned afterwards, so a new
  // row gets them as well.
  EditOrAddNew();
  m_ID = setId;
  m_Filter = filter;
  m_Bank = bank;
  m_GasName = info.GetGasName().ToString();
  m_TwoPoint = info.IsTwoPoint() ? 1 : 0;
  // An unset molecular weight is written as 1.0, not as kNotSet, so it reads back as a valid 1.0.
  m_MW = info.GetMW().IsValid() ? static_cast<float>(info.GetMW()) : 1.0f;
  m_ZeroDate = WriteDate(info.GetZeroDate());
  m_HumiDate = WriteDate(info.GetHumiDate());
  m_SpanDate = WriteDate(info.GetSpanDate());
  m_CrosDate = WriteDate(info.GetCrosDate());
  m_SpanLow = WriteValue(info.GetSpanLow());
  m_SpanHigh = WriteValue(info.GetSpanHigh());
  m_ConcOffset = WriteValue(info.GetConcOffset());
  m_HumiGain = WriteValue(info.GetHumiGain());
  // Cross column c holds filter CrossFilter(filter, c); for filter 2, columns 0 to 3 hold filters
  // 0, 1, 3 and 4.
  for (int c = 0; c < 4; ++c) m_Cross[c] = WriteValue(info.GetCross(CrossFilter(filter, c)));
  Update();
}

bool CORecBank::LoadBank(int setId, int filter, int bank, BankInfo& info) {
  SelectRow(setId, filter, bank);
  OpenOrRequery();
  // The filter is cleared right after the query, so later queries are not restricted, while the
  // fetched row stays current for reading below.
  m_strFilter.clear();
  if (!IsOpen() || IsEOF()) return false;
  info.SetGasName(platform::TrimRight(m_GasName));
  // Unlike the other values, the molecular weight is taken as stored, with no not-set check.
  info.SetMW(m_MW);
  info.SetTwoPoint(m_TwoPoint != 0);
  info.SetZeroDate(ReadDate(m_ZeroDate));
  info.SetHumiDate(ReadDate(m_HumiDate));
  info.SetSpanDate(ReadDate(m_SpanDate));
  info.SetCrosDate(ReadDate(m_CrosDate));
  info.SetConcOffset(ReadValue(m_ConcOffset));
  info.SetHumiGain(ReadValue(m_HumiGain));
  info.SetSpanLow(ReadValue(m_SpanLow));
  info.SetSpanHigh(ReadValue(m_SpanHigh));
  for (int c = 0; c < 4; ++c) info.SetCross(CrossFilter(filter, c), ReadValue(m_Cross[c]));
  return true;
}

// The water-vapour filter travels in a bank record: its gain is the first
// concentration factor and its offset the offset factor, as in a gas bank.
void CORecBank::SaveWaterBank(int setId, const WaterInfo& water) {
  // Only the gain, offset and zero and span dates are filled; the record's other columns get
  // whatever a default BankInfo holds. The row is bank 0 of kWaterFilter.
  BankInfo info;
  info.SetGasName("Water Vapour");
  info.SetMW(18.02f);
  info.SetSpanLow(water.GetGain());
  info.SetConcOffset(water.GetConcOffset());
  info.SetZeroDate(water.GetZeroDate());
  info.SetSpanDate(water.GetSpanDate());
  SaveBank(setId, kWaterFilter, 0, info);
}

bool CORecBank::LoadWaterBank(int setId, WaterInfo& water) {
  BankInfo info;
  // When there is no water row, false is returned and the WaterInfo is left unchanged; otherwise
  // only the four fields written by SaveWaterBank are restored.
  if (!LoadBank(setId, kWaterFilter, 0, info)) return false;
  water.m_gain = info.GetSpanLow();
  water.m_concOffset = info.GetConcOffset();
  water.m_zeroDate = info.GetZeroDate();
  water.m_spanDate = info.GetSpanDate();
  return true;
}

// --- [BankSet] ---

CORecBankSet::CORecBankSet(DataContext& context) : m_context(context) {}

void CORecBankSet::DoFieldExchange(platform::CFieldExchange* pFX) {
  platform::RFX_Long(pFX, "ID", m_ID);
  platform::RFX_Byte(pFX, "SetType", m_SetType);
  platform::RFX_Text(pFX, "SerialNum", m_SerialNum);
  platform::RFX_Date(pFX, "SaveDate", m_SaveDate);
  platform::RFX_Text(pFX, "Desc", m_Desc);
  platform::RFX_Text(pFX, "UANum1", m_UANum[0]);
  platform::RFX_Text(pFX, "UANum2", m_UANum[1]);
  platform::RFX_Text(pFX, "UANum3", m_UANum[2]);
  platform::RFX_Text(pFX, "UANum4", m_UANum[3]);
  platform::RFX_Text(pFX, "UANum5", m_UANum[4]);
}

void CORecBankSet::OpenDynaset() {
  // An open set is never reopened, so it keeps the type it was first opened with.
  if (!IsOpen()) Open(dynaset);
}

void CORecBankSet::SetSetup(const MonitorSetup& setup) { m_setup = setup; }

std::string CORecBankSet::GetUANum(int filter) const {
  return filter >= 0 && filter < 5 ? m_UANum[filter] : std::string();
}

int CORecBankSet::GetFreeID() {
  OpenDynaset();
  // The ID filter takes no parameters, so any left from FindSet are dropped first.
  m_filterParams.clear();
  int found = -1;
  // Requeries once for each ID from 0 upward and returns the first ID with no row, the lowest free
  // one; n IDs in use cost n + 1 queries, and -1 comes back only when none up to the bound is
  // free.
  for (int id = 0; id <= 2000000000; ++id) {
    m_strFilter = platform::Format("[ID] = %d", id);
    Requery();
    if (IsEOF()) {
      found = id;
      break;
    }
  }
  m_strFilter.clear();
  return found;
}

int CORecBankSet::FindSet(int setType, const std::string& serial) {
  // Type and serial go in as parameters, not as formatted text.
  m_strFilter = "[SetType] = ? AND [SerialNum] = ?";
  m_filterParams = {platform::CDBParam(setType), TextParam(serial)};
  try {
    OpenDynaset();
    Requery();
  } catch (...) {
    // On failure the filter is cleared before rethrowing, so the set is not left restricted to
    // this query.
    ClearFilter();
    throw;
  }
  int id = IsEOF() ? -1 : m_ID;
  ClearFilter();
  return id;
}

void CORecBankSet::SetUANumbers() {
  // The number as the monitor gave it, "0977" or "____", so that it comes
  // back as it was.
  for (int i = 0; i < 5; ++i) m_UANum[i] = m_setup.GetFilter(i).GetNumber().ToString();
}

int CORecBankSet::WriteSetRow(int setType, const std::string& serial, const std::string& description) {
  OpenDynaset();
  int id = -1;
  bool existing = false;
  // An initial or current set is kept once per type and serial: an existing row is rewritten under
  // its ID, type, serial and description, while any other type always gets a new row.
  if (setType == kInitial || setType == kCurrent) {
    id = FindSet(setType, serial);
    if (id >= 0) {
      // Requerying by the found ID puts the set on that row before Edit.
      m_strFilter = platform::Format("[ID] = %d", id);
      Requery();
      m_strFilter.clear();
      existing = !IsEOF();
    }
  }
  if (existing) {
    Edit();
  } else {
    id = GetFreeID();
    if (id < 0) return -1;
    AddNew();
    m_ID = id;
    m_SetType = static_cast<unsigned char>(setType);
    m_SerialNum = serial;
    m_Desc = description;
  }
  // New or rewritten, the row gets the current save time and the set-up's UA numbers.
  m_SaveDate = platform::CTime::GetCurrentTime();
  SetUANumbers();
  Update();
  return id;
}

void CORecBankSet::SaveBanks(int setId) {
  // Writes 25 gas bank rows (5 filters by 5 banks) and the water row through one bank record, then
  // closes it with its connection.
  platform::WaitCursor wait;
  CORecBank bank;
  for (int f = 0; f < 5; ++f)
    for (int b = 0; b < 5; ++b) bank.SaveBank(setId, f, b, m_setup.GetFilter(f).GetBank(b));
  bank.SaveWaterBank(setId, m_setup.m_water);
  bank.CloseWithDatabase();
}

void CORecBankSet::SaveSet(int setType, const std::string& description, int filter, int bank) {
  IMeasurementLink* link = m_context.Measurement();
  // Nothing is written until the monitor's ID has been retrieved.
  if (link == nullptr || !link->RetrieveMonitorID()) {
    ShowMessage(IDS_NO_MONITOR_ID_FOR_UPLOAD);
    return;
  }
  int id = WriteSetRow(setType, m_setup.m_serial.ToString(), description);
  if (id < 0) {
    ShowMessage(IDS_FILTER_COPY_FAILED);
    return;
  }
  if (setType != kSingle) {
    SaveBanks(id);
    return;
  }
  CORecBank rec;
  // A single set holds one bank: any filter from kWaterFilter up saves the water bank.
  // Out-of-range indices save no bank, though the set row has already been written.
  if (filter >= CORecBank::kWaterFilter)
    rec.SaveWaterBank(id, m_setup.m_water);
  else if (filter >= 0 && bank >= 0 && bank < 5)
    rec.SaveBank(id, filter, bank, m_setup.GetFilter(filter).GetBank(bank));
  rec.CloseWithDatabase();
}

bool CORecBankSet::LoadSet(int setId) {
  SetFilter(platform::Format("[ID] = %d", setId));
  OpenOrRequery();
  m_strFilter.clear();
  if (!IsOpen() || IsEOF()) return false;
  // The UA numbers are assigned and taken by the set-up before the banks are loaded. A missing
  // bank row leaves that bank as it was, since LoadBank's result is ignored.
  for (int i = 0; i < 5; ++i) m_setup.GetFilter(i).m_number.Assign(m_UANum[i]);
  m_setup.TakeUANumbers();
  CORecBank bank;
  for (int f = 0; f < 5; ++f)
    for (int b = 0; b < 5; ++b) bank.LoadBank(setId, f, b, m_setup.GetFilter(f).GetBank(b));
  bank.LoadWaterBank(setId, m_setup.m_water);
  bank.CloseWithDatabase();
  return true;
}

bool CORecBankSet::LoadCurrentSet(const std::string& serial, bool lookOnly) {
  m_strFilter = "[SetType] = ? AND [SerialNum] = ?";
  m_filterParams = {platform::CDBParam(static_cast<int>(kCurrent)), TextParam(serial)};
  OpenOrRequery();
  const bool found = IsOpen() && !IsEOF();
  // The ID is read while the set still stands on the found row, before the filter is cleared.
  const int id = m_ID;
  ClearFilter();
  if (found) return LoadSet(id);
  // With lookOnly an unknown monitor only gives false; otherwise its banks are uploaded and saved
  // as both its initial and its current set.
  if (lookOnly) return false;
  ShowMessage(IDS_MONITOR_NOT_KNOWN);
  IMeasurementLink* link = m_context.Measurement();
  if (link == nullptr || !link->UploadFilterInfo()) return false;
  SetSetup(link->GetMonitorSetup());
  // The initial set's description starts with the save date as day-month-two-digit year.
  const std::string initial = platform::CTime::GetCurrentTime().Format("%d-%m-%y: ") + "Initial banks (Serial: " + serial + ")";
  int initialId = WriteSetRow(kInitial, serial, initial);
  if (initialId >= 0) SaveBanks(initialId);
  int currentId = WriteSetRow(kCurrent, serial, "Current banks (Serial: " + serial + ")");
  if (currentId >= 0) SaveBanks(currentId);
  // True once the upload succeeded, even if a set row could not be written.
  return true;
}

void CORecBankSet::FillList(IListBox& list, int setType) {
  list.ResetContent();
  try {
    OpenOrRequery();
    const std::string serial = m_context.GetMonitorSetup().m_serial.ToString();
    for (; IsOpen() && !IsEOF(); MoveNext()) {
      // Only sets of the monitor in the program's set-up are listed; a copy list also shows the
      // initial sets, and each item's data is the set's ID.
      if (m_SerialNum != serial) continue;
      if (m_SetType != setType && !(setType == kCopy && m_SetType == kInitial)) continue;
      int index = list.AddString(m_Desc);
      list.SetItemData(index, m_ID);
    }
  } catch (const platform::CException&) {
  }
}
