// Text for the host's drawing: font metrics, glyphs in OpenGL textures and the record of
// the strings drawn in each frame.
#pragma once

namespace xpsim {
namespace text {

// Fixed metrics (boxels). Every font but xplmFont_Proportional draws DejaVu Sans Mono
// in 8-boxel cells; xplmFont_Proportional draws DejaVu Sans at a 13-boxel em.
// Lines are 14 boxels apart in both.
constexpr int kMonoCharWidth = 8;
constexpr int kLineHeight = 14;
constexpr int kProportionalAverageWidth = 7;
constexpr float kProportionalEmPx = 13.0f;

// The GL context was replaced: glyph textures are gone.
void reset();
// X-Plane has its fonts loaded, as textures, before any plugin draws: loads both faces and,
// with a GL context, puts the printable ASCII glyphs into their atlases.
void preload();
// The record of strings: started at a frame's beginning, published at its end.
void beginFrame();
void endFrame();
// The view changed (into VR or out of it): what the last frame showed is no longer seen, and
// nothing is until the next frame is drawn.
void forgetShown();
// A window's draw begins: strings it drew earlier in this frame are dropped (a draw
// callback run twice shows its last picture).
void beginWindow(void* window);
// A shown window not drawn this frame: the strings of its latest draw stay on record.
void keepLastFrame(void* window);
// Draws with the current GL matrices and records the string as drawn by `window`.
// (x, y) is the baseline's start; wrapWidth (> 0) wraps at spaces onto lines below.
// glOk is false when there is no GL context: the string is only recorded. Without
// rasterisation the GL state is set as for drawing, but no glyph is sent.
void draw(void* window, const float rgb[3], int x, int y, const char* s, int wrapWidth, int font, bool glOk);
// Bounds the string drawn last by a window's geometry (global boxels): a click reaches the
// window only inside it.
void clipLast(int left, int top, int right, int bottom);
float measure(int font, const char* s, int nBytes);

}  // namespace text

// Graphics.cpp: whether an OpenGL context is current, and whether what is drawn now
// reaches the pixels (false without rasterisation, but for a screenshot's frame).
bool graphicsHaveContext();
bool graphicsRasterising();

}  // namespace xpsim
