// The monitor's memory from the Online program: the leak detector's switch
// for keeping its samples and the print of the samples it kept, against the
// simulated monitor.
#include <gtest/gtest.h>

#include "MonitorMemory.h"
#include "OnlineFixture.h"
#include "StartupConnection.h"

namespace kovo::test {
namespace {

class MonitorMemoryTest : public OnlineFixture {
 protected:
  // Widens every wait of the memory print, both timeouts and the overall deadline, to the
  // fixture's patience, so a slow test machine does not cut the print short.
  PrintOutLimits Limits() const {
    PrintOutLimits limits = MemoryPrintLimits();
    limits.longTimeoutMs = limits.normalTimeoutMs = kPatienceMs;
    limits.deadlineMs = kPatienceMs;
    return limits;
  }
  // Appends count samples to the simulated monitor's memory, numbered on from what is already
  // there: two calls of 3 give numbers 1 to 6.
  void Record(int count) {
    sim->Modify([count](kovo::sim::MonitorState& s) {
      for (int i = 0; i < count; ++i) {
        kovo::sim::MonitorState::RecordedSample r;
        r.number = static_cast<long>(s.recorded.size()) + 1;
        // The tm fields count years from 1900 and months from 0, so the print shows these samples
        // dated day 10 of month 12.
        r.time.tm_year = 126;
        r.time.tm_mday = 10;
        r.time.tm_mon = 11;
        r.levels = s.levels;
        r.used = {true, true, false, false, false, true};
        // Each sample in one call gets its own pressure, 1000 plus its index.
        r.airPressure = 1000.0f + static_cast<float>(i);
        s.recorded.push_back(r);
      }
    });
  }
  // Splits the print at form feeds and drops anything before the first one; a page runs to the
  // next form feed or the end, so "\fA\fB" gives "A" and "B", and text with no form feed gives no
  // pages.
  static std::vector<std::string> Pages(const std::string& text) {
    std::vector<std::string> pages;
    size_t at = text.find('\f');
    while (at != std::string::npos) {
      const size_t next = text.find('\f', at + 1);
      pages.push_back(text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      at = next;
    }
    return pages;
  }
};

// 120 samples do not fit in two pages of 78 lines, so the print fills two pages and ends on a
// third.
TEST_F(MonitorMemoryTest, ThePrintComesWholeInFilledPagesAndLeavesTheLineClean) {
  Record(120);
  const MemoryPrint print = ReadMonitorMemoryPrint(*obs, 78, Limits());
  ASSERT_FALSE(print.noData);
  EXPECT_TRUE(Sent("O_M? US_M_A_P"));
  const std::vector<std::string> pages = Pages(print.text);
  ASSERT_EQ(pages.size(), 3u);
  // Every page but the last is filled to its 78 lines.
  for (size_t p = 0; p + 1 < pages.size(); ++p)
    EXPECT_EQ(std::count(pages[p].begin(), pages[p].end(), '\n'), 78) << p;
  EXPECT_NE(pages[2].find("     120  10.12.2026"), std::string::npos);
  EXPECT_NE(pages[0].find("Recorded Samples : 120"), std::string::npos);
  // The worker's next exchange finds nothing left over, and the link is as
  // it was.
  EXPECT_FALSE(obs->GetLink().isOpen());
  // A plain query right after the print still gets its own answer, so no print text was left
  // waiting on the line.
  EXPECT_EQ(QueryDirect(*obs, "M_A_P?", 10), "1013.2");
}

TEST_F(MonitorMemoryTest, AnEmptyMemoryGivesNoDataAndTheAcknowledgement) {
  const MemoryPrint print = ReadMonitorMemoryPrint(*obs, 78, Limits());
  EXPECT_TRUE(print.noData);
  EXPECT_TRUE(print.text.empty());
  // Without data, the acknowledgement is sent and then awaited as the simulator's second line.
  AcknowledgeNoData(*obs);
  EXPECT_TRUE(sim->WaitForLines(2, kPatienceMs));
  EXPECT_TRUE(Sent("A_M"));
}

TEST_F(MonitorMemoryTest, TheSwitchDecidesWhatTheMonitorKeepsOfAMeasurement) {
  ASSERT_TRUE(obs->Connect(false));
  GiveBanks();
  PrepareTask("memory");
  EXPECT_TRUE(QueryMonitorMemory(*obs));
  SwitchMonitorMemory(*obs, false);
  EXPECT_FALSE(QueryMonitorMemory(*obs));
  // An ASSERT failing inside this lambda only leaves the lambda, not the test.
  auto measure = [&] {
    const size_t before = Received().size();
    ASSERT_TRUE(StartNow());
    ASSERT_TRUE(PumpUntil([&] { return Received().size() >= before + 2; }));
    obs->StopMeasurement();
    ASSERT_TRUE(PumpUntil([&] { return obs->GetState() == MeasState::idle; }));
  };
  measure();
  // With the switch off, a whole run leaves the monitor's memory empty.
  EXPECT_TRUE(sim->State().recorded.empty());
  EXPECT_TRUE(ReadMonitorMemoryPrint(*obs, 85, Limits()).noData);

  SwitchMonitorMemory(*obs, true);
  EXPECT_TRUE(QueryMonitorMemory(*obs));
  measure();
  const size_t kept = sim->State().recorded.size();
  ASSERT_GE(kept, 2u);
  const MemoryPrint print = ReadMonitorMemoryPrint(*obs, 85, Limits());
  ASSERT_FALSE(print.noData);
  EXPECT_NE(print.text.find("Recorded Samples : " + std::to_string(kept)), std::string::npos);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST(MemoryPrintEnd, IsTheLineOfTheLastSampleAfterTheHeading) {
  const std::string head = "\fRecorded Samples : 12\r\n\r\n No.  Date  Pressure\r\n";
  struct Case {
    std::string text;
    size_t newFrom;
    bool complete;
  } cases[] = {
      {"\fRecorded Samples : 12\r\n", 0, false},                  // no heading yet
      {head + "      11  1.0E+00\r\n", 0, false},                   // not the last sample
      {head + "      12  1.0E+00", 0, false},                        // its line not ended
      {head + "      12  1.0E+00\r\n", 0, true},
      {head + "      1" + "2  1.0E+00\r\n", head.size() + 7, true},  // the number split between reads
      {head + "     112  12.5\r\n", 0, false},                       // no blank before it
      {"\fno count here Pressure\r\n", 0, true},                   // nothing else to wait for
  };
  // newFrom marks where the latest read began; head plus "      1" is 7 characters past the
  // heading, so it points at the "2", and the line split across reads is still found whole.
  for (const Case& c : cases) EXPECT_EQ(MemoryPrintComplete(c.text, c.newFrom), c.complete) << c.text;
}

}  // namespace
}  // namespace kovo::test
