// The display functions plug-ins call by their plain names, and their export table.
#include "display/plugin_exports.h"

#include "display/input.h"
#include "display/renderer_device.h"
#include "display/textures.h"

// Each forwards to the function of the same name.
namespace plain_names {
extern "C" {
// A wrapper must keep the exact signature of the function it forwards to. exportedFunction takes
// only its address, so a changed parameter has to be carried over here by hand.
int writeTexture2(gfx::Texture** texture, const void* pixels, int level, const int* width, const int* height,
                  const void* unused, const int* textureHeight) {
  // The leading :: is needed: inside plain_names the bare name finds this wrapper first, and the
  // call would recurse without end.
  return ::writeTexture2(texture, pixels, level, width, height, unused, textureHeight);
}
int writeTexture3(gfx::Texture** texture, const void* pixels, int level, const int* imageWidth, const void* unused1,
                  const void* unused2, const int* textureHeight, const int* tileColumn, const int* tileRow,
                  const int* width, const int* height) {
  return ::writeTexture3(texture, pixels, level, imageWidth, unused1, unused2, textureHeight, tileColumn, tileRow,
                         width, height);
}
void getDirect3D9(gfx::Direct** d3d, gfx::Device** device) { ::getDirect3D9(d3d, device); }
void getCursorPos(int* x, int* y) { ::getCursorPos(x, y); }
void getDisplayPos(int* x, int* y) { ::getDisplayPos(x, y); }
void setCursorPos(int x, int y, int speed, int fromGame) { ::setCursorPos(x, y, speed, fromGame); }
int getPushKey(int virtualKey) { return ::getPushKey(virtualKey); }
}
}  // namespace plain_names

// Each row pairs a name with a wrapper's address by hand, so a new export needs both a wrapper
// above and a row here.
extern "C" const ExportEntry g_aDisplayExports[] = {
    {"writeTexture2", exportedFunction(&plain_names::writeTexture2)},
    {"writeTexture3", exportedFunction(&plain_names::writeTexture3)},
    {"getDirect3D9", exportedFunction(&plain_names::getDirect3D9)},
    {"getCursorPos", exportedFunction(&plain_names::getCursorPos)},
    {"getDisplayPos", exportedFunction(&plain_names::getDisplayPos)},
    {"setCursorPos", exportedFunction(&plain_names::setCursorPos)},
    {"getPushKey", exportedFunction(&plain_names::getPushKey)},
};
// Counted from the initialised array (7 rows give 7), because the header declares the array
// without a bound and its users cannot take sizeof themselves.
extern "C" const size_t g_nDisplayExportCount = sizeof g_aDisplayExports / sizeof g_aDisplayExports[0];
