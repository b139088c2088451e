// Commands, queues, services and the scheduler: the order services run in,
// the done-list, failures, cancelling and deleting while the worker is busy.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

#include "CommandProc.h"
#include "CommKovoHelper.h"
#include "EngineFixture.h"
#include "Exceptions.h"
#include "PeriodicTimer.h"
#include "Scans.h"
#include "TestSupport.h"

namespace {

// Lets a test hold the worker inside a command.
class Gate {
 public:
  // Runs on the worker inside a command. It marks entry and wakes WaitEntered, then blocks until
  // Open. Because the wait tests m_open, an Open that came first lets the pass through at once.
  void Pass() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
  }
  // Returns false when no Pass began within ms, so an ASSERT on it fails instead of hanging.
  // m_entered is never cleared, so after the first Pass it answers true at once.
  bool WaitEntered(int ms = kPatienceMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_entered; });
  }
  // Setting the flag under the mutex means a Pass that has checked m_open but not yet waited
  // cannot miss this notification.
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_open = false;
};

// A command that knows whether it still exists.
class Probe : public Command {
 public:
  // Sets the flag true here and false in the destructor, so a test can read whether the queue or
  // scheduler has deleted the probe. The atomic must outlive the probe.
  Probe(std::atomic<bool>* alive, std::function<void()> body) : m_alive(alive), m_body(std::move(body)) { *m_alive = true; }
  ~Probe() override { *m_alive = false; }
  void Execute() override { m_body(); }

 private:
  std::atomic<bool>* m_alive;
  std::function<void()> m_body;
};

using Build = std::function<void(CmdBuilder&, CommandQueue&)>;

// Turns any service base into one whose AddCommands runs the given build with its builder and
// queue, so each test writes a service's steps inline.
template <class Base>
class Scripted : public Base {
 public:
  Scripted(DeviceKovo* device, DeviceKovoClient* client, Build build) : Base(device, client), m_build(std::move(build)) {}
  void AddCommands() override { m_build(this->Builder(), this->m_queue); }

 private:
  Build m_build;
};

// Records the order in which marks run. The mutex is needed because marks run on the worker while
// Text is read on the test thread.
class Order {
 public:
  // The closure captures this, so the Order must outlive every command that holds a mark.
  std::function<void()> Mark(char c) {
    return [this, c] {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_text += c;
    };
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
  }

 private:
  std::mutex m_mutex;
  std::string m_text;
};

}  // namespace

// --- commands and queues ---

TEST(CommandQueue, CursorDeletionAndTheLog) {
  // Next on an empty queue gives nullptr. After both commands it stays nullptr on repeated calls
  // instead of wrapping round.
  CommandQueue queue;
  EXPECT_EQ(queue.Next(), nullptr);  // empty
  std::atomic<bool> a{false}, b{false};
  // Add returns the queue, which lets the two adds chain.
  queue.Add(new Probe(&a, [] {})).Add(new Probe(&b, [] {}));
  queue.Rewind();
  Command* first = queue.Next();
  EXPECT_NE(first, nullptr);
  EXPECT_NE(queue.Next(), nullptr);
  EXPECT_EQ(queue.Next(), nullptr);  // exhausted, and stays so
  EXPECT_EQ(queue.Next(), nullptr);

  {
    // Destroying the log at the closing brace must leave probe a alive, which the check below
    // shows.
    LogQueue log;
    log.Add(first);
  }
  EXPECT_TRUE(a);  // the log never owned it

  // DeleteAll destroys both probes, so both flags turn false, and it empties the queue.
  queue.DeleteAll();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(queue.GetCount(), 0u);
}

// MakeCommand binds its arguments when it is called. Changing value and text afterwards does not
// reach Execute, which still sees 7 and "before". The int& parameter writes 7 * 2 = 14 into the
// test's own out.
TEST(CommandQueue, ValuesAreCopiedAndReferencesKept) {
  struct Target {
    void Take(int value, const std::string& text, int& out) {
      seen = value;
      seenText = text;
      out = value * 2;
    }
    int seen = 0;
    std::string seenText;
  } target;
  int value = 7;
  std::string text = "before";
  int out = 0;
  std::unique_ptr<Command> command(MakeCommand(&target, &Target::Take, value, text, out));
  value = 9;
  text = "after";
  command->Execute();
  EXPECT_EQ(target.seen, 7);
  EXPECT_EQ(target.seenText, "before");
  EXPECT_EQ(out, 14);  // written through the kept reference
}

// The quotes and the reply's line ending are dropped. Inner runs of spaces shrink to one and edge
// spaces go, so "   Lamp   low  " gives "Lamp low". A reply without a closing quote keeps what
// came, and an empty reply gives empty text.
TEST(MessageReply, ParsedIntoTheMessageText) {
  const struct {
    const char* reply;
    const char* text;
  } cases[] = {
      {"\"Filter A fault\"\r\n\n", "Filter A fault"},
      {"\"   Lamp   low  \"\r\n\n", "Lamp low"},
      {"\"Reset\"\r\n\n", "Reset"},
      {"\"Cut off", "Cut off"},
      {"", ""},
  };
  for (const auto& c : cases) {
    FixChBuf<200> text;
    CommKovoHelper::ParseMessageReply(c.reply, text);
    EXPECT_EQ(text.ToString(), c.text) << c.reply;
  }
}

// --- the periodic timer ---

TEST(PeriodicTimer, ResolutionAndPeriodWithinTheCapabilities) {
  // The requested resolution is clamped to the device capabilities: 0 becomes periodMin, periodMax
  // + 1 becomes periodMax, and 100 is kept.
  const TimerCaps caps = PeriodicTimer::GetDevCaps();
  EXPECT_EQ(PeriodicTimer(0).GetResolution(), caps.periodMin);
  EXPECT_EQ(PeriodicTimer(caps.periodMax + 1).GetResolution(), caps.periodMax);
  EXPECT_EQ(PeriodicTimer(100).GetResolution(), 100u);

  PeriodicTimer timer(100);
  CallCommand nothing([] {});
  // A period of 0 and one above periodMax must each throw the Win32Error with this text. If no
  // throw happens, FAIL reports the period. Either way the timer must be left stopped.
  for (unsigned period : {0u, caps.periodMax + 1}) {
    try {
      timer.Start(period, &nothing);
      FAIL() << period;
    } catch (const Win32Error& e) {
      EXPECT_EQ(e.GetText(), "Unable to start periodic timer");
    }
  }
  EXPECT_FALSE(timer.IsRunning());
}

// The tick sets blocked and then waits on serviceLock, which the test holds. If Stop waited for
// that tick, the test would deadlock.
TEST(PeriodicTimer, StopNeverWaitsForATickThatWaitsForTheCaller) {
  std::mutex serviceLock;
  std::atomic<int> ticks{0};
  std::atomic<bool> blocked{false};
  CallCommand tick([&] {
    blocked = true;
    std::lock_guard<std::mutex> lock(serviceLock);
    ++ticks;
  });
  PeriodicTimer timer(100);
  {
    std::lock_guard<std::mutex> lock(serviceLock);
    // The lock is taken before Start, so the first tick is sure to park on it.
    timer.Start(2, &tick);
    while (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.Stop();  // with the lock the tick waits for: must not wait itself
    EXPECT_FALSE(timer.IsRunning());
  }
  // The late tick, the only one, has ended when the shutdown returns; no
  // thread is left to tick again.
  timer.Shutdown();
  EXPECT_EQ(ticks, 1);
}

// --- services on the scheduler ---

class Engine : public EngineFixture {
 protected:
  // Every service a test builds comes from here: a Scripted service on the fixture's device and
  // client, held by a ServiceHandle.
  ServiceHandle<ServiceCmdQueue> Make(Build build) {
    ServiceHandle<ServiceCmdQueue> s(new Scripted<ServiceCmdQueue>(device.get(), &client, std::move(build)));
    // A new service may live where a deleted one did; what that one heard is not its own.
    client.Forget(s.get());
    return s;
  }
  bool Finished(const Service& s) { return s.GetLiveState() == Service::stateFinished; }
};

// a holds the worker at the gate while b, c and d start, and d is also queued at the tail. The
// expected "DABC" means D ran before A's second step, and B and C followed in start order. Each
// service finished once and nothing failed, so the second queuing of d did not run it twice.
TEST_F(Engine, ClientServicesQueueBehindAndContinuingPhasesGoFirst) {
  OpenDevice();
  Gate gate;
  Order order;
  auto a = Make([&](CmdBuilder& b, CommandQueue&) { b.AddCall([&] { gate.Pass(); }).AddCall(order.Mark('A')); });
  auto b = Make([&](CmdBuilder& bb, CommandQueue&) { bb.AddCall(order.Mark('B')); });
  auto c = Make([&](CmdBuilder& bb, CommandQueue&) { bb.AddCall(order.Mark('C')); });
  auto d = Make([&](CmdBuilder& bb, CommandQueue&) { bb.AddCall(order.Mark('D')); });
  a->Start();
  ASSERT_TRUE(gate.WaitEntered());
  b->Start();
  c->Start();
  d->Start();
  // d is queued again here although Start has already queued it.
  device->GetScheduler().QueueAtTail(d.get());  // as a polling cycle is queued
  gate.Open();
  ASSERT_TRUE(PumpUntil([&] { return client.calls.size() == 4; }));
  EXPECT_EQ(order.Text(), "DABC");
  for (Service* s : {a.get(), b.get(), c.get(), d.get()}) {
    EXPECT_EQ(client.Finished(s), 1);
    EXPECT_FALSE(s->IsFailed());
  }
}

// Both services finish before anything dispatches, yet only one notification is posted. The client
// calls then come only from DispatchDone, one for each service.
TEST_F(Engine, ServicesFinishedBeforeTheDispatchCostOneNotification) {
  OpenDevice();
  auto a = Make([](CmdBuilder& b, CommandQueue&) { b.AddCall([] {}); });
  auto empty = Make([](CmdBuilder&, CommandQueue&) {});
  a->Start();
  empty->Start();
  ASSERT_TRUE(Eventually([&] { return Finished(*a) && Finished(*empty); }));
  EXPECT_EQ(Notifications(), 1);
  EXPECT_TRUE(client.calls.empty());  // only the dispatch calls clients
  device->DispatchDone();
  ASSERT_EQ(client.calls.size(), 2u);
  EXPECT_EQ(client.Finished(a.get()), 1);
  EXPECT_EQ(client.Finished(empty.get()), 1);
  EXPECT_FALSE(empty->IsFailed());  // an empty list is no failure

  // Cancelling a finished service changes nothing and calls nobody.
  a->Cancel();
  // A second dispatch finds nothing, so the call count stays at 2.
  device->DispatchDone();
  EXPECT_FALSE(a->IsFailed());
  EXPECT_EQ(client.calls.size(), 2u);
}

// Each case throws from the first step. The service must end failed with the mapped text, for
// example throw 42 gives "Unknown error" and std::runtime_error gives its own text. Scans::ScanErr
// is reported like a read CommException.
TEST_F(Engine, EveryFailureOfAStepEndsItsServiceAndTheWorkerGoesOn) {
  OpenDevice();
  const struct {
    std::function<void()> fail;
    std::string text;
  } cases[] = {
      {[] { throw CommException(CommException::read); }, "Read communication error"},
      {[] { throw Rs232Exception(CommException::read, nullptr, Rs232Exception::tout); },
       "RS232 Error: TIMEOUT. Read communication error"},
      {[] { throw Win32Error("unit", 12, "Broken", 5); }, "Win32Error 5. File: unit, line 12: Broken."},
      {[] { throw Error("unit", 3, "Odd"); }, "System error. File: unit, line 3: Odd."},
      {[] { throw TryAgainException(); }, "Try again"},
      {[] { throw DeviceKovoException(); }, "DeviceKovoException"},
      {[] { throw Scans::ScanErr; }, "Read communication error"},
      {[] { throw std::runtime_error("parse"); }, "parse"},
      {[] { throw 42; }, "Unknown error"},
  };
  // Each pass makes a fresh service and drops it at the end of the loop body, before the next case
  // starts.
  for (const auto& k : cases) {
    std::atomic<bool> after{false};
    auto s = Make([&](CmdBuilder& b, CommandQueue&) { b.AddCall(k.fail).AddCall([&] { after = true; }); });
    s->Start();
    ASSERT_TRUE(PumpUntil([&] { return client.Finished(s.get()) == 1; })) << k.text;
    EXPECT_TRUE(s->IsFailed());
    EXPECT_EQ(s->GetErrorText(), k.text);
    EXPECT_FALSE(after) << "no command runs after the failing one";
    // A failed service leaves no commands in the processor's log.
    EXPECT_EQ(device->Proc().GetLogCount(), 0u);
  }
  // The worker is still there.
  auto last = Make([](CmdBuilder& b, CommandQueue&) { b.AddCall([] {}); });
  last->Start();
  ASSERT_TRUE(PumpUntil([&] { return client.Finished(last.get()) == 1; }));
  EXPECT_FALSE(last->IsFailed());
}

// A cancel that comes while a probe's Execute runs only requests the end. The service stays
// running and the probe stays alive until Execute returns. Then the probe is deleted, the next
// step is skipped, the service fails and the client is told once.
TEST_F(Engine, CancelWhileACommandRunsOnlyAsks) {
  OpenDevice();
  Gate gate;
  std::atomic<bool> alive{false};
  std::atomic<bool> aliveAfterwards{false};
  std::atomic<bool> nextRan{false};
  auto s = Make([&](CmdBuilder& b, CommandQueue& queue) {
    queue.Add(new Probe(&alive, [&] {
      gate.Pass();
      // This is read after the gate opens, while Execute is still on the stack. It shows the probe
      // was not deleted under its own call.
      aliveAfterwards = alive.load();
    }));
    b.AddCall([&] { nextRan = true; });
  });
  s->Start();
  ASSERT_TRUE(gate.WaitEntered());
  s->Cancel();
  EXPECT_TRUE(alive);
  EXPECT_EQ(s->GetLiveState(), Service::stateRunning);  // the worker finishes it
  gate.Open();
  ASSERT_TRUE(PumpUntil([&] { return client.Finished(s.get()) == 1; }));
  EXPECT_TRUE(aliveAfterwards);
  EXPECT_FALSE(alive);  // deleted once the worker was out of it
  EXPECT_FALSE(nextRan);
  EXPECT_TRUE(s->IsFailed());
  EXPECT_TRUE(NothingLeft(*device));
  device->DispatchDone();
  // A later dispatch must not tell the client a second time.
  EXPECT_EQ(client.calls.size(), 1u);
}

// s.reset() runs on another thread while the worker is inside the first step. It must block until
// the worker leaves the step. After that, the second step never runs, and the worker still serves
// a new service.
TEST_F(Engine, DeletingAServiceWaitsUntilTheWorkerHasLeftIt) {
  OpenDevice();
  Gate gate;
  std::atomic<bool> nextRan{false};
  auto s = Make([&](CmdBuilder& b, CommandQueue&) { b.AddCall([&] { gate.Pass(); }).AddCall([&] { nextRan = true; }); });
  s->Start();
  ASSERT_TRUE(gate.WaitEntered());
  std::atomic<int> deleter{0};
  auto deletion = std::async(std::launch::async, [&] {
    // The thread id lets the helper check that this thread is asleep. It stays 0 until the async
    // task has started.
    deleter = kovo::test::CurrentThreadId();
    s.reset();
  });
  // The deletion sleeps until the worker has left the step.
  ASSERT_TRUE(Eventually([&] { return deleter != 0; }));
  ASSERT_TRUE(kovo::test::WaitUntilThreadSleeps(deleter, kPatienceMs));
  // A zero wait that reports a timeout confirms that the reset has not returned yet.
  EXPECT_EQ(deletion.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  gate.Open();
  deletion.wait();
  EXPECT_FALSE(nextRan);  // it left the pending list at once
  // The worker goes on with other services.
  auto other = Make([](CmdBuilder& b, CommandQueue&) { b.AddCall([] {}); });
  other->Start();
  ASSERT_TRUE(PumpUntil([&] { return client.Finished(other.get()) == 1; }));
}

// With nobody dispatching, 100 steps post a single report and the finish rides on it. With a
// client that reads at each report, consecutive readings must grow by at least 2. With a last
// value of 0 the first reading is at least 2, so there are at most 50 readings up to 100.
TEST_F(Engine, ProgressIsReportedOnlyAfterTheClientReadIt) {
  OpenDevice();
  // The lambda copies commands and body by value, so the service does not depend on this call's
  // locals.
  auto make = [&](int commands, std::function<void()> body) {
    return ServiceHandle<ServiceWithProgress>(
        new Scripted<ServiceWithProgress>(device.get(), &client, [=](CmdBuilder& b, CommandQueue&) {
          for (int i = 0; i < commands; ++i) b.AddCall(body);
        }));
  };
  // Nobody dispatches: one report is posted, and the finish rides on it.
  auto quiet = make(100, [] {});
  quiet->Start();
  ASSERT_TRUE(Eventually([&] { return quiet->GetLiveState() == Service::stateFinished; }));
  EXPECT_EQ(Notifications(), 1);
  device->DispatchDone();
  ASSERT_EQ(client.calls.size(), 1u);
  EXPECT_EQ(client.calls[0].state, Service::stateFinished);

  // A client that reads the progress at every report.
  client.calls.clear();
  auto watched = make(100, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  std::vector<int> seen;
  client.onDone = [&](Service*) {
    // Only reports made before the finish are recorded. The final one is checked separately as
    // 100.
    if (watched->GetState() != Service::stateFinished) seen.push_back(watched->GetProgress());
  };
  watched->Start();
  ASSERT_TRUE(PumpUntil([&] { return client.Finished(watched.get()) == 1; }));
  int last = 0;
  for (int p : seen) {
    EXPECT_GE(p, last + 2);
    last = p;
  }
  EXPECT_EQ(watched->GetProgress(), 100);
}

// closeGraceMs is set longer than any test can run. A Close that waited out the grace instead of
// waking the idle worker would therefore hang the test. The monitor must see exactly the status
// query, the lock sent on open and the unlock sent on close.
TEST_F(Engine, CloseWakesTheIdleWorkerAndUnlocksTheKeyboard) {
  // A worker that is not woken would be waited for longer than the test may take.
  DeviceTimings t = FastTimings();
  t.closeGraceMs = kLongerThanAnyTest;
  device->SetTimings(t);
  OpenDevice();
  EXPECT_TRUE(monitor->State().keyboardLocked);
  // Closing only after the worker is idle makes Close have to wake it.
  ASSERT_TRUE(Eventually([&] { return device->GetScheduler().IsWaiting(); }));
  device->Close();
  EXPECT_FALSE(device->IsOpen());
  EXPECT_FALSE(link->isOpen());
  ASSERT_TRUE(monitor->WaitForLines(3, kPatienceMs));
  EXPECT_EQ(monitor->Lines(), (std::vector<std::string>{"EX_S?", "K_L Y", "K_L N"}));
  EXPECT_FALSE(monitor->State().keyboardLocked);
}
