/*
 * Turns each monitor operation into one request line built from formatter items and, for a query,
 * parses the reply with scanner items and then the "\r\n\n" terminator. Every Query passes through
 * sendQuery. After a failed exchange (m_stale), resync discards buffered input, sends "ID?" and
 * reads up to the identity line, and after the next request dropOwedIdentities skips identity
 * lines the monitor still owed. A failure while reading a reply, resyncing or skipping sets
 * m_stale again, so the next query repeats the recovery. Unit keywords come from tables indexed by
 * unit number, and relay and alarm-limit requests go behind an enable command.
 */
#include "CommKovo.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "COAirPressure.h"
#include "COMeas.h"
#include "Exceptions.h"
#include "InstrumentInfo.h"
#include "MonitorScans.h"
#include "Rs232Trace.h"
#include "StringMatcher.h"

namespace {

// Ends every query reply and each identity line that resync looks for, so the matchers compare the
// terminator too.
const char kTerminator[] = "\r\n\n";
const char kLeakDetectorType[] = "Tebb";

// Set-up numbers go out with one decimal, calibration values in the exponent
// form.
PrintFloat Decimal(float value) { return PrintFloat(value, 1); }
PrintCalibval Exponent(MeasValue value) { return PrintCalibval(value, 0); }

// "F_C,2": a filter and the number of one of its banks.
PrintColl FilterAndBank(FilterPos filter, BankNo bank) {
  PrintColl items;
  items.Add(PrintStr(filter.GetText())).Add(PrintChar(',')).Add(PrintInt(bank.GetNumber()));
  return items;
}

// The monitor's keyword for each unit kind of the suite.
const char* const kLengthKeywords[] = {"U_METER", "U_FEET"};
// Indexed by the unit's GetUnit number, and several numbers share a keyword: humidity units 0 to 2
// all send U_MG_M3.
const char* const kHumiKeywords[] = {"U_MG_M3", "U_MG_M3", "U_MG_M3", "U_PPM", "U_PPM", "U_PPM", "U_TDEW", "U_kPa"};
const char* const kPressureKeywords[] = {"U_MBAR", "U_MMHG", "U_kPa", "U_MBAR"};
const char* const kTempKeywords[] = {"U_KE", "U_CE", "U_FA"};
const char* const kConcKeywords[] = {"U_MG_M3", "U_MG_M3", "U_MG_M3", "U_PPM", "U_PPM", "U_PPM"};

template <size_t N>
const char* KeywordOf(const char* const (&keywords)[N], int kind) {
  // Any number outside the table, negative ones included, gives null. Temperature unit 3 in a
  // table of three yields null, and sendUnit then only logs.
  return kind >= 0 && static_cast<size_t>(kind) < N ? keywords[kind] : nullptr;
}

}  // namespace

// Reader and writer both go through the one connection, so input left over from one exchange is
// seen by the next.
CommKovo::CommKovo(TransConn* conn, const InstrumentInfo& instrument)
    : m_instrument(instrument), m_conn(conn), m_src(conn), m_sink(conn) {}

void CommKovo::open() { m_conn->Open(); }

void CommKovo::close() { m_conn->Close(); }

void CommKovo::sendCommand(const Prints& request) {
  request.Print(m_sink);
  // A line feed ends every request; the monitor's replies end with "\r\n\n" instead.
  m_sink.Put('\n');
  // Flushed before returning, so the request is out before a query starts reading its reply.
  m_sink.Flush();
}

void CommKovo::sendQuery(const Prints& request) {
  // A reply the monitor still owes for a failed exchange (a late one, or the
  // answer to the link's re-sent request) would be taken for this one.
  if (m_stale) resync();
  sendCommand(request);
  // std::exchange clears the flag, so only the first request after a resync skips owed identity
  // lines. The skip runs after the request is sent because it peeks, and so waits for the reply
  // that follows those lines.
  if (!std::exchange(m_resynced, false)) return;
  try {
    dropOwedIdentities();
  } catch (...) {
    // If the skipping fails, the input is again at an unknown place, so the next query resyncs
    // too.
    m_stale = true;
    throw;
  }
}

void CommKovo::Query(const Prints& request, const Scans& reply) {
  sendQuery(request);
  try {
    // The reply's own fields come first, then its fixed terminator; a reply with extra or missing
    // characters fails here.
    reply.Scan(m_src);
    ScanFixStr(kTerminator).Scan(m_src);
  } catch (...) {
    // Any failure, of the link or of a parser, leaves an unknown part of the reply unread, so the
    // next query resyncs first; the exception goes on to the caller.
    m_stale = true;
    throw;
  }
}

std::vector<std::string> CommKovo::identityLines() const {
  const std::string type = m_instrument.GetType();
  // The short identity, e.g. "Q&T X\r\n\n" for type X.
  std::vector<std::string> lines{"Q&T " + type + kTerminator};
  // Before the identity is published its type is not known, and a leak
  // detector names itself all the same.
  if (type.empty()) lines.push_back(std::string("Q&T ") + kLeakDetectorType + kTerminator);
  return lines;
}

void CommKovo::resync() {
  // Cleared first and set again by any failure below, so a resync that fails is repeated on the
  // next query.
  m_stale = false;
  // Drops what is already buffered from the failed exchange; anything still arriving is read
  // through by the loop below.
  m_src.Discard();
  const std::vector<std::string> lines = identityLines();
  std::vector<StringMatcher> matchers;
  // One matcher per possible line. Each sees every character, and the loop ends when any one has
  // found its whole line.
  for (const std::string& line : lines) matchers.emplace_back(line.c_str());
  auto found = [&] {
    return std::any_of(matchers.begin(), matchers.end(), [](const StringMatcher& m) { return m.IsFound(); });
  };
  // The identity line comes after everything the monitor still had to say:
  // one time-out means it does not come.
  const int emptyReadLimit = m_src.GetEmptyReadLimit();
  m_src.SetEmptyReadLimit(1);
  try {
    // The leading line feed closes any request line the monitor may hold only in part, so "ID?"
    // starts a line of its own.
    sendCommand(PrintStr("\nID?\n"));
    // A monitor that talks without ever naming itself must not hold the
    // worker for ever.
    for (unsigned n = 0; !found(); ++n) {
      // n counts the characters read without a match. Once kResyncLimit of them have been read
      // this throws, and the catch marks the link stale.
      if (n == kResyncLimit) throw CommException(CommException::read);
      // Peek, feed, then Advance, with found tested before the next Peek. Reading therefore stops
      // right after the identity's last character, and the next reply stays unread.
      const char c = m_src.Peek();
      for (StringMatcher& m : matchers) m.Feed(c);
      m_src.Advance();
    }
  } catch (...) {
    // The limit belongs to the shared source, so it is put back on both the failure and the
    // success path.
    m_src.SetEmptyReadLimit(emptyReadLimit);
    m_stale = true;
    throw;
  }
  m_src.SetEmptyReadLimit(emptyReadLimit);
  // Tells the next sendQuery to skip identity lines owed to earlier "ID?" requests.
  m_resynced = true;
}

// The line found may be one the monitor owed an earlier "ID?" (one that was
// answered after its time-out, or the link's re-sent one), with more behind
// it. The monitor answers in order, so all of them come before the reply to
// the request sent after the resync, and no other reply is an identity line.
void CommKovo::dropOwedIdentities() {
  const std::vector<std::string> lines = identityLines();
  std::string taken;
  for (;;) {
    // Peek does not consume, so next is the consumed part of an identity line plus the waiting
    // character.
    const std::string next = taken + m_src.Peek();
    const auto starts = [&](const std::string& line) { return line.compare(0, next.size(), next) == 0; };
    // The waiting character continues no identity line, so it starts the reply.
    if (std::none_of(lines.begin(), lines.end(), starts)) break;
    m_src.Advance();
    // A completed identity line is dropped and matching starts over; a partial one is kept to be
    // put back. With the line "Q&T X\r\n\n" and input "Q&T X\r\n\nQ&T,…", the first eight
    // characters are dropped. "Q&T" is then taken, "Q&T," fails, and "Q&T" goes back for
    // getIdentity's parser.
    taken = std::find(lines.begin(), lines.end(), next) != lines.end() ? std::string() : next;
  }
  // A reply that only starts like one ("Q&T," of the long identity) is read
  // whole by its own parser.
  m_src.PutBack(taken);
}

void CommKovo::sendEnabled(const char* enable, const Prints& request) {
  // The enable command goes as a line of its own just before the request; neither reads a reply.
  sendCommand(PrintStr(enable));
  sendCommand(request);
}

// --- identity and device ---

void CommKovo::getIdentity(ChBuf& model, ChBuf& serial, ChBuf& version) {
  // The reply reads "Q&T,<model>,<serial>,VP<version>", the version only digits and x, then the
  // terminator.
  Query(PrintStr("*IDN?"), ScanColl()
                               .Add(ScanFixStr("Q&T,"))
                               // The Kovo gives a model number, the leak detector its type.
                               .Add(ScanDelStr(model, ",\r\n"))
                               .Add(ScanChar(','))
                               .Add(ScanDelStr(serial, ","))
                               .Add(ScanFixStr(",VP"))
                               .Add(ScanCharSet(version, "0123456789x")));
}

void CommKovo::getExtStatus(int32_t& status) { Query(PrintStr("EX_S?"), ScanInt(status)); }

void CommKovo::setKeyLock(bool on) { sendCommand(PrintColl().Add(PrintStr("K_L ")).Add(PrintYN(on))); }

void CommKovo::getAM(bool& flag) { Query(PrintStr("A_M?"), ScanYN(flag)); }

void CommKovo::sendAM() { sendCommand(PrintStr("A_M")); }

void CommKovo::getPUDB(ChBuf& text) {
  Query(PrintStr("P_U_D_B?"), ScanColl().Add(ScanChar('"')).Add(ScanDelStr(text, "\"")).Add(ScanChar('"')));
}

void CommKovo::getServiceRequest(int32_t n, int32_t& value) {
  Query(PrintColl().Add(PrintStr("CO_SRQ? ")).Add(PrintInt(n)), ScanInt(value));
}

void CommKovo::getServiceRequestMem(int32_t n, int32_t& value) {
  Query(PrintColl().Add(PrintStr("CO_SRQ? ")).Add(PrintInt(n)).Add(PrintStr(",MEM")), ScanInt(value));
}

void CommKovo::setServiceRequest(int32_t n, int32_t m) {
  sendCommand(PrintColl().Add(PrintStr("CO_SRQ ")).Add(PrintInt(n)).Add(PrintChar(',')).Add(PrintInt(m)));
}

// --- measurement control and samples ---

void CommKovo::startMeasurement() { sendCommand(PrintStr("STA_M")); }

void CommKovo::stopMeasurement() { sendCommand(PrintStr("STOP_M")); }

void CommKovo::getSample(COMeas& meas, const platform::CTime& reference, bool statusFlag) {
  Query(PrintStr("O_SP_C? SA_DA,AL"), ScanMonMeas(meas, reference, statusFlag, m_messageText, m_conn->Events()));
  // For this type, the sample's air pressure comes from two more queries, value then unit, into
  // the same object, and is stored in hPa.
  if (m_instrument.isTebb()) {
    COAirPressure pressure;
    getAirPressure(pressure);
    getPressureUnit(pressure);
    meas.SetPressure(pressure.GetValue(COPresUnit(COPresUnit::hpa)));
  }
}

void CommKovo::getAirPressure(COAirPressure& pressure) { Query(PrintStr("M_A_P?"), ScanPressure(pressure)); }

void CommKovo::getPressureUnit(COAirPressure& pressure) {
  Query(PrintStr("SE? PR_U"), ScanPressureUnit(pressure));
}

void CommKovo::getFilterMeasValue(int32_t n, MeasValue& value) {
  // The reply starts with two spaces before the value.
  Query(PrintColl().Add(PrintStr("F_M? ")).Add(PrintInt(n)), ScanColl().Add(ScanFixStr("  ")).Add(ScanMeasVal(value)));
}

void CommKovo::alarmStart() { sendCommand(PrintStr("A_STA")); }

void CommKovo::alarmStop() { sendCommand(PrintStr("A_STO")); }

void CommKovo::setRelay(int32_t relay, bool on) {
  // Both relay commands go behind "E_C 26".
  sendEnabled("E_C 26", PrintColl().Add(PrintStr("R ")).Add(PrintInt(relay)).Add(PrintChar(',')).Add(PrintYN(on)));
}

void CommKovo::setRelays(bool on) { sendEnabled("E_C 26", PrintColl().Add(PrintStr("R ")).Add(PrintYN(on))); }

// --- set-up ---

void CommKovo::setActiveBank(FilterPos filter, BankNo bank) {
  // Sends "SE B,F_C,2" for filter F_C, bank 2.
  sendCommand(PrintColl().Add(PrintStr("SE B,")).Add(FilterAndBank(filter, bank)));
}

void CommKovo::setAirPressure(float pressure) {
  sendCommand(PrintColl().Add(PrintStr("SE A_P,")).Add(Decimal(pressure)));
}

void CommKovo::setCrossCompensation(bool on) { sendCommand(PrintColl().Add(PrintStr("SE C_C,")).Add(PrintYN(on))); }

void CommKovo::setWaterCompensation(bool on) { sendCommand(PrintColl().Add(PrintStr("SE W_C,")).Add(PrintYN(on))); }

void CommKovo::setSampleContinuously(bool on) {
  sendCommand(PrintColl().Add(PrintStr("SE C_S,")).Add(PrintYN(on)));
}

void CommKovo::setSampleInterval(int16_t minutes) {
  sendCommand(PrintColl().Add(PrintStr("SE S_I,")).Add(PrintTime(minutes)));
}

void CommKovo::setSampleIntegrationTime(FilterPos filter, float seconds) {
  sendCommand(PrintColl()
                  .Add(PrintStr("SE S_I_T,"))
                  .Add(PrintStr(filter.GetText()))
                  .Add(PrintChar(','))
                  .Add(Decimal(seconds)));
}

void CommKovo::setUseFilter(FilterPos filter, bool on) {
  sendCommand(
      PrintColl().Add(PrintStr("SE US_F,")).Add(PrintStr(filter.GetText())).Add(PrintChar(',')).Add(PrintYN(on)));
}

void CommKovo::sendUnit(const char* command, const char* keyword) {
  // Null when KeywordOf found no entry: nothing is sent and the trace names the command skipped.
  if (!keyword) {
    Rs232DebugLog(m_conn->Trace(), std::string("CommKovo: no monitor keyword for this unit; ") + command + " not sent\n");
    return;
  }
  sendCommand(PrintColl().Add(PrintStr(command)).Add(PrintStr(keyword)));
}

void CommKovo::setLengthUnit(COLengUnit unit) { sendUnit("SE L_U,", KeywordOf(kLengthKeywords, unit.GetUnit())); }

void CommKovo::setHumiUnit(COHumiUnit unit) { sendUnit("SE H_U,", KeywordOf(kHumiKeywords, unit.GetUnit())); }

void CommKovo::setPressureUnit(COPresUnit unit) { sendUnit("SE PR_U,", KeywordOf(kPressureKeywords, unit.GetUnit())); }

void CommKovo::setTempUnit(COTempUnit unit) { sendUnit("SE T_U,", KeywordOf(kTempKeywords, unit.GetUnit())); }

void CommKovo::setConcUnit(COConcUnit unit) { sendUnit("SE C_U,", KeywordOf(kConcKeywords, unit.GetUnit())); }

void CommKovo::setNormTemperature(float temperature) {
  sendCommand(PrintColl().Add(PrintStr("SE N_T,")).Add(Decimal(temperature)));
}

void CommKovo::setClockNotBefore(CalibTime notBefore) {
  const platform::CTime now = platform::CTime::GetCurrentTime();
  // Uses the later of a valid notBefore and now; a notBefore that is past or invalid gives now.
  setClock(notBefore.IsValid() && notBefore.GetTime() > now ? notBefore.GetTime() : now);
}

void CommKovo::setClock(const platform::CTime& now) {
  // A minute ahead, so the monitor's clock is not behind by the time it
  // takes the lines.
  const platform::CTime at = now + platform::CTimeSpan(60);
  // Time and date come from the one instant at, so they agree across midnight. At 23:59:30 the
  // clock is set to 00:00 with the next day's date.
  const std::string time = at.Format("\"%H:%M\"");
  const std::string date = at.Format("\"%Y-%m-%d\"");
  // Time first, then date, each as its own command line.
  sendCommand(PrintColl().Add(PrintStr("SE CL,")).Add(PrintStr(time.c_str())));
  sendCommand(PrintColl().Add(PrintStr("SE DA,")).Add(PrintStr(date.c_str())));
}

void CommKovo::setFixedTime(bool on) { sendCommand(PrintColl().Add(PrintStr("SE F_T_F,")).Add(PrintYN(on))); }

void CommKovo::setTubeLength(float length) {
  sendCommand(PrintColl().Add(PrintStr("SE T_L,")).Add(Decimal(length)));
}

void CommKovo::setChamberFlushTime(int32_t seconds) {
  sendCommand(PrintColl().Add(PrintStr("SE C_F_T,")).Add(PrintInt(seconds)));
}

void CommKovo::setTubeFlushTime(int32_t seconds) {
  sendCommand(PrintColl().Add(PrintStr("SE T_F_T,")).Add(PrintInt(seconds)));
}

void CommKovo::setDA(bool on) { sendCommand(PrintColl().Add(PrintStr("D_A,")).Add(PrintYN(on))); }

void CommKovo::setAverageTime(int32_t minutes) {
  sendCommand(PrintColl().Add(PrintStr("SE A_T,")).Add(PrintTime(minutes)));
}

void CommKovo::setMM(bool on) { sendCommand(PrintColl().Add(PrintStr("SE M_M,")).Add(PrintYN(on))); }

void CommKovo::getUANumber(FilterPos filter, ChBuf& number) {
  Query(PrintColl().Add(PrintStr("SE? UA_N,")).Add(PrintStr(filter.GetText())),
        ScanCharSet(number, "0123456789_"));
}

// --- alarm limits ---

void CommKovo::sendAlarmLimit(const Prints& target, MeasValue value, bool second) {
  PrintColl request;
  // setWaterAlarmLimit2, for example, sends "C_P F_W,A_L,<value>,2" with the value in the exponent
  // form, behind "E_C 83".
  request.Add(PrintStr("C_P ")).Add(target).Add(PrintStr(",A_L,")).Add(Exponent(value));
  if (second) request.Add(PrintStr(",2"));
  sendEnabled("E_C 83", request);
}

void CommKovo::setAlarmLimit1(FilterPos filter, BankNo bank, MeasValue value) {
  sendAlarmLimit(FilterAndBank(filter, bank), value, false);
}

void CommKovo::setAlarmLimit2(FilterPos filter, BankNo bank, MeasValue value) {
  sendAlarmLimit(FilterAndBank(filter, bank), value, true);
}

void CommKovo::setWaterAlarmLimit1(MeasValue value) { sendAlarmLimit(PrintStr("F_W"), value, false); }

void CommKovo::setWaterAlarmLimit2(MeasValue value) { sendAlarmLimit(PrintStr("F_W"), value, true); }

// --- calibration parameters ---

void CommKovo::queryBank(FilterPos filter, BankNo bank, const char* keyword, const Scans& reply) {
  // Sends, e.g., "C_P? F_C,2,G_N" for the parameter text of bank 2 of F_C.
  Query(PrintColl().Add(PrintStr("C_P? ")).Add(FilterAndBank(filter, bank)).Add(PrintChar(',')).Add(PrintStr(keyword)),
        reply);
}

void CommKovo::queryWater(const char* keyword, const Scans& reply) {
  Query(PrintColl().Add(PrintStr("C_P? F_W,")).Add(PrintStr(keyword)), reply);
}

namespace {
// Wraps a reply field in double quotes, both of which must be there.
ScanColl Quoted(const Scans& inner) { return ScanColl().Add(ScanChar('"')).Add(inner).Add(ScanChar('"')); }
}  // namespace

void CommKovo::getCalibParmText(FilterPos filter, BankNo bank, ChBuf& text) {
  queryBank(filter, bank, "G_N", Quoted(ScanDelStr(text, "\"")));
}

void CommKovo::getCalibParmValue(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "G_W", ScanCalibParm(value));
}

void CommKovo::getOffsetFactor(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "C_OF_F", ScanCalibParm(value));
}

void CommKovo::getWaterOffsetFactor(MeasValue& value) { queryWater("C_OF_F", ScanCalibParm(value)); }

void CommKovo::getHumFactor(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "C_HU_F", ScanCalibParm(value));
}

void CommKovo::getConcType(FilterPos filter, BankNo bank, bool& twoPoint) {
  queryBank(filter, bank, "C_CO_T", ScanYN(twoPoint));
}

void CommKovo::getConcFactor1(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "C_CO_F_1", ScanCalibParm(value));
}

void CommKovo::getConcLow(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "C_CO_C_L", ScanCalibParm(value));
}

void CommKovo::getConcHigh(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "C_CO_C_H", ScanCalibParm(value));
}

void CommKovo::getWaterConcFactor1(MeasValue& value) { queryWater("C_CO_F_1", ScanCalibParm(value)); }

void CommKovo::getConcFactor2(FilterPos filter, BankNo bank, MeasValue& value) {
  queryBank(filter, bank, "C_CO_F_2", ScanCalibParm(value));
}

void CommKovo::getCross(FilterPos filter, BankNo bank, FilterPos other, MeasValue& value) {
  // The keyword names the other filter: other F_W gives "C_CR_F_W".
  const std::string keyword = std::string("C_CR_") + other.GetText();
  queryBank(filter, bank, keyword.c_str(), ScanCalibParm(value));
}

void CommKovo::getOffsetDate(FilterPos filter, BankNo bank, CalibTime& date) {
  queryBank(filter, bank, "C_OF_D", Quoted(ScanDate(date)));
}

void CommKovo::getHumDate(FilterPos filter, BankNo bank, CalibTime& date) {
  queryBank(filter, bank, "C_HU_D", Quoted(ScanDate(date)));
}

void CommKovo::getConcDate(FilterPos filter, BankNo bank, CalibTime& date) {
  queryBank(filter, bank, "C_CO_D", Quoted(ScanDate(date)));
}

void CommKovo::getCrossDate(FilterPos filter, BankNo bank, CalibTime& date) {
  queryBank(filter, bank, "C_CR_D", Quoted(ScanDate(date)));
}

void CommKovo::getWaterOffsetDate(CalibTime& date) { queryWater("C_OF_D", Quoted(ScanDate(date))); }

void CommKovo::getWaterConcDate(CalibTime& date) { queryWater("C_CO_D", Quoted(ScanDate(date))); }
