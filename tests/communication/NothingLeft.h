#pragma once
// Whether a device has anything left to do.
#include "DeviceKovo.h"

// Nothing is queued for the device's worker and nothing waits to be handed
// over: no later step can send a line, and no later dispatch can call a
// client. Tests show with it that something does not happen.
inline bool NothingLeft(DeviceKovo& device) {
  Scheduler<Service>& scheduler = device.GetScheduler();
  return scheduler.GetPendingCount() == 0 && scheduler.GetDoneCount() == 0;
}
