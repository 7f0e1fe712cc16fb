// A run of idle passes waited out in one wait on the line and the console
// input together, instead of polling pass by pass. The line's part is the
// driver's own wait for a character or a change of the modem lines; a
// driver that cannot wait on the line has it looked at between slices of
// the wait instead.
#include <windows.h>

#include <algorithm>

#include "platform/process.h"
#include "platform/serial.h"
#include "platform/windows/windows_backend.h"

namespace {

using plat::windows::LineWaits;
using plat::windows::ModemLines;
using plat::windows::SerialDevice;

constexpr DWORD CHARACTER_EVENTS = EV_RXCHAR | EV_ERR | EV_BREAK;
constexpr DWORD MODEM_EVENTS = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
// How often a line is looked at where the driver cannot wait on it.
constexpr int64_t LINE_SLICE_US = 10000;

// Takes the outcome of the driver's wait, which has ended: true when it saw
// an event. A wait that ends without one shows a driver that cannot wait on
// this line (as Wine's cannot on a device without modem lines); the line is
// looked at in slices from then on.
bool wait_outcome(SerialDevice& d) {
  DWORD ignored = 0;
  bool ended_well = GetOverlappedResult(d.handle, &d.event_wait, &ignored, FALSE);
  d.wait_pending = false;
  if (ended_well && d.events != 0) return true;
  d.waits = LineWaits::sliced;
  return false;
}

// The driver waits for the line's events from its first use; the events
// are those of a character, and the modem lines' where the device has them.
bool start_driver_wait(SerialDevice& d) {
  if (d.waits == LineWaits::unknown) {
    plat::windows::modem_status(d);
    DWORD events = CHARACTER_EVENTS | (d.lines == ModemLines::reported ? MODEM_EVENTS : 0);
    d.waits = SetCommMask(d.handle, events) ? LineWaits::driver : LineWaits::sliced;
  }
  if (d.waits != LineWaits::driver) return false;
  if (d.wait_pending) {
    // An event that came since the last wait belongs to a character that
    // has been taken since: the wait starts anew.
    if (!HasOverlappedIoCompleted(&d.event_wait)) return true;
    wait_outcome(d);
    if (d.waits != LineWaits::driver) return false;
  }
  ResetEvent(d.event_wait.hEvent);
  d.events = 0;
  if (!WaitCommEvent(d.handle, &d.events, &d.event_wait) && GetLastError() != ERROR_IO_PENDING) {
    d.waits = LineWaits::sliced;
    return false;
  }
  // Ended at once or not, the event tells.
  d.wait_pending = true;
  return true;
}

bool character_waiting(SerialDevice& d) {
  DWORD waiting = 0;
  DWORD unsent = 0;
  return plat::windows::queue_counts(d, waiting, unsent) && waiting > 0;
}

DWORD whole_ms(int64_t us) { return static_cast<DWORD>((us + plat::US_PER_MS - 1) / plat::US_PER_MS); }

}  // namespace

namespace plat::windows {

void cancel_line_wait(SerialDevice& d) {
  if (!d.wait_pending) return;
  CancelIoEx(d.handle, &d.event_wait);
  DWORD ignored = 0;
  GetOverlappedResult(d.handle, &d.event_wait, &ignored, TRUE);
  d.wait_pending = false;
}

}  // namespace plat::windows

namespace plat {

unsigned serial_idle_wait(int port, unsigned max_passes) {
  max_passes = std::max(max_passes, 1u);
  HANDLE keyboard = windows::keyboard_handle();
  if (keyboard && windows::key_or_drop_other_input()) return 1;
  windows::SerialDevice* d = windows::serial_device(port);
  if (d && d->hung_up) return 1;  // nothing will come: the caller ends
  windows::use_fine_timer();
  const int64_t budget = static_cast<int64_t>(max_passes) * IDLE_PASS_US;
  const int64_t start = windows::monotonic_us();

  for (int64_t elapsed = 0; elapsed < budget; elapsed = windows::monotonic_us() - start) {
    // A line that goes while it is waited on ends the wait.
    if (d && d->hung_up) break;
    const bool watch_line = d != nullptr;
    const bool driver_waits = watch_line && start_driver_wait(*d);
    // Looked at once the driver's wait has begun, so that nothing that
    // comes in between is missed.
    if (watch_line && character_waiting(*d)) break;
    HANDLE objects[2];
    DWORD count = 0;
    if (driver_waits) objects[count++] = d->event_wait.hEvent;
    const DWORD key_slot = count;
    if (keyboard) objects[count++] = keyboard;
    int64_t slice = budget - elapsed;
    if (watch_line && !driver_waits) slice = std::min(slice, LINE_SLICE_US);
    DWORD ms = whole_ms(slice);
    DWORD woke = WAIT_TIMEOUT;
    if (count > 0)
      woke = WaitForMultipleObjects(count, objects, FALSE, ms);
    else
      Sleep(ms);
    if (driver_waits && woke == WAIT_OBJECT_0 && wait_outcome(*d)) break;
    if (keyboard && woke == WAIT_OBJECT_0 + key_slot && windows::key_or_drop_other_input()) break;
    // Whatever cannot be waited on is not spun on either.
    if (woke == WAIT_FAILED) Sleep(ms);
  }
  int64_t passes = (windows::monotonic_us() - start) / IDLE_PASS_US;
  return static_cast<unsigned>(std::clamp<int64_t>(passes, 1, max_passes));
}

// Several lines are waited on in turns, a short slice on each, since a
// driver's wait belongs to one line: a character on another is seen
// within a slice.
unsigned serial_idle_wait_any(const int* ports, int count, unsigned max_passes) {
  constexpr unsigned SLICE_US = 1000;
  constexpr unsigned SLICE_PASSES = SLICE_US / IDLE_PASS_US;
  max_passes = std::max(max_passes, 1u);
  if (count == 1) return serial_idle_wait(ports[0], max_passes);
  unsigned passes = 0;
  for (int turn = 0; passes < max_passes; ++turn) {
    for (int i = 0; i < count; ++i)
      if (serial_line_lost(ports[i]) || (serial_status(ports[i]) & SERIAL_DATA_READY)) return std::max(passes, 1u);
    const unsigned slice = std::min(SLICE_PASSES, max_passes - passes);
    const int port = count > 0 ? ports[turn % count] : -1;
    const unsigned waited = serial_idle_wait(port, slice);
    passes += waited;
    if (waited < slice) break;  // a character, a key or a lost line ended it
  }
  return std::clamp(passes, 1u, max_passes);
}

}  // namespace plat
