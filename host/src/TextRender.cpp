// Text: XPLMDrawString, XPLMMeasureString, XPLMGetFontDimensions and the frame's record
// of drawn strings.
//
// Glyphs come from the DejaVu fonts (Debian's fonts-dejavu-core) rendered with
// stb_truetype into one alpha texture per glyph. The fonts are looked for in the folder
// named by XPSIM_FONT_DIR, then in /usr/share/fonts/truetype/dejavu. Without them strings
// are still measured and recorded, only not drawn.
//
// Metrics (fixed, so layouts are the same on every machine):
//   every font but Proportional: DejaVu Sans Mono scaled to an 8-boxel advance (13.3
//       boxel em); a string is 8 boxels per byte wide;
//   Proportional: DejaVu Sans at a 13-boxel em; a string is the sum of the glyphs'
//       advance widths (no kerning), which GetFontDimensions averages as 7;
//   both: 14 boxels per line, (x, y) is the start of the baseline.
// Multi-byte UTF-8 characters draw as one glyph; in the fixed fonts they still take one
// cell per byte. '\n' starts a new line 14 boxels lower.
#include "TextRender.h"

#include "Internal.h"

#include "XPLMGraphics.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace xpsim {
namespace text {

namespace {

enum Face { kMono = 0, kSans = 1, kFaceCount = 2 };

struct Glyph {
    bool placed = false;                   // its bitmap is in the face's atlas
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // its box in the atlas; v0 is the bitmap's top row
    int w = 0, h = 0, xoff = 0, yoff = 0;  // bitmap box; yoff from the baseline, down positive
    float advance = 0;                     // boxels
};

// Each face's glyphs share one alpha texture, filled shelf by shelf as glyphs are first
// drawn, so a string is one texture binding and one batch of quads.
constexpr int kAtlasSize = 1024;

struct FontFace {
    bool tried = false, ok = false;
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 0;
    std::map<int, Glyph> glyphs;  // by code point; placed once drawn with a context
    Glyph* ascii[128] = {};       // the ASCII entries of `glyphs`, looked up on every character
    GLuint atlas = 0;             // 0 until the first glyph is drawn with a context
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool atlasFullReported = false;
};

struct TextState {
    FontFace faces[kFaceCount];
    // This frame's strings and the last frame's. The records of `current` past `used` are
    // spare ones of an earlier frame, whose strings are written over (no allocation).
    std::vector<DrawnText> current, last;
    size_t used = 0;
    std::vector<void*> kept;  // shown windows not drawn this frame
    bool warnedMissing = false;
};

TextState& ts() {
    static TextState s;
    return s;
}

Face faceOf(int font) { return font == xplmFont_Proportional ? kSans : kMono; }

FontFace* loadFace(Face f) {
    FontFace& face = ts().faces[f];
    if (face.tried) return face.ok ? &face : nullptr;
    face.tried = true;
    const char* file = f == kMono ? "DejaVuSansMono.ttf" : "DejaVuSans.ttf";
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("XPSIM_FONT_DIR")) dirs.emplace_back(env);
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    for (const std::string& dir : dirs) {
        std::ifstream in(dir + "/" + file, std::ios::binary);
        if (!in) continue;
        face.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (face.data.empty() ||
            !stbtt_InitFont(&face.info, face.data.data(), stbtt_GetFontOffsetForIndex(face.data.data(), 0)))
            continue;
        if (f == kMono) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&face.info, 'M', &adv, &lsb);
            face.scale = adv > 0 ? static_cast<float>(kMonoCharWidth) / static_cast<float>(adv) : 0.0f;
        } else {
            face.scale = stbtt_ScaleForMappingEmToPixels(&face.info, kProportionalEmPx);
        }
        face.ok = face.scale > 0;
        if (face.ok) return &face;
    }
    face.data.clear();
    if (!ts().warnedMissing) {
        ts().warnedMissing = true;
        hostLogf(
            "font %s not found (install fonts-dejavu-core or set XPSIM_FONT_DIR); text is measured and recorded "
            "but not drawn",
            file);
    }
    return nullptr;
}

// One UTF-8 sequence at s (at most n bytes): its code point and length (1 for a bad byte).
int decode(const unsigned char* s, int n, int* cp) {
    const unsigned char c = s[0];
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || len > n) {
        *cp = '?';
        return 1;
    }
    int v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *cp = '?';
            return 1;
        }
        v = (v << 6) | (s[i] & 0x3F);
    }
    *cp = v;
    return len;
}

Glyph& glyphMetrics(FontFace& face, int cp) {
    const bool ascii = cp >= 0 && cp < 128;
    if (ascii && face.ascii[cp]) return *face.ascii[cp];
    auto it = face.glyphs.find(cp);
    if (it != face.glyphs.end()) return it->second;
    Glyph g;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&face.info, cp, &adv, &lsb);
    g.advance = static_cast<float>(adv) * face.scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&face.info, cp, face.scale, face.scale, &x0, &y0, &x1, &y1);
    g.xoff = x0;
    g.yoff = y0;
    g.w = x1 - x0;
    g.h = y1 - y0;
    Glyph& kept = face.glyphs.emplace(cp, g).first->second;
    if (ascii) face.ascii[cp] = &kept;  // map entries stay where they are
    return kept;
}

// Puts the glyph's bitmap into the face's atlas (made on first use). False for a blank
// glyph, or when the atlas is full (reported once; such glyphs are not drawn).
bool placeGlyph(FontFace& face, int cp, Glyph& g) {
    if (g.placed) return true;
    if (g.w <= 0 || g.h <= 0) return false;
    constexpr int kPad = 1;  // keeps neighbours out of a glyph's box
    if (face.shelfX + g.w + kPad > kAtlasSize) {
        face.shelfX = 0;
        face.shelfY += face.shelfHeight + kPad;
        face.shelfHeight = 0;
    }
    if (g.w + kPad > kAtlasSize || face.shelfY + g.h + kPad > kAtlasSize) {
        if (!face.atlasFullReported) hostLogf("text: the glyph atlas is full; further glyphs are not drawn");
        face.atlasFullReported = true;
        return false;
    }
    GLint align = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!face.atlas) {
        const std::vector<unsigned char> clear(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
        glGenTextures(1, &face.atlas);
        glBindTexture(GL_TEXTURE_2D, face.atlas);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasSize, kAtlasSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE, clear.data());
    }
    std::vector<unsigned char> bitmap(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
    stbtt_MakeCodepointBitmap(&face.info, bitmap.data(), g.w, g.h, g.w, face.scale, face.scale, cp);
    glBindTexture(GL_TEXTURE_2D, face.atlas);
    glTexSubImage2D(GL_TEXTURE_2D, 0, face.shelfX, face.shelfY, g.w, g.h, GL_ALPHA, GL_UNSIGNED_BYTE, bitmap.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, align);
    const float size = static_cast<float>(kAtlasSize);
    g.u0 = static_cast<float>(face.shelfX) / size;
    g.v0 = static_cast<float>(face.shelfY) / size;
    g.u1 = static_cast<float>(face.shelfX + g.w) / size;
    g.v1 = static_cast<float>(face.shelfY + g.h) / size;
    g.placed = true;
    face.shelfX += g.w + kPad;
    face.shelfHeight = std::max(face.shelfHeight, g.h);
    return true;
}

// Width of one character, in boxels.
float charWidth(int font, FontFace* face, int cp, int bytes) {
    if (faceOf(font) == kMono) return static_cast<float>(kMonoCharWidth * bytes);
    if (!face) return static_cast<float>(kProportionalAverageWidth);
    return glyphMetrics(*face, cp).advance;
}

float measureRange(int font, FontFace* face, const unsigned char* s, int n) {
    if (faceOf(font) == kMono) return static_cast<float>(kMonoCharWidth) * static_cast<float>(n);
    float w = 0;
    for (int i = 0; i < n;) {
        int cp = 0;
        const int len = decode(s + i, n - i, &cp);
        w += charWidth(font, face, cp, len);
        i += len;
    }
    return w;
}

struct Line {
    int start, len;
    float width;  // boxels, as measureRange gives them
};

// Breaks at '\n' and, with a wrap width, at the last space that keeps a line within it
// (a word longer than the width is cut where it overflows). Fills `lines`.
void layout(int font, FontFace* face, const unsigned char* s, int n, int wrapWidth, std::vector<Line>& lines) {
    lines.clear();
    int i = 0;
    for (;;) {
        const int start = i;
        int lastSpace = -1, end = -1, next = -1;
        bool wrapped = false;
        float width = 0;
        while (i < n && s[i] != '\n') {
            int cp = 0;
            const int len = decode(s + i, n - i, &cp);
            const float cw = charWidth(font, face, cp, len);
            if (wrapWidth > 0 && i > start && s[i] != ' ' && width + cw > static_cast<float>(wrapWidth)) {
                wrapped = true;
                if (lastSpace >= 0) {
                    end = lastSpace;
                    next = lastSpace + 1;
                } else {
                    end = next = i;
                }
                break;
            }
            if (s[i] == ' ') lastSpace = i;
            width += cw;
            i += len;
        }
        if (!wrapped) {  // at a '\n' or the end
            end = i;
            next = i + 1;
        }
        int trimmedEnd = end;  // spaces where a line wraps take no room
        while (wrapped && trimmedEnd > start && s[trimmedEnd - 1] == ' ') --trimmedEnd;
        // A line that ends at a '\n' or the end was measured on the way, in the same order.
        const float lineWidth = wrapped ? measureRange(font, face, s + start, trimmedEnd - start) : width;
        lines.push_back({start, trimmedEnd - start, lineWidth});
        if (end >= n) break;
        i = next;
    }
}

}  // namespace

void reset() {
    for (FontFace& face : ts().faces) {  // the atlases were deleted with the GL state
        for (auto& kv : face.glyphs) kv.second.placed = false;
        face.atlas = 0;
        face.shelfX = face.shelfY = face.shelfHeight = 0;
        face.atlasFullReported = false;
    }
    ts().current.clear();
    ts().last.clear();
    ts().used = 0;
}

void preload() {
    for (int f = 0; f < kFaceCount; ++f) {
        FontFace* face = loadFace(static_cast<Face>(f));
        if (!face || !graphicsHaveContext()) continue;
        for (int cp = '!'; cp <= '~'; ++cp) placeGlyph(*face, cp, glyphMetrics(*face, cp));
    }
}

void beginFrame() {
    ts().used = 0;
    ts().kept.clear();
}

void beginWindow(void* window) {
    TextState& t = ts();
    size_t out = 0;
    for (size_t i = 0; i < t.used; ++i) {
        if (t.current[i].window == window) continue;
        if (out != i) std::swap(t.current[out], t.current[i]);
        ++out;
    }
    t.used = out;
}

void keepLastFrame(void* window) { ts().kept.push_back(window); }

void forgetShown() { ts().last.clear(); }

void endFrame() {
    TextState& t = ts();
    for (void* window : t.kept)
        for (const DrawnText& rec : t.last) {
            if (rec.window != window) continue;
            if (t.used == t.current.size()) t.current.emplace_back();
            t.current[t.used++] = rec;
        }
    t.kept.clear();
    t.current.resize(t.used);
    t.last.swap(t.current);
    t.used = 0;
}

float measure(int font, const char* s, int nBytes) {
    if (!s || nBytes <= 0) return 0.0f;
    FontFace* face = faceOf(font) == kSans ? loadFace(kSans) : nullptr;
    return measureRange(font, face, reinterpret_cast<const unsigned char*>(s), nBytes);
}

void draw(void* window, const float rgb[3], int x, int y, const char* str, int wrapWidth, int font, bool glOk) {
    const auto* s = reinterpret_cast<const unsigned char*>(str);
    const int n = static_cast<int>(std::strlen(str));
    FontFace* face = loadFace(faceOf(font));
    static std::vector<Line> lines;  // kept from string to string: the host draws on one thread
    layout(font, face, s, n, wrapWidth, lines);

    float widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    TextState& t = ts();
    if (t.used == t.current.size()) t.current.emplace_back();
    DrawnText& rec = t.current[t.used++];
    rec.window = window;
    rec.x = x;
    rec.y = y;
    rec.width = static_cast<int>(std::lround(widest));
    rec.height = kLineHeight * static_cast<int>(lines.size());
    if (glOk) {
        // The glyphs go through the plugin's modelview matrix (a translated or scaled
        // box), so the record gives where they land on the screen.
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        rec.x = static_cast<int>(std::lround(m[0] * x + m[4] * y + m[12]));
        rec.y = static_cast<int>(std::lround(m[1] * x + m[5] * y + m[13]));
        rec.width = static_cast<int>(std::lround(widest * m[0]));
        rec.height = static_cast<int>(std::lround(static_cast<float>(rec.height) * m[5]));
    }
    rec.font = font;
    rec.clipped = false;
    for (int i = 0; i < 3; ++i) rec.rgb[i] = rgb[i];
    rec.text.assign(str, static_cast<size_t>(n));

    if (!glOk || !face) return;
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
    const bool mono = faceOf(font) == kMono;
    // Every glyph goes into the atlas first: a texture cannot change inside glBegin/glEnd.
    // Without rasterisation no glyph is drawn, so once the atlas exists (to be bound as
    // after any string) the glyphs wait for a frame that draws them.
    const bool placeGlyphs = graphicsRasterising() || !face->atlas;
    for (const Line& l : lines) {
        if (!placeGlyphs) break;
        for (int i = l.start; i < l.start + l.len;) {
            int cp = 0;
            i += decode(s + i, l.start + l.len - i, &cp);
            if (cp > ' ') placeGlyph(*face, cp, glyphMetrics(*face, cp));
        }
    }
    if (!face->atlas) return;
    glBindTexture(GL_TEXTURE_2D, face->atlas);
    if (!graphicsRasterising()) return;
    glBegin(GL_QUADS);
    for (size_t li = 0; li < lines.size(); ++li) {
        const int baseline = y - kLineHeight * static_cast<int>(li);
        float pen = static_cast<float>(x);
        const Line& l = lines[li];
        for (int i = l.start; i < l.start + l.len;) {
            int cp = 0;
            const int len = decode(s + i, l.start + l.len - i, &cp);
            const Glyph& g = glyphMetrics(*face, cp);
            if (cp > ' ' && g.placed) {
                const float left = std::round(pen) + static_cast<float>(g.xoff);
                const float top = static_cast<float>(baseline - g.yoff);
                glTexCoord2f(g.u0, g.v0);
                glVertex2f(left, top);
                glTexCoord2f(g.u0, g.v1);
                glVertex2f(left, top - static_cast<float>(g.h));
                glTexCoord2f(g.u1, g.v1);
                glVertex2f(left + static_cast<float>(g.w), top - static_cast<float>(g.h));
                glTexCoord2f(g.u1, g.v0);
                glVertex2f(left + static_cast<float>(g.w), top);
            }
            pen += mono ? static_cast<float>(kMonoCharWidth * len) : g.advance;
            i += len;
        }
    }
    glEnd();
}

void clipLast(int left, int top, int right, int bottom) {
    TextState& t = ts();
    if (t.used == 0) return;
    DrawnText& rec = t.current[t.used - 1];
    rec.clipped = true;
    rec.clipLeft = left;
    rec.clipTop = top;
    rec.clipRight = right;
    rec.clipBottom = bottom;
}

}  // namespace text

const std::vector<DrawnText>& drawnText() { return text::ts().last; }

namespace {
unsigned long long& measured() {
    static unsigned long long bytes = 0;
    return bytes;
}
}  // namespace

unsigned long long measuredBytes() { return measured(); }

}  // namespace xpsim

using namespace xpsim;

void XPLMDrawString(float* inColorRGB, int inXOffset, int inYOffset, const char* inChar, int* inWordWrapWidth,
                    XPLMFontID inFontID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDrawString);
    if (!drawingAllowed("XPLMDrawString")) return;
    if (!inChar) {
        hostLogf("XPLMDrawString: no string given");
        return;
    }
    static const float kWhite[3] = {1, 1, 1};
    void* window = displayWindowBeingDrawn();
    text::draw(window, inColorRGB ? inColorRGB : kWhite, inXOffset, inYOffset, inChar,
               inWordWrapWidth ? *inWordWrapWidth : 0, inFontID, xpsim::graphicsHaveContext());
    // X-Plane hands a window only the clicks inside its geometry: a string drawn outside it
    // is no click of that window.
    int left, top, right, bottom;
    if (window && displayWindowBounds(window, &left, &top, &right, &bottom)) text::clipLast(left, top, right, bottom);
}

void XPLMGetFontDimensions(XPLMFontID inFontID, int* outCharWidth, int* outCharHeight, int* outDigitsOnly) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetFontDimensions);
    const bool prop = inFontID == xplmFont_Proportional;
    if (outCharWidth) *outCharWidth = prop ? text::kProportionalAverageWidth : text::kMonoCharWidth;
    if (outCharHeight) *outCharHeight = text::kLineHeight;
    if (outDigitsOnly) *outDigitsOnly = 0;
}

float XPLMMeasureString(XPLMFontID inFontID, const char* inChar, int inNumChars) {
    XPSIM_MAIN_THREAD_ONLY(XPLMMeasureString);
    if (inNumChars > 0) measured() += static_cast<unsigned long long>(inNumChars);
    return text::measure(inFontID, inChar, inNumChars);
}
