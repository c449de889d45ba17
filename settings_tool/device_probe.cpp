// The probe runs once, on a hidden GL window of its own with the device the engine would make; the
// tool never draws with that device.
#include "settings_tool/device_probe.h"

#include <numeric>

#include "core/error_report.h"
#include "display/renderer_device.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_window.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "savedata/settings_store.h"
#include "settings_tool/setting_state.h"

namespace setting {
namespace {

using namespace gfx;

constexpr uint32_t kLockableBackBuffer = 1;
constexpr char kProbeClass[] = "Engine Setting Probe";

// The probe's window and its GL context, made as the tool's other windows are: another program may
// take the window away at any moment, which ends the tool as the loss of its window does.
struct ProbeWindow {
  platform::WindowHandle window = nullptr;
  platform::GLContextHandle context = nullptr;
  void* deviceWindow() const { return deviceWindowOf(window); }
};

void closeProbeWindow(ProbeWindow& probe) {
  platform::deleteGLContext(probe.context);
  platform::destroyWindow(probe.window);
  platform::unregisterWindowClass(kProbeClass);
  probe = ProbeWindow();
}

// False when the window or its context cannot be made (or the window was taken away meanwhile).
bool openProbeWindow(ProbeWindow& probe, int width, int height) {
  platform::registerWindowClass(kProbeClass, &platform::defWindowProc);
  platform::WindowDesc desc;
  desc.className = kProbeClass;
  desc.title = platform::getWindowTitle(g_hWnd);  // a loss is told under the tool's own name
  desc.style = WS_POPUP;
  desc.width = width;
  desc.height = height;
  desc.openGL = true;
  probe.window = platform::createWindow(desc);
  if (probe.window) probe.context = platform::createGLContext(probe.window);
  if (probe.context && platform::makeGLCurrent(probe.window, probe.context)) return true;
  closeProbeWindow(probe);
  return false;
}

void correctColorMode() {
  if (g_nColorMode != 0 && !g_bColor16Ok) {
    if (g_bColor32Ok) g_nColorMode = 0;
    else showErrorBox("正常なカラーモードが取得出来ません");
  } else if (g_nColorMode == 0 && !g_bColor32Ok) {
    if (g_bColor16Ok) g_nColorMode = 1;
    else showErrorBox("正常なカラーモードが取得出来ません");
  }
}

void takeCaps(const Caps& caps) {
  g_bBlendFactor = (caps.srcBlendCaps & PBLENDCAPS_BLENDFACTOR) && (caps.destBlendCaps & PBLENDCAPS_BLENDFACTOR);
  g_bStrictPow2 = (caps.textureCaps & PTEXTURECAPS_POW2) && !(caps.textureCaps & PTEXTURECAPS_NONPOW2CONDITIONAL);
  g_bSquareOnly = (caps.textureCaps & PTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  g_nVertexShaderMajor = int((caps.vertexShaderVersion >> 8) & 0xFF);
  g_nPixelShaderMajor = int((caps.pixelShaderVersion >> 8) & 0xFF);
  if (!g_bBlendFactor) g_nColorBlend = 0;
  if (g_nTextureMax == -1) g_nTextureMax = g_bStrictPow2 ? 256 : 0;
  if (g_nPixelShaderMajor == 0) g_nPixelShader = 0;
  if (g_nVertexShaderMajor == 0) g_nVertexShader = 0;
}

// Whether a device with hardware vertex processing can be made for the game's back buffer.
bool testHardwareVertex(Direct* direct, void* window, int width, int height) {
  PresentParameters pp{};
  pp.backBufferWidth = uint32_t(width);
  pp.backBufferHeight = uint32_t(height);
  pp.backBufferFormat = FMT_UNKNOWN;
  pp.backBufferCount = 1;
  pp.swapEffect = SWAPEFFECT_DISCARD;
  pp.deviceWindow = window;
  pp.windowed = 1;
  pp.flags = kLockableBackBuffer;
  pp.presentationInterval = (g_nVSyncWait & 1) ? PRESENT_INTERVAL_ONE : PRESENT_INTERVAL_IMMEDIATE;
  Device* device = nullptr;
  const Result r = direct->createDevice(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING | CREATE_MULTITHREADED,
                                        &pp, &device);
  if (device) device->release();
  return !failed(r) && device;
}

// The probe's steps once the window and the Direct3D object exist; 0 when it stops early.
int runProbe(Direct* direct, const ProbeWindow& window, int width, int height) {
  DisplayMode mode{};
  Result r = direct->getAdapterDisplayMode(0, &mode);
  if (failed(r)) {
    showErrorBox("GetAdapterDisplayMode " + d3dErrorName(r));
    return 0;
  }
  Caps caps{};
  uint32_t type = DEVTYPE_HAL;
  r = direct->getDeviceCaps(0, type, &caps);
  if (failed(r)) {
    type = DEVTYPE_REF;
    r = direct->getDeviceCaps(0, type, &caps);
  }
  if (failed(r)) {
    showErrorBox("GetDeviceCaps " + d3dErrorName(r));
    return 0;
  }
  g_bColor32Ok = !failed(direct->checkDeviceType(0, type, mode.format, FMT_X8R8G8B8, 1));
  g_bColor16Ok = !failed(direct->checkDeviceType(0, type, mode.format, FMT_R5G6B5, 1));
  correctColorMode();
  takeCaps(caps);
  g_bHardwareVertexOk = testHardwareVertex(direct, window.deviceWindow(), width, height) ? 1 : 0;
  if (g_nHardwareVertex & kHardwareVertexUnread) g_nHardwareVertex = g_bHardwareVertexOk;
  return 1;
}

}  // namespace

int isWideScreen(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const int g = std::gcd(width, height);
  return width / g == 16 && height / g == 9 ? 1 : 0;
}

int probeDeviceCaps(int width, int height) {
  g_bWideGame = isWideScreen(width, height);
  // A GL context is what the device needs: without one there is no device to ask.
  ProbeWindow window;
  const bool opened = width > 0 && height > 0 && openProbeWindow(window, width, height);
  Direct* direct = opened ? createDirect(32) : nullptr;
  if (!direct) {
    // A window taken away has been told of, and ends the tool.
    if (platform::endSignal() == 0) showErrorBox("Direct3DCreate9");
    closeProbeWindow(window);
    return 0;
  }
  const int result = runProbe(direct, window, width, height);
  direct->release();
  closeProbeWindow(window);
  return result;
}

}  // namespace setting
