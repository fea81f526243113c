#include "display/NavDisplayBatch.h"

#include <string>
#include <vector>

#include "XPLMGraphics.h"

namespace {

struct Vertex {
    float x, y, r, g, b, a;
};

enum class Kind { Fill, Lines, Points };

struct Batch {
    Kind kind;
    float width;  // line width or point size; 0 for fills
    bool smooth;
    std::vector<Vertex> vertices;
};

struct Label {
    float rgb[3];
    int x, y;
    std::string text;
};

struct Recorder {
    bool recording = false;
    // The state the calls set, as OpenGL would hold it.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float lineWidth = 1.0f, pointSize = 1.0f;
    bool pointSmooth = false;
    // What of that state the open layer set: OpenGL is left with it at the layer's end.
    bool setLineWidth = false, setPointSize = false, setPointSmooth = false;
    // The primitive between NavBatch_Begin and NavBatch_End.
    bool open = false;
    GLenum mode = GL_LINES;
    std::vector<Vertex> primitive;
    // The layer's batches, in the order of first use (kept between layers for their room).
    std::vector<Batch> batches;
    size_t used = 0;
    std::vector<Label> labels;
    size_t labelsUsed = 0;
    bool lastWasText = false;
    NavBatchCounts counts;
};

Recorder& rec() {
    static Recorder r;
    return r;
}

void noteShapes(Recorder& r) {
    if (r.lastWasText) ++r.counts.textureSwitches;
    r.lastWasText = false;
}

void noteText(Recorder& r) {
    if (!r.lastWasText) ++r.counts.textureSwitches;
    r.lastWasText = true;
}

Batch& batchFor(Recorder& r, Kind kind) {
    const float width = kind == Kind::Fill ? 0.0f : kind == Kind::Lines ? r.lineWidth : r.pointSize;
    const bool smooth = kind == Kind::Points && r.pointSmooth;
    for (size_t i = 0; i < r.used; ++i) {
        Batch& b = r.batches[i];
        if (b.kind == kind && b.width == width && b.smooth == smooth) return b;
    }
    if (r.used == r.batches.size()) r.batches.push_back(Batch{kind, width, smooth, {}});
    Batch& b = r.batches[r.used++];
    b.kind = kind;
    b.width = width;
    b.smooth = smooth;
    b.vertices.clear();
    return b;
}

// The primitive just closed, as independent triangles, segments or points.
void keepPrimitive(Recorder& r) {
    const std::vector<Vertex>& v = r.primitive;
    const size_t n = v.size();
    switch (r.mode) {
        case GL_QUADS: {
            if (n < 4) return;
            std::vector<Vertex>& out = batchFor(r, Kind::Fill).vertices;
            for (size_t i = 0; i + 3 < n; i += 4)
                out.insert(out.end(), {v[i], v[i + 1], v[i + 2], v[i], v[i + 2], v[i + 3]});
            return;
        }
        case GL_TRIANGLE_FAN:
        case GL_POLYGON: {
            if (n < 3) return;
            std::vector<Vertex>& out = batchFor(r, Kind::Fill).vertices;
            for (size_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
            return;
        }
        case GL_TRIANGLES: {
            if (n < 3) return;
            std::vector<Vertex>& out = batchFor(r, Kind::Fill).vertices;
            out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(n - n % 3));
            return;
        }
        case GL_LINES: {
            if (n < 2) return;
            std::vector<Vertex>& out = batchFor(r, Kind::Lines).vertices;
            out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(n - n % 2));
            return;
        }
        case GL_LINE_STRIP:
        case GL_LINE_LOOP: {
            if (n < 2) return;
            std::vector<Vertex>& out = batchFor(r, Kind::Lines).vertices;
            for (size_t i = 0; i + 1 < n; ++i) out.insert(out.end(), {v[i], v[i + 1]});
            if (r.mode == GL_LINE_LOOP && n > 2) out.insert(out.end(), {v[n - 1], v[0]});
            return;
        }
        case GL_POINTS: {
            if (n < 1) return;
            std::vector<Vertex>& out = batchFor(r, Kind::Points).vertices;
            out.insert(out.end(), v.begin(), v.end());
            return;
        }
        default:
            return;  // no other primitive is drawn by the nav display
    }
}

void setSmooth(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Leaves OpenGL as the layer's calls would have left it: what the batches set (-1 where
// they set nothing) and what the layer set itself.
void finishState(Recorder& r, float width, float size, int pointSmooth) {
    if ((width >= 0.0f || r.setLineWidth) && width != r.lineWidth) {
        glLineWidth(r.lineWidth);
        ++r.counts.stateChanges;
    }
    if ((size >= 0.0f || r.setPointSize) && size != r.pointSize) {
        glPointSize(r.pointSize);
        ++r.counts.stateChanges;
    }
    if ((pointSmooth >= 0 || r.setPointSmooth) && pointSmooth != static_cast<int>(r.pointSmooth)) {
        setSmooth(GL_POINT_SMOOTH, r.pointSmooth);
        ++r.counts.stateChanges;
    }
    r.setLineWidth = r.setPointSize = r.setPointSmooth = false;
}

void drawBatches(Recorder& r) {
    bool any = false;
    for (size_t i = 0; i < r.used && !any; ++i) any = !r.batches[i].vertices.empty();
    if (!any) {
        finishState(r, -1.0f, -1.0f, -1);
        return;
    }
    noteShapes(r);
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    ++r.counts.stateChanges;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    float width = -1.0f, size = -1.0f;
    int pointSmooth = -1;
    for (size_t i = 0; i < r.used; ++i) {
        const Batch& b = r.batches[i];
        if (b.vertices.empty()) continue;
        GLenum mode = GL_TRIANGLES;
        if (b.kind == Kind::Lines) {
            mode = GL_LINES;
            if (b.width != width) {
                glLineWidth(b.width);
                width = b.width;
                ++r.counts.stateChanges;
            }
        } else if (b.kind == Kind::Points) {
            mode = GL_POINTS;
            if (b.width != size) {
                glPointSize(b.width);
                size = b.width;
                ++r.counts.stateChanges;
            }
            if (static_cast<int>(b.smooth) != pointSmooth) {
                setSmooth(GL_POINT_SMOOTH, b.smooth);
                pointSmooth = b.smooth;
                ++r.counts.stateChanges;
            }
        }
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &b.vertices[0].x);
        glColorPointer(4, GL_FLOAT, sizeof(Vertex), &b.vertices[0].r);
        glDrawArrays(mode, 0, static_cast<GLsizei>(b.vertices.size()));
        ++r.counts.batches;
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(r.colour[0], r.colour[1], r.colour[2], r.colour[3]);
    finishState(r, width, size, pointSmooth);
}

void drawString(Recorder& r, const float rgb[3], int x, int y, const char* text) {
    noteText(r);
    ++r.counts.strings;
    float colour[3] = {rgb[0], rgb[1], rgb[2]};
    XPLMDrawString(colour, x, y, text, nullptr, xplmFont_Proportional);
}

}  // namespace

void NavBatch_BeginLayer() {
    Recorder& r = rec();
    // A layer left open (its drawing cut short) is dropped, not drawn late.
    r.recording = true;
    r.open = false;
    r.setLineWidth = r.setPointSize = r.setPointSmooth = false;
    r.used = 0;
    r.labelsUsed = 0;
}

void NavBatch_EndLayer() {
    Recorder& r = rec();
    if (!r.recording) return;
    r.recording = false;
    r.open = false;
    drawBatches(r);
    for (size_t i = 0; i < r.labelsUsed; ++i) {
        const Label& l = r.labels[i];
        drawString(r, l.rgb, l.x, l.y, l.text.c_str());
    }
    r.used = 0;
    r.labelsUsed = 0;
}

bool NavBatch_Recording() { return rec().recording; }

void NavBatch_Begin(GLenum mode) {
    Recorder& r = rec();
    if (!r.recording) {
        noteShapes(r);
        ++r.counts.batches;
        glBegin(mode);
        return;
    }
    r.open = true;
    r.mode = mode;
    r.primitive.clear();
}

void NavBatch_End() {
    Recorder& r = rec();
    if (!r.recording) {
        glEnd();
        return;
    }
    if (!r.open) return;
    r.open = false;
    keepPrimitive(r);
}

void NavBatch_Vertex2f(float x, float y) {
    Recorder& r = rec();
    if (!r.recording) {
        glVertex2f(x, y);
        return;
    }
    if (r.open) r.primitive.push_back(Vertex{x, y, r.colour[0], r.colour[1], r.colour[2], r.colour[3]});
}

void NavBatch_Color4f(float red, float green, float blue, float alpha) {
    Recorder& r = rec();
    r.colour[0] = red;
    r.colour[1] = green;
    r.colour[2] = blue;
    r.colour[3] = alpha;
    if (!r.recording) glColor4f(red, green, blue, alpha);
}

void NavBatch_LineWidth(float width) {
    Recorder& r = rec();
    r.lineWidth = width;
    r.setLineWidth = r.recording;
    if (!r.recording) {
        ++r.counts.stateChanges;
        glLineWidth(width);
    }
}

void NavBatch_PointSize(float size) {
    Recorder& r = rec();
    r.pointSize = size;
    r.setPointSize = r.recording;
    if (!r.recording) {
        ++r.counts.stateChanges;
        glPointSize(size);
    }
}

void NavBatch_Enable(GLenum capability) {
    Recorder& r = rec();
    if (capability == GL_POINT_SMOOTH) {
        r.pointSmooth = true;
        r.setPointSmooth = r.recording;
    }
    if (!r.recording || capability != GL_POINT_SMOOTH) {
        ++r.counts.stateChanges;
        glEnable(capability);
    }
}

void NavBatch_Disable(GLenum capability) {
    Recorder& r = rec();
    if (capability == GL_POINT_SMOOTH) {
        r.pointSmooth = false;
        r.setPointSmooth = r.recording;
    }
    if (!r.recording || capability != GL_POINT_SMOOTH) {
        ++r.counts.stateChanges;
        glDisable(capability);
    }
}

void NavBatch_ShapeState() {
    Recorder& r = rec();
    if (r.recording) return;
    ++r.counts.stateChanges;
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
}

void NavBatch_DrawString(const float rgb[3], int x, int y, const char* text) {
    Recorder& r = rec();
    if (!text) return;
    if (!r.recording) {
        drawString(r, rgb, x, y, text);
        return;
    }
    if (r.labelsUsed == r.labels.size()) r.labels.emplace_back();
    Label& l = r.labels[r.labelsUsed++];
    l.rgb[0] = rgb[0];
    l.rgb[1] = rgb[1];
    l.rgb[2] = rgb[2];
    l.x = x;
    l.y = y;
    l.text.assign(text);
}

NavBatchCounts NavBatch_Counts() { return rec().counts; }

void NavBatch_ResetCounts() { rec().counts = NavBatchCounts{}; }
