/* A plug-in written in C for the tests: it declares the engine's functions itself and reaches
   them by their plain names only, as any plug-in not built against our headers would. */
#include <stddef.h>
#include <stdint.h>

/* The image record, as its layout is fixed for plug-ins. */
typedef struct {
  char name[256];
  int32_t left, top;
  uint32_t mode;
  int32_t width, height, bpp, count;
  uint32_t* pixels;
} Image;

Image* createImage(int width, int height, int bpp);
void freeImage(Image** image);
int colImage(Image* image, int mode, uint32_t argb);
int blendImage(Image** dst, Image* src, int mode, int x, int y, int opacity, int grow);
int flipHorizontalImage2(Image** image);
int resizeImage2(Image** image, double sx, double sy, int kind, int downFilter, int upFilter);
uint32_t crc32_hash(const char* text);
uint64_t crc64_hash(const char* text);
char* itoa10(int32_t value, char* buffer);
char* dtoa10(double value, char* buffer);
float atan2_fast(int y, int x);
int getScreenWidth(void);
int getScreenHeight(void);
void** getVMLua(void** out);
void** getVMSquirrel(void** out);
void getDirect3D9(void** d3d, void** device);
int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity);
void freeMemory(void* buffer);
extern float (*sqrt_simd)(const float* x);

/* A 2 x 1 image: left red, right blue over it at half opacity, mirrored, doubled in width.
   Returns its pixels left to right in out (4 of them) and 1, or 0 on a failure. */
int probeImageCalls(uint32_t* out) {
  Image* image = createImage(2, 1, 32);
  Image* blue = createImage(1, 1, 32);
  if (!image || !blue) return 0;
  image->pixels[0] = 0xFFFF0000u;
  image->pixels[1] = 0xFF000000u;
  blue->pixels[0] = 0xFF00FF00u;
  colImage(blue, 1, 0xFF0000FFu); /* opaque: the colour replaces the green */
  blendImage(&image, blue, 1, 1, 0, 256, 0);
  freeImage(&blue);
  flipHorizontalImage2(&image);
  if (!resizeImage2(&image, 4, 1, 1, 0, 0)) return 0;
  for (int i = 0; i < 4; ++i) out[i] = image->pixels[i];
  freeImage(&image);
  return image == NULL && blue == NULL;
}

/* The core family: keys, number texts, the fast math and the screen size. */
void probeCoreCalls(uint32_t* crc32, uint64_t* crc64, char* number, char* real, float* angle, float* root,
                    int* screen) {
  float four = 4.0f;
  *crc32 = crc32_hash("123456789");
  *crc64 = crc64_hash("123456789");
  itoa10(-45, number);
  dtoa10(4294967295.0, real);
  *angle = atan2_fast(1, 1);
  *root = sqrt_simd(&four);
  screen[0] = getScreenWidth();
  screen[1] = getScreenHeight();
}

/* The script machines and the device, each stored through its pointer (null before they exist). */
int probeMachines(void) {
  void* lua = (void*)1;
  void* squirrel = (void*)1;
  void* d3d = (void*)1;
  void* device = (void*)1;
  if (getVMLua(&lua) != &lua || getVMSquirrel(&squirrel) != &squirrel) return -1;
  getDirect3D9(&d3d, &device);
  return (lua == NULL) + (squirrel == NULL) * 2 + (d3d == NULL) * 4 + (device == NULL) * 8;
}

/* A game file read through the engine's archives and disk. */
int probeLoadFile(const char* path, char* out, uint32_t outSize) {
  uint8_t* buffer = NULL;
  uint32_t size = 0, capacity = 0;
  if (!loadFile(path, &buffer, &size, &capacity)) return -1;
  uint32_t n = size < outSize ? size : outSize;
  for (uint32_t i = 0; i < n; ++i) out[i] = (char)buffer[i];
  freeMemory(buffer);
  return (int)size;
}

int sd_status(int channel);
int sd_stop(int channel, int fade, int delay);

/* The sound family on channels that do not exist: each call is refused with -1. */
int probeSoundCalls(void) { return sd_status(30) + sd_stop(-1, 0, 0); }
