// The program context: what a program's start-up builds and hands on.
#include <gtest/gtest.h>

#include "ProgramProfiles.h"
#include "CODBObs.h"
#include "COGenSub.h"
#include "COMeasObs.h"
#include "COSequenceObs.h"
#include "OnlineFixture.h"
#include "ProgramContext.h"

namespace {

using kovo::test::OnlineFixture;

TEST(ProgramContext, EachProgramGetsTheObjectsItHasAndItsProfile) {
  const struct {
    const char* program;
    bool monitor;
  } cases[] = {{"Online", true}, {"Calibration", true}, {"Offline", true}, {"Presentation", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    ProgramContext context{kovo::test::ProfileOf(c.program)};
    EXPECT_EQ(context.Profile().name, c.program);
    EXPECT_EQ(context.MeasObs() != nullptr, c.monitor);
    EXPECT_EQ(context.Measurement(), static_cast<IMeasurementLink*>(context.MeasObs()));
    EXPECT_EQ(context.MeasurementState(), MeasState::idle);
    if (!c.monitor) continue;
    // The notifier reaches the device that the context built.
    bool told = false;
    context.SetNotifier([&] { told = true; });
    context.MeasObs()->GetDevice().GetScheduler().NotifyDone();
    EXPECT_TRUE(told);
  }
}

// The sequence follows the numbers the store gave; the store and the
// sequence are attached once.
TEST_F(OnlineFixture, TheStartUpAttachesTheStoreAndTheSequenceOnce) {
  PrepareTask("order");
  const platform::CTime base(2024, 6, 1, 8, 0, 0);
  genSub.NotifyMeas(eNewMeas, kovo::test::MakeMeas(base, 0, 0, 1.0f));
  genSub.NotifyMeas(eNewMeas, kovo::test::MakeMeas(base, 1, 0, 1.0f));
  EXPECT_EQ(sequence.GetStopNum(), 2);
  EXPECT_EQ(sequence.GetStopTime(), base + platform::CTimeSpan(1));
  program.AttachObservers();  // once only: a second pass would number on
  genSub.NotifyMeas(eNewMeas, kovo::test::MakeMeas(base, 2, 0, 1.0f));
  EXPECT_EQ(sequence.GetStopNum(), 3);
  EXPECT_EQ(StoredMeas().size(), 3u);
}

TEST(ProgramContext, TheStartUpPublishesTheMonitorInTheContextsOwnRecord) {
  ProgramContext online{kovo::test::ProfileOf("Online")};
  ProgramContext other{kovo::test::ProfileOf("Online")};
  online.Instrument().SetInfo("Tebb", "K1");
  EXPECT_TRUE(online.Instrument().isTebb());
  EXPECT_FALSE(other.Instrument().isTebb());
}

}  // namespace
