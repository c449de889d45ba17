// Screen effects 0, 1 and 4 with their end functions: the plain scene and its motion blur, the
// cross-fade, and the mosaic transition.
#pragma once

// Opacity (0..255) with which MotionBlur lays each new frame over the previous one.
extern int g_nMotionBlurAlpha;
// The effect's edge or size parameter, (edge argument - 1) & 0x1ff; 0 outside an effect.
extern int g_nEffectParam;

// drawScene(0) into g_pRenderTarget; 1.
int drawPlainScene(unsigned elapsed, unsigned duration, int param);
// The scene into g_pRenderTexture, then laid over what g_pRenderTarget still holds with
// g_nMotionBlurAlpha; 1, or 0 after a reported SetRenderTarget failure.
int MotionBlur(unsigned elapsed, unsigned duration, int param);
// The sc_mb switch: effect 0 draws MotionBlur (on != 0) or the plain scene; the opacity is the
// low byte of alpha.
void setMotionBlur(int on, int alpha);
// Whether effect 0 draws with the motion blur.
bool motionBlurOn();

// The new scene over the old one with the eased opacity easeInt(255, elapsed, duration, param).
int Fade(unsigned elapsed, unsigned duration, int param);
// The colour quad back to opaque white, then the commit; 0.
int endEffectFade();

// Blocks that grow from 1 to g_nEffectParam + 1 pixels over the old scene in the first half and
// shrink back to 1 over the new scene in the second.
int MosaicTransition(unsigned elapsed, unsigned duration, int param);
// The colour quad's corners back to the whole game screen, then the commit; 0.
int endEffectQuads();

// The colour quad's four vertices: the given corners, and (with colour) one colour for all four.
void setColorQuadCorners(float right, float bottom, float left = -0.5f, float top = -0.5f);
void setColorQuadColour(unsigned colour);
