// The test host window as a message-only window: a thread of its own creates
// it and takes the messages the libraries post to it from its queue, as a
// host's user-interface thread does. Before a query the test posts a marker
// behind them and waits until the window has taken it, so that queries see
// every message posted before them.
//
// The test host event is an auto-reset event; the queries collect its sets
// (SetCount takes a pending set, WaitForSets waits on it). Sets that come
// faster than the queries count once, as they do for any host.
#include "tests/support/test_host_window.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <future>
#include <thread>

namespace dvr::test {
namespace {

constexpr char kWindowClass[] = "DvrTestHostWindow";
// WM_NULL with this wParam is a flush marker; lParam is its number.
constexpr WPARAM kFlushMarker = 0x464C5553;

}  // namespace

struct TestHostWindow::Native {
  explicit Native(TestHostWindow* window) : owner(window) {
    std::promise<HWND> created;
    std::future<HWND> handle = created.get_future();
    thread = std::thread([this, &created] { Run(created); });
    hwnd = handle.get();
  }
  ~Native() {
    if (hwnd != nullptr) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    thread.join();
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* native = reinterpret_cast<Native*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_CLOSE) {
      DestroyWindow(hwnd);
      return 0;
    }
    if (message == WM_DESTROY) {
      PostQuitMessage(0);
      return 0;
    }
    if (native == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    if (message == WM_NULL && wparam == kFlushMarker) {
      {
        std::lock_guard lock(native->flush_mutex);
        native->flushed = lparam;
      }
      native->flush_done.notify_all();
      return 0;
    }
    // The libraries' notifications are numbered from WM_USER.
    if (message >= WM_USER) {
      native->owner->Record(message, wparam, lparam);
      return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }

  void Run(std::promise<HWND>& created) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = &Procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = kWindowClass;
    RegisterClassA(&window_class);  // fails harmlessly when an earlier window registered it
    HWND window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
    if (window != nullptr) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    created.set_value(window);
    if (window == nullptr) return;
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  }

  void Flush() {
    if (hwnd == nullptr) return;
    std::unique_lock lock(flush_mutex);
    const LPARAM marker = ++flush_sent;
    if (PostMessageA(hwnd, WM_NULL, kFlushMarker, marker) == 0) return;
    flush_done.wait(lock, [&] { return flushed >= marker; });
  }

  TestHostWindow* const owner;
  HWND hwnd = nullptr;
  std::thread thread;
  std::mutex flush_mutex;
  std::condition_variable flush_done;
  LPARAM flush_sent = 0;
  LPARAM flushed = 0;
};

TestHostWindow::TestHostWindow() : native_(std::make_unique<Native>(this)) {}
TestHostWindow::~TestHostWindow() = default;
HostWindow* TestHostWindow::handle() { return native_->hwnd; }
void TestHostWindow::Flush() const { native_->Flush(); }

struct TestHostEvent::Native {
  Native() : event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~Native() { CloseHandle(event); }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // True when a set was pending (or came within milliseconds); takes it.
  bool Take(DWORD milliseconds) const { return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0; }

  const HANDLE event;
};

TestHostEvent::TestHostEvent() : native_(std::make_unique<Native>()) {}
TestHostEvent::~TestHostEvent() = default;
HostEvent* TestHostEvent::handle() { return native_->event; }

int TestHostEvent::SetCount() const {
  std::lock_guard lock(mutex_);
  if (native_->Take(0)) ++sets_;
  return sets_;
}

bool TestHostEvent::WaitForSets(int count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::lock_guard lock(mutex_);
  while (sets_ < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0 || !native_->Take(static_cast<DWORD>(left.count()))) return sets_ >= count;
    ++sets_;
  }
  return true;
}

void TestHostEvent::Clear() {
  std::lock_guard lock(mutex_);
  native_->Take(0);
  sets_ = 0;
}

}  // namespace dvr::test
