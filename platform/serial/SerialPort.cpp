/*
 * Maps port indexes to device paths and wraps one terminal descriptor for raw, non-blocking I/O on
 * Linux. Every operation enters through Enter, which counts it as busy unless the port is closed
 * or closing, and leaves through Leave. Close sets the closing flag and writes to an eventfd, so
 * any poll in Wait returns -ECANCELED. It then waits for the busy count to reach zero, and only
 * then closes the descriptors. Reads and writes poll the terminal and the eventfd together against
 * their own deadlines, since Apply leaves the terminal's own timeouts at zero.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace platform {

// --- port names ---

namespace {
// Guards g_overrides, which SetSerialPortPath and SerialPortPath may touch from different threads.
std::mutex g_pathsMutex;
std::string g_overrides[kSerialPortCount];
}  // namespace

// Names count from one: index 0 is "COM1".
std::string SerialPortName(unsigned index) { return "COM" + std::to_string(index + 1); }

// An override comes first, then the variable KOVO_COMn, then /dev/ttyS<index>; e.g. index 2 with
// nothing set gives /dev/ttyS2, while KOVO_COM3=/dev/ttyUSB0 gives /dev/ttyUSB0. An index out of
// range gives an empty path.
std::string SerialPortPath(unsigned index) {
  if (index >= kSerialPortCount) return std::string();
  {
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    if (!g_overrides[index].empty()) return g_overrides[index];
  }
  const std::string var = "KOVO_" + SerialPortName(index);
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  return "/dev/ttyS" + std::to_string(index);
}

// An empty path clears the override, so SerialPortPath falls back to the environment and the
// default.
void SetSerialPortPath(unsigned index, const std::string& path) {
  if (index >= kSerialPortCount) return;
  std::lock_guard<std::mutex> lock(g_pathsMutex);
  g_overrides[index] = path;
}

// --- the port ---

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as waiting forever; a passed deadline must
// mean no wait.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Only the listed rates are accepted; any other makes Apply return EINVAL.
bool SpeedOf(unsigned baud, speed_t* speed) {
  static const struct {
    unsigned baud;
    speed_t speed;
  } kSpeeds[] = {{300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},   {4800, B4800},
                 {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600}, {115200, B115200},
                 {230400, B230400}};
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) {
      *speed = s.speed;
      return true;
    }
  }
  return false;
}

// Equal in everything but data size and parity, the fields a pseudo-terminal ignores.
bool SameBeyondFraming(const termios& a, const termios& b) {
  const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR;
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         (a.c_cflag & ~framing) == (b.c_cflag & ~framing) && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The answer of a device that cannot do what an ioctl asks.
bool Unsupported(int err) { return err == ENOTTY || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

}  // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
  Close();
}

int SerialPort::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A port already open stays as it is and the call returns EBUSY.
  if (m_fd >= 0) return EBUSY;
  // Non-blocking, so read and write never block and all waiting happens in poll; O_NOCTTY keeps
  // the port from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // No sharing, as a serial port is used by one program at a time.
  if (::ioctl(fd, TIOCEXCL) != 0 && !Unsupported(errno)) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // The eventfd is how Close wakes a thread that is blocked in poll on this port.
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  m_fd = fd;
  m_wake = wake;
  // A new descriptor starts a new baseline for TakeLineErrors.
  m_haveCounts = false;
  return 0;
}

int SerialPort::Close() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_fd < 0) return 0;
  // From here Enter refuses new calls, so the busy count can only fall.
  m_closing = true;
  const uint64_t one = 1;
  if (::write(m_wake, &one, sizeof one) < 0) {
    // The counter cannot overflow from one write; nothing else can fail here.
  }
  // Each call blocked in Wait sees the eventfd readable, returns and leaves; the descriptors are
  // not closed under it.
  m_idle.wait(lock, [this] { return m_busy == 0; });
  // Give up the exclusive use before the last close, so a terminal that
  // another process still holds open can be opened again.
  ::ioctl(m_fd, TIOCNXCL);
  const int rc = ::close(m_fd);
  const int err = rc == 0 ? 0 : errno;
  ::close(m_wake);
  m_fd = -1;
  m_wake = -1;
  // The signalled eventfd is closed with the port; the next Open makes a fresh one.
  m_closing = false;
  return err;
}

bool SerialPort::Enter() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_fd < 0 || m_closing) return false;
  ++m_busy;
  return true;
}

void SerialPort::Leave() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (--m_busy == 0) m_idle.notify_all();
}

int SerialPort::Apply(const SerialSettings& s) {
  // Guard calls Leave on every return below, the early error returns included.
  if (!Enter()) return EBADF;
  struct Guard {
    SerialPort* p;
    ~Guard() { p->Leave(); }
  } guard{this};

  termios t{};
  if (::tcgetattr(m_fd, &t) != 0) return errno;
  speed_t speed;
  if (!SpeedOf(s.baudRate, &speed) || s.dataBits < 5 || s.dataBits > 8 || s.parity < 0 || s.parity > 4)
    return EINVAL;

  // Raw mode: no break handling, no CR/LF translation and no software flow control; parity is
  // checked only when a parity is asked for.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                      IXOFF | IXANY | INPCK | IGNPAR);
  if (s.parity != 0) t.c_iflag |= INPCK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[s.dataBits - 5] | CREAD | CLOCAL;
  // 1 is odd, 2 even, 3 mark and 4 space; CMSPAR turns the parity bit into a fixed bit whose value
  // PARODD chooses.
  switch (s.parity) {
    case 1:
      t.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      t.c_cflag |= PARENB;
      break;
    case 3:
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 4:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (s.twoStopBits) t.c_cflag |= CSTOPB;
  if (s.ctsFlow) t.c_cflag |= CRTSCTS;
  // read returns whatever is there at once; Read sets the timing with its own deadlines.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return errno;
  if (::tcsetattr(m_fd, TCSANOW, &t) != 0) {
    const int err = errno;
    // A pseudo-terminal always carries eight bits without parity; the C
    // library reports a request that changes nothing else as invalid.
    termios now{};
    if (err == EINVAL && ::tcgetattr(m_fd, &now) == 0 && SameBeyondFraming(now, t)) return 0;
    return err;
  }
  return 0;
}

int SerialPort::GetModemStatus(unsigned* status, bool* known) {
  *status = 0;
  *known = false;
  if (!Enter()) return EBADF;
  int bits = 0;
  const int rc = ::ioctl(m_fd, TIOCMGET, &bits);
  const int err = rc == 0 ? 0 : errno;
  Leave();
  // A device without modem lines is no failure: the call returns 0 with *known false.
  if (err != 0) return Unsupported(err) ? 0 : err;
  *known = true;
  if (bits & TIOCM_CTS) *status |= kModemCts;
  if (bits & TIOCM_DSR) *status |= kModemDsr;
  if (bits & TIOCM_RNG) *status |= kModemRing;
  if (bits & TIOCM_CAR) *status |= kModemCd;
  return 0;
}

int SerialPort::TakeLineErrors(LineErrors* errors, bool* known) {
  *errors = LineErrors();
  *known = false;
  if (!Enter()) return EBADF;
  serial_icounter_struct c{};
  const int rc = ::ioctl(m_fd, TIOCGICOUNT, &c);
  const int err = rc == 0 ? 0 : errno;
  Leave();
  if (err != 0) return Unsupported(err) ? 0 : err;
  const LineErrors now{static_cast<unsigned>(c.frame), static_cast<unsigned>(c.parity),
                       static_cast<unsigned>(c.overrun), static_cast<unsigned>(c.buf_overrun),
                       static_cast<unsigned>(c.brk)};
  // The first call after Open only sets the baseline and reports zeros. Unsigned subtraction gives
  // the count since the last call, e.g. frame 7 then 10 reports 3.
  if (m_haveCounts) {
    errors->frame = now.frame - m_lastCounts.frame;
    errors->parity = now.parity - m_lastCounts.parity;
    errors->overrun = now.overrun - m_lastCounts.overrun;
    errors->bufferOverrun = now.bufferOverrun - m_lastCounts.bufferOverrun;
    errors->brk = now.brk - m_lastCounts.brk;
  }
  m_lastCounts = now;
  m_haveCounts = true;
  *known = true;
  return 0;
}

// Returns 1 when ready, 0 on timeout, -ECANCELED once Close has signalled, or -errno. After EINTR,
// poll is retried with the full ms again.
int SerialPort::Wait(short events, int ms, short* revents) {
  for (;;) {
    pollfd fds[2] = {{m_fd, events, 0}, {m_wake, POLLIN, 0}};
    const int n = ::poll(fds, 2, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (fds[1].revents) return -ECANCELED;
    *revents = fds[0].revents;
    return n > 0 ? 1 : 0;
  }
}

// totalMs bounds the whole read, and after the first byte intervalMs bounds each gap. E.g. with 50
// and 1000, it waits up to 1000 ms for a first byte, then stops at 50 ms of silence or at the
// deadline, returning the bytes got, possibly 0.
long SerialPort::Read(void* buffer, size_t size, int intervalMs, int totalMs) {
  if (!Enter()) return -EBADF;
  char* out = static_cast<char*>(buffer);
  size_t got = 0;
  long result = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs > 0 ? totalMs : 0);
  while (got < size) {
    int wait = MsLeft(deadline);
    // The smaller of the gap and the time left, so the deadline always holds.
    if (got > 0 && intervalMs < wait) wait = intervalMs;
    short revents = 0;
    const int ready = Wait(POLLIN, wait, &revents);
    if (ready <= 0) {
      result = ready;  // 0: the gap after a byte, or the deadline
      break;
    }
    const ssize_t r = ::read(m_fd, out + got, size - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // End of file or an error: the line was dropped.
    result = r == 0 ? -EIO : -errno;
    break;
  }
  Leave();
  // A dropped line after some bytes still returns those bytes; any other error, -ECANCELED
  // included, discards them.
  if (result < 0 && !(result == -EIO && got > 0)) return result;
  return static_cast<long>(got);
}

// Returns the bytes written, even a partial count on timeout; a failure, a hang-up or a Close
// returns a negative error instead.
long SerialPort::Write(const void* data, size_t size, int totalMs) {
  if (!Enter()) return -EBADF;
  const char* in = static_cast<const char*>(data);
  size_t done = 0;
  long result = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs > 0 ? totalMs : 0);
  while (done < size) {
    const ssize_t w = ::write(m_fd, in + done, size - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) {
      result = -errno;
      break;
    }
    short revents = 0;
    // Reached only when the driver took nothing (its buffer is full); waits for room until the
    // deadline.
    const int ready = Wait(POLLOUT, MsLeft(deadline), &revents);
    if (ready <= 0) {
      result = ready;
      break;
    }
    if (revents & (POLLERR | POLLHUP)) {
      result = -EIO;
      break;
    }
  }
  Leave();
  return result < 0 ? result : static_cast<long>(done);
}

int SerialPort::DiscardInput() {
  if (!Enter()) return EBADF;
  // Drops bytes received but not yet read; output is left alone.
  const int rc = ::tcflush(m_fd, TCIFLUSH);
  const int err = rc == 0 ? 0 : errno;
  Leave();
  return err;
}

}  // namespace platform
