// Raw OpenGL drawings that the drawing benchmarks hold the device against: the same pictures and
// quads, drawn the shortest way GL allows (one atlas texture, one vertex upload, one draw call).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

class AtlasQuadReference {
 public:
  // Pictures of side x side pixels (0xAARRGGBB, rows top-down) packed into one atlas; frames of
  // targetW x targetH. Needs a current GL 3.3 context (openGfxWindow).
  AtlasQuadReference(int targetW, int targetH, int side, const std::vector<std::vector<uint32_t>>& pictures);
  ~AtlasQuadReference();
  AtlasQuadReference(const AtlasQuadReference&) = delete;
  AtlasQuadReference& operator=(const AtlasQuadReference&) = delete;
  bool ready() const;

  struct Quad {
    float x, y;    // centre in target pixels
    float angle;   // radians
    float alpha;   // 0..1
    int picture;
  };
  // Clears the target, draws every quad (alpha blended, linear filtering) in one draw call and
  // waits until the frame is finished (one pixel read back).
  void drawFrame(const std::vector<Quad>& quads);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace gfx
