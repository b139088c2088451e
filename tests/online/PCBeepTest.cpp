// The PC's alarm beep: its first beep a period after it is switched on, one
// every period after that, none once it is off.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "PCBeep.h"
#include "ui/WinApp.h"

namespace {

TEST(PCBeep, BeepsEveryPeriodFromOnePeriodAfterItIsSwitchedOnUntilItIsOff) {
  platform::EnsureGuiApplication();
  constexpr int kPeriodMs = 100;
  constexpr int kPatienceMs = 20000;
  QElapsedTimer clock;
  std::vector<qint64> beeps;
  COPCBeep beep([&] { beeps.push_back(clock.elapsed()); }, kPeriodMs);
  auto pumpUntil = [&](size_t count) {
    QElapsedTimer t;
    t.start();
    while (beeps.size() < count && t.elapsed() < kPatienceMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return beeps.size() >= count;
  };
  clock.start();
  beep.Execute(true);
  EXPECT_TRUE(beep.IsSounding());
  ASSERT_TRUE(pumpUntil(3));
  // Not at once, and never more than one a period: a beep the machine made
  // late may be followed sooner, but none comes early.
  for (size_t n = 0; n < beeps.size(); ++n) EXPECT_GE(beeps[n], kPeriodMs * static_cast<qint64>(n + 1) * 9 / 10) << n;

  // Switched off with the next beep already due (the clock is its
  // condition), it beeps no more.
  const auto due = std::chrono::milliseconds(beeps.back() + 2 * kPeriodMs - clock.elapsed());
  std::this_thread::sleep_for(due);
  beep.Execute(false);
  EXPECT_FALSE(beep.IsSounding());
  const size_t heard = beeps.size();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  EXPECT_EQ(beeps.size(), heard);
}

}  // namespace
