// Screen effect 3: the rule-image wipe, with the rule's grey levels turned into the mask's alpha on
// the processor every frame, or compared per pixel by the mask-fade pixel shader.
#pragma once

// Loads the rule image (resized to the game screen) into g_pMaskTexture; 0 when it cannot be
// loaded or the mask cannot be written (the loop is then skipped).
int StageStart(const char* name);
// The fixed-function form: the mask's alpha rewritten from the rule image for this frame.
int StageTransition(unsigned elapsed, unsigned duration, int param);
// The pixel-shader form: the same wipe computed on the graphics card.
int Shader(unsigned elapsed, unsigned duration, int param);

// The ramp position of a frame, held inside the ramp's row: 0..f + 255 (16-bit: 0..m + 15), so an
// overshooting easing never reads outside it.
int stageRampPosition(int range, unsigned elapsed, unsigned duration, int param);
