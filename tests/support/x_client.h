// A test's own connection to an X display: windows made there as another program makes them, their
// places read back, the client list a window manager keeps on the root, and window properties.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window/window.h"

class XTestClient {
 public:
  explicit XTestClient(const std::string& display);
  ~XTestClient();
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  bool ok() const { return display_ != nullptr; }
  // A top-level window at the rectangle (root coordinates), titled (UTF-8; untitled when empty),
  // mapped unless asked otherwise, a dialog of the owner when one is given, with a border of that
  // width around the rectangle (the X toolkit's programs have one of 1); 0 on failure.
  unsigned long makeWindow(const std::string& title, const platform::Rect& rect, bool mapped = true,
                           unsigned long owner = 0, int border = 0);
  void destroy(unsigned long window);
  void moveTo(unsigned long window, const platform::Rect& rect);
  // Marks the window minimised as a window manager does (WM_STATE iconic) and unmaps it.
  void minimise(unsigned long window);
  // From now on every size the window is given is kept (none is missed, however short), until taken.
  void watchSizes(unsigned long window);
  // The sizes the watched window was given since it was watched or last asked, in order; a size
  // given again at once counts once.
  std::vector<platform::Point> takeSizes(unsigned long window);
  // Where the window is on the root; false when it is gone.
  bool place(unsigned long window, platform::Rect& rect) const;
  // The screen's size (the root window's) as the X server has it now.
  platform::Point screenSize() const;
  // A rectangle of the screen as the server shows it, 0xFFRRGGBB row by row (cut to the screen;
  // empty when it cannot be read): its size into width and height.
  std::vector<uint32_t> screenPixels(int x, int y, int& width, int& height) const;
  // The client list a window manager keeps on the root; nullptr takes it away.
  void setClientList(const std::vector<unsigned long>* windows);
  // The root window, and an atom by its name.
  unsigned long root() const;
  unsigned long atom(const std::string& name) const;
  // Sets a property of 32-bit items of the type ("WINDOW", "ATOM", "CARDINAL"...); nullptr removes it.
  void setItems(unsigned long window, const std::string& property, const std::string& type,
                const std::vector<unsigned long>* items);
  // A property of 32-bit items (empty when the window has none).
  std::vector<unsigned long> items(unsigned long window, const std::string& property) const;

 private:
  void* display_ = nullptr;  // Xlib's Display, kept out of the header: its macros would clash with test code
};

namespace platform {
// Rectangles read back show as (left, top)-(right, bottom) in a failure.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
}  // namespace platform
