// Screen effect 0: the plain scene and its motion-blur variant, with the switch between them.
#pragma once

// Opacity (0..255) with which MotionBlur lays each new frame over the previous one.
extern int g_nMotionBlurAlpha;

// drawScene(0) into g_pRenderTarget; 1.
int drawPlainScene(unsigned elapsed, unsigned duration, int param);
// The scene into g_pRenderTexture, then laid over what g_pRenderTarget still holds with
// g_nMotionBlurAlpha; 1, or 0 after a reported SetRenderTarget failure.
int MotionBlur(unsigned elapsed, unsigned duration, int param);
// The sc_mb switch: effect 0 draws MotionBlur (on != 0) or the plain scene; the opacity is the
// low byte of alpha.
void setMotionBlur(int on, int alpha);
