// A test's own X connection (see x_client.h). Xlib's header defines plain names as macros: this file
// is built outside unity batches.
#include "support/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace {

// Lets a test act as another program, or as a window manager, on its own Xlib connection, and read
// back what the server holds. The constructor opens the one Display the methods share and the
// destructor closes it; check ok() before using the rest. Requests that change something end in a
// sync, so the server has handled them before the test looks on from elsewhere. Sizes are watched
// first and taken later, the events waiting in Xlib's queue meanwhile.
Display* asDisplay(void* d) { return static_cast<Display*>(d); }

// Errors of requests about a window that may be gone are answers, not faults: Xlib's own handler
// would end the test's process. Held only around such requests, so a program under test in this
// process keeps its handler otherwise.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
// The handler is one for the whole process, not one per display: while this object lives, errors
// of other connections here are swallowed too.
class QuietErrors {
 public:
  explicit QuietErrors(Display* d) : display_(d) {
    // Errors arrive late, so those of earlier requests are fetched first and still reach the
    // handler they belong to.
    XSync(d, False);
    before_ = XSetErrorHandler(&ignoreXError);
  }
  ~QuietErrors() {
    // Without this sync, an error of a guarded request could arrive after before_ is back and be
    // treated as fatal.
    XSync(display_, False);
    XSetErrorHandler(before_);
  }

 private:
  Display* display_;
  XErrorHandler before_;
};

}  // namespace

XTestClient::XTestClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XTestClient::~XTestClient() {
  if (display_) XCloseDisplay(asDisplay(display_));
}

unsigned long XTestClient::makeWindow(const std::string& title, const platform::Rect& rect, bool mapped,
                                      unsigned long owner, int border) {
  Display* d = asDisplay(display_);
  if (!d) return 0;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
  // Xlib picks the id itself without waiting for the server, so a nonzero id does not prove the
  // window was created.
  const Window w = XCreateWindow(d, DefaultRootWindow(d), rect.left, rect.top, unsigned(rect.width()),
                                 unsigned(rect.height()), unsigned(border), CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel, &attributes);
  if (!title.empty()) {
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    // The older WM_NAME, for window managers that do not read _NET_WM_NAME.
    XStoreName(d, w, title.c_str());
  }
  // Title and owner are set before mapping, because a window manager reads them when the window
  // asks to be mapped.
  if (owner) XSetTransientForHint(d, w, owner);
  if (mapped) XMapWindow(d, w);
  XSync(d, False);
  return w;
}

void XTestClient::destroy(unsigned long window) {
  Display* d = asDisplay(display_);
  XDestroyWindow(d, window);
  XSync(d, False);
}

void XTestClient::moveTo(unsigned long window, const platform::Rect& rect) {
  Display* d = asDisplay(display_);
  XMoveResizeWindow(d, window, rect.left, rect.top, unsigned(rect.width()), unsigned(rect.height()));
  XSync(d, False);
}

void XTestClient::minimise(unsigned long window) {
  Display* d = asDisplay(display_);
  const Atom state = XInternAtom(d, "WM_STATE", False);
  // Format 32 data is passed to Xlib as longs, whatever their width; the second item is the icon
  // window, here none.
  const long iconic[2] = {IconicState, 0};
  XChangeProperty(d, window, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(iconic), 2);
  XUnmapWindow(d, window);
  XSync(d, False);
}

void XTestClient::watchSizes(unsigned long window) {
  Display* d = asDisplay(display_);
  QuietErrors quiet(d);
  XSelectInput(d, window, StructureNotifyMask);
}

std::vector<platform::Point> XTestClient::takeSizes(unsigned long window) {
  Display* d = asDisplay(display_);
  std::vector<platform::Point> sizes;
  XSync(d, False);
  XEvent e;
  // Takes only this window's events off the queue; others stay for their own readers.
  while (XCheckWindowEvent(d, window, StructureNotifyMask, &e)) {
    if (e.type != ConfigureNotify) continue;
    const platform::Point size{e.xconfigure.width, e.xconfigure.height};
    // A plain move also sends ConfigureNotify, with the size unchanged. 640x480, 640x480, 800x600,
    // 640x480 gives three entries.
    if (sizes.empty() || !(sizes.back() == size)) sizes.push_back(size);
  }
  return sizes;
}

bool XTestClient::place(unsigned long window, platform::Rect& rect) const {
  Display* d = asDisplay(display_);
  if (!d) return false;
  QuietErrors quiet(d);
  XWindowAttributes a;
  int x = 0, y = 0;
  Window child = 0;
  // The window's own x and y are relative to its parent, which may be a window manager's frame, so
  // its origin is translated to the root. On failure rect is left as it was.
  if (!XGetWindowAttributes(d, window, &a) || !XTranslateCoordinates(d, window, a.root, 0, 0, &x, &y, &child))
    return false;
  // The origin lies inside the border. A 100x50 window with its origin at (11, 21) and a border of
  // 1 gives (10, 20)-(112, 72).
  rect = platform::Rect{x - a.border_width, y - a.border_width, x + a.width + a.border_width,
                        y + a.height + a.border_width};
  return true;
}

unsigned long XTestClient::root() const { return DefaultRootWindow(asDisplay(display_)); }

unsigned long XTestClient::atom(const std::string& name) const {
  return XInternAtom(asDisplay(display_), name.c_str(), False);
}

void XTestClient::setItems(unsigned long window, const std::string& property, const std::string& type,
                           const std::vector<unsigned long>* items) {
  Display* d = asDisplay(display_);
  // An empty vector leaves the property in place with no items; only nullptr deletes it.
  if (items)
    XChangeProperty(d, window, atom(property), atom(type), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items->data()), int(items->size()));
  else
    XDeleteProperty(d, window, atom(property));
  XSync(d, False);
}

platform::Point XTestClient::screenSize() const {
  Display* d = asDisplay(display_);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, DefaultRootWindow(d), &a)) return platform::Point{};
  return platform::Point{a.width, a.height};
}

std::vector<uint32_t> XTestClient::screenPixels(int x, int y, int& width, int& height) const {
  std::vector<uint32_t> pixels;
  const platform::Point size = screenSize();
  // On a screen 1920 wide, x 1900 with width 100 is cut to 20.
  width = std::min(width, size.x - x);
  height = std::min(height, size.y - y);
  Display* d = asDisplay(display_);
  if (!d || x < 0 || y < 0 || width <= 0 || height <= 0) return width = height = 0, pixels;
  XImage* image = nullptr;
  {
    // The screen may change its size after it was measured; the read then fails with an X error
    // and a null image.
    QuietErrors quiet(d);
    image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  }
  if (!image) return width = height = 0, pixels;
  pixels.resize(size_t(width) * size_t(height));
  // In this layout each pixel already reads as 0xRRGGBB, so rows are copied whole; bytes_per_line
  // may exceed width * 4.
  const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                     image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int row = 0; row < height; ++row) {
    uint32_t* out = pixels.data() + size_t(row) * size_t(width);
    if (plain) {
      std::memcpy(out, image->data + size_t(row) * size_t(image->bytes_per_line), size_t(width) * 4);
      // The unused top byte has no defined value, so it is made opaque.
      for (int column = 0; column < width; ++column) out[column] |= 0xFF000000u;
      continue;
    }
    for (int column = 0; column < width; ++column) {
      const unsigned long p = XGetPixel(image, column, row);
      auto channel = [p](unsigned long mask) {
        // Scales the masked bits to 0-255 without shifting: mask 0xF800 with bits 0x8000 gives
        // 131. A zero mask would divide by zero.
        return mask ? uint32_t((p & mask) * 255 / mask) : 0u;
      };
      out[column] = 0xFF000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                    channel(image->blue_mask);
    }
  }
  XDestroyImage(image);
  return pixels;
}

void XTestClient::setClientList(const std::vector<unsigned long>* windows) {
  Display* d = asDisplay(display_);
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  if (windows)
    XChangeProperty(d, DefaultRootWindow(d), list, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windows->data()), int(windows->size()));
  else
    XDeleteProperty(d, DefaultRootWindow(d), list);
  XSync(d, False);
}

std::vector<unsigned long> XTestClient::items(unsigned long window, const std::string& property) const {
  Display* d = asDisplay(display_);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // Reads up to 1048576 items of whatever type; a property of 8- or 16-bit items comes back as
  // empty.
  if (XGetWindowProperty(d, window, XInternAtom(d, property.c_str(), False), 0, 1L << 20, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items as longs, sign-extended.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) out.push_back(values[i] & 0xFFFFFFFFUL);
  }
  // Xlib's buffer is freed here also when its format was not 32.
  if (data) XFree(data);
  return out;
}
