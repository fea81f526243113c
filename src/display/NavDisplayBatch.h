// The nav display's drawing gathered per layer: between NavBatch_BeginLayer and
// NavBatch_EndLayer the shapes a layer draws through the calls below are kept, not drawn,
// by primitive and line width (or point size and point smoothing), and at the layer's end drawn
// as a few vertex arrays in the order each kind was first used, then the layer's labels in
// the order they came. Outside a layer the same calls draw at once, as OpenGL's immediate
// mode does, for the callers that draw outside the nav display's frame.
//
// Filled shapes (quads, triangle fans, triangles) share one batch, so what overlaps among
// them keeps its order; line loops and strips become separate segments.
#pragma once

#include "base/OpenGL.h"

struct NavBatchCounts {
    long batches = 0;          // vertex arrays drawn, and immediate glBegin/glEnd pairs outside a layer
    long stateChanges = 0;     // line width, point size, smoothing and graphics state set for shapes
    long textureSwitches = 0;  // between untextured shapes and textured text
    long strings = 0;          // strings drawn
};

void NavBatch_BeginLayer();
void NavBatch_EndLayer();
bool NavBatch_Recording();

void NavBatch_Begin(GLenum mode);
void NavBatch_End();
void NavBatch_Vertex2f(float x, float y);
void NavBatch_Color4f(float r, float g, float b, float a);
void NavBatch_LineWidth(float width);
void NavBatch_PointSize(float size);
// GL_POINT_SMOOTH is kept for the layer's points; anything else (line smoothing too, the
// same for all of a layer's lines) is passed to OpenGL at once.
void NavBatch_Enable(GLenum capability);
void NavBatch_Disable(GLenum capability);
// The untextured, blended state of the shapes (kept for the layer's end while recording).
void NavBatch_ShapeState();
// A string in the proportional font, kept for after the layer's shapes while recording.
void NavBatch_DrawString(const float rgb[3], int x, int y, const char* text);

// What the nav display asked of OpenGL and the simulator since the last reset.
NavBatchCounts NavBatch_Counts();
void NavBatch_ResetCounts();
