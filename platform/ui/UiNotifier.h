#pragma once
// Where Windows posted a command to the main window: a call that any thread
// asks for and the user-interface thread runs from its event loop, also from
// the loop of a modal dialog or message box. The device's notifier is one.
#include <functional>
#include <memory>

namespace platform {

class UiNotifier {
 public:
  // Made on the user-interface thread; call runs there.
  explicit UiNotifier(std::function<void()> call);
  // Calls asked for and not yet run are dropped.
  ~UiNotifier();
  UiNotifier(const UiNotifier&) = delete;
  UiNotifier& operator=(const UiNotifier&) = delete;

  // For DeviceKovo::SetNotifier: any thread asks through it for one run of
  // the call and returns at once. It may outlive this object and then posts
  // nothing.
  std::function<void()> AsNotifier();

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
