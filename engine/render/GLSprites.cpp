// Sprites and text meshes in the world, then the screen: canvases (texts,
// images, buttons), screen-space textures and the GUI pass, all as quads of
// one streamed vertex buffer drawn in runs of one texture. The lists come
// from the engine's registry of renderable components; fonts and the panel
// texture are made when a text or a box is first drawn.
#include <algorithm>
#include <cmath>

#include "engine/render/GLRenderer.h"

namespace eng::glr {

namespace {

// Climbs from the object itself to the top of its parent chain and overwrites the result at each
// canvas it meets, so the topmost one wins; null when there is none. draw2D keeps a canvas only if
// it is its own root, because a nested one is already drawn within the tree of the canvas above
// it.
Canvas* rootCanvas(GameObject* obj) {
    Canvas* found = nullptr;
    for (Transform* t = obj->transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->getComponent<Canvas>()) found = c;
    return found;
}

// A rounded panel with a light border, drawn nine-sliced by boxes.
constexpr int kPanelSize = 32, kPanelCorner = 10;
// Gives straight, not premultiplied, RGBA, rows packed without padding; panelTexture multiplies
// the alpha in before upload.
std::vector<uint8_t> panelPixels() {
    std::vector<uint8_t> px(size_t(kPanelSize) * kPanelSize * 4);
    const float r = kPanelCorner;
    for (int y = 0; y < kPanelSize; ++y)
        for (int x = 0; x < kPanelSize; ++x) {
            // The pixel's centre is clamped to the rectangle left when the corner radius is taken
            // off each side, here 10 to 22 on both axes. The distance to that point is straight
            // across at the sides and radial at the corners, which rounds them.
            float cx = std::clamp(x + 0.5f, r, kPanelSize - r), cy = std::clamp(y + 0.5f, r, kPanelSize - r);
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);  // distance from the inner rectangle
            // Coverage falls from 1 to 0 over one pixel around the radius. The corner pixel (0, 0)
            // has d = hypot(9.5, 9.5), about 13.4, and comes out fully transparent.
            float inside = std::clamp(r - d + 0.5f, 0.f, 1.f);
            // The border fades in between d = 7.5 and 8.5. Halfway along the left side, x = 0 and
            // x = 1 have d = 9.5 and 8.5, both full border, and x = 2 has 7.5, none.
            float border = std::clamp(d - (r - 2.5f), 0.f, 1.f);
            // #1d2430 at 80 %, border white at 60 %.
            float br = 0x1d / 255.f, bg = 0x24 / 255.f, bb = 0x30 / 255.f, ba = 0.8f;
            // White is laid over the base colour by the border's weight, and the alpha below grows
            // the same way. At full border red goes from 29 to 165 and alpha from 0.8 to 0.92,
            // stored as 235.
            float rr = br + (1 - br) * border * 0.6f, gg = bg + (1 - bg) * border * 0.6f, bl = bb + (1 - bb) * border * 0.6f;
            float a = (ba + (1 - ba) * border * 0.6f) * inside;
            uint8_t* p = &px[(size_t(y) * kPanelSize + x) * 4];
            p[0] = uint8_t(rr * 255 + 0.5f);
            p[1] = uint8_t(gg * 255 + 0.5f);
            p[2] = uint8_t(bl * 255 + 0.5f);
            p[3] = uint8_t(a * 255 + 0.5f);
        }
    return px;
}

// The caller owns the returned name. The texture is still bound to the active unit on return, in
// place of whatever was bound there.
GLuint makeTexture(int w, int h, const uint8_t* px) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

}  // namespace

// Made once, at the first box, and the same name is returned from then on. It may be called while
// quads are being gathered: flushQuads binds each batch's texture itself, so the binding changed
// here does not matter to them.
GLuint GLRenderer::panelTexture() {
    if (!panelTex_) {
        auto panel = panelPixels();
        // Blending uses GL_ONE for the source, so colour must already carry its alpha. The product
        // fits an int and the division rounds down: a border red of 165 at alpha 235 becomes 152.
        // Alpha itself stays as it is, since all three channels read it.
        for (size_t i = 0; i < panel.size(); i += 4)  // premultiplied like every texture
            for (int c = 0; c < 3; ++c) panel[i + c] = uint8_t(panel[i + c] * panel[i + 3] / 255);
        panelTex_ = makeTexture(kPanelSize, kPanelSize, panel.data());
    }
    return panelTex_;
}

// Fonts shipped in the asset root, read when the first text is drawn.
bool GLRenderer::loadFonts() {
    // The flag is set before any file is read, so a failed load is not tried again with every
    // text. Later calls report the bold atlas alone, as it is the one with fallbacks.
    if (fontsTried_) return bold_.loaded();
    fontsTried_ = true;
    // Fonts shipped in the asset root; Book for text, Bold for titles.
    auto loadFont = [&](FontAtlas& atlas, const char* file) {
        std::string bytes;
        std::string full = e_.resources().resolve(std::string("fonts/") + file + ".ttf");
        if (full.empty() || !Resources::readFile(full, bytes) ||
            !atlas.load(std::vector<uint8_t>(bytes.begin(), bytes.end())))
            return false;
        // Glyphs baked at build time, when the build shipped them for this font.
        std::string baked = e_.resources().resolve(std::string("fonts/") + file + ".atlas");
        // Runs after the font itself has been loaded, and its result is not checked: a missing or
        // unusable bake does not make the font fail. The buffer can be reused because the font's
        // bytes were copied out of it.
        if (!baked.empty() && Resources::readFile(baked, bytes)) atlas.loadBaked(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return true;
    };
    bool haveBold = loadFont(bold_, "DejaVuSans-Bold");
    bool haveBook = loadFont(book_, "DejaVuSans");
    // Without the bold file the book face is read a second time, into the bold atlas, so that
    // titles still show. Only if that fails as well is the engine's default font tried.
    if (!haveBold && haveBook) haveBold = loadFont(bold_, "DejaVuSans");
    if (!haveBold)
        if (auto f = e_.resources().defaultFont()) haveBold = bold_.load(f->data);
    if (!haveBold) e_.logEngine(LogLevel::Warning, "renderer: no font in the asset root, texts are not drawn");
    // Storage only, with no pixels yet: syncFonts later uploads the rows an atlas has marked
    // dirty. The textures are made even if no font was loaded.
    for (GLuint* t : {&boldTex_, &bookTex_}) {
        glGenTextures(1, t);
        glBindTexture(GL_TEXTURE_2D, *t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return haveBold;
}


// Sprites and text meshes of the frame, at their current pose.
void GLRenderer::collectQuads() {
    // The list holds raw component pointers beside copies of matrix, layer and position, so it
    // must be collected anew after objects move or go away. One collected list can serve several
    // drawWorldQuads calls, since each call works out its own distances.
    quadItems_.clear();
    for (Component* c : e_.renderables().list(RenderKind::Sprite)) {
        auto* s = static_cast<SpriteRenderer*>(c);
        if (!s->sprite || s->isDestroying() || s->gameObject()->isDestroying()) continue;
        const Mat4 m = s->transform()->localToWorldMatrix();
        // The fourth column of the matrix is its translation, the object's world position, used
        // for sorting and culling.
        quadItems_.push_back({s, false, m, s->gameObject()->layer, s->sortingOrder, Vec3(m[3])});
    }
    for (Component* c : e_.renderables().list(RenderKind::Text)) {
        auto* t = static_cast<TextMesh*>(c);
        if (t->text.empty() || t->isDestroying() || t->gameObject()->isDestroying()) continue;
        const Mat4 m = t->transform()->localToWorldMatrix();
        // Texts take sorting order 0, so sprites of a negative order are drawn before them and
        // those of a positive order after them.
        quadItems_.push_back({t, true, m, t->gameObject()->layer, 0, Vec3(m[3])});
    }
}

// Picks the items the mask lets through, sorts them back to front, turns them into quads and
// flushes them with this view's matrix. The quad and batch lists are shared with draw2D, so one
// pass must be flushed before the other begins.
void GLRenderer::drawWorldQuads(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr,
                                bool depthTest) {
    if (quadItems_.empty()) return;
    quadOrder_.clear();
    for (QuadItem& q : quadItems_) {
        if (!inMask(mask, q.layer)) continue;
        // Depth along the view direction, not the straight distance to the camera, so two quads in
        // one plane facing the camera tie even if one is far off to the side.
        q.dist = glm::dot(q.pos - camPos, camFwd);
        // Points into quadItems_, which must not grow or be cleared until the loop below is done.
        quadOrder_.push_back(&q);
    }
    if (quadOrder_.empty()) return;
    // Sorting order comes first, then the farther item. Order 0 at depths 5 and 20 with order 1 at
    // depth 50 draws as 20, 5, 50. A stable sort keeps equal items in list order, so they do not
    // swap places from frame to frame.
    std::stable_sort(quadOrder_.begin(), quadOrder_.end(), [](const QuadItem* a, const QuadItem* b) {
        if (a->order != b->order) return a->order < b->order;
        return a->dist > b->dist;
    });
    quads_.clear();
    quadBatches_.clear();
    for (const QuadItem* q : quadOrder_) {
        if (!q->text) {
            auto* s = static_cast<const SpriteRenderer*>(q->comp);
            const GpuTexture* g = gpuTexture(s->sprite);
            if (!g) continue;
            Vec2 size = s->size();
            Vec3 local[4] = {{-size.x / 2, size.y / 2, 0}, {size.x / 2, size.y / 2, 0}, {size.x / 2, -size.y / 2, 0},
                             {-size.x / 2, -size.y / 2, 0}};
            Vec3 corners[4];
            // The farthest corner after the transform gives the radius of the culling sphere, so
            // scale and rotation are already accounted for.
            float rad = 0;
            for (int i = 0; i < 4; ++i) {
                corners[i] = Vec3(q->model * Vec4(local[i], 1));
                rad = std::max(rad, glm::length(corners[i] - q->pos));
            }
            if (!fr.visible(q->pos, rad)) continue;
            // A flip swaps the two texture edges and leaves the corners alone: with flipX, u0 is 1
            // and u1 is 0.
            float u0 = s->flipX ? 1.f : 0.f, u1 = 1 - u0, v0 = s->flipY ? 1.f : 0.f, v1 = 1 - v0;
            Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            addTextureQuad(*g, corners, uvs, premul(s->color));
        } else {
            auto* t = static_cast<const TextMesh*>(q->comp);
            FontAtlas& f = font(t->bold);
            if (!f.loaded()) continue;
            // The anchor counts row by row from the upper left: 5 gives column 2, row 1, the
            // middle of the right side. The column doubles as the alignment of the lines, and
            // column and row times half the size give the offset that puts the anchor at the
            // object's origin.
            const int a = int(t->anchor);
            const int col = a % 3, row = a / 3;
            const float px = float(t->fontSize > 0 ? t->fontSize : 16);
            layoutText(f, t->text, px, col, 0, layout_);
            // World units per layout pixel: characterSize / 10 per font-size unit.
            const float k = t->characterSize / 10.f;
            const float ax = layout_.size.x * 0.5f * col, ay = layout_.size.y * 0.5f * row;
            const Vec4 color = premul(t->color);
            const GLuint tex = fontTex(t->bold);
            // layout_ is scratch space shared by all text drawing, so its quads must be used up
            // before the next layoutText call.
            for (const TextQuad& g : layout_.quads) {
                // Layout y runs down and the object's y runs up, hence the minus sign.
                Vec3 local[4] = {{(g.p0.x - ax) * k, -(g.p0.y - ay) * k, 0}, {(g.p1.x - ax) * k, -(g.p0.y - ay) * k, 0},
                                 {(g.p1.x - ax) * k, -(g.p1.y - ay) * k, 0}, {(g.p0.x - ax) * k, -(g.p1.y - ay) * k, 0}};
                Vec3 corners[4];
                for (int i = 0; i < 4; ++i) corners[i] = Vec3(q->model * Vec4(local[i], 1));
                Vec2 uvs[4] = {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}};
                addQuad(tex, true, corners, uvs, color);
            }
        }
    }
    if (depthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Blended quads leave depth alone, otherwise the transparent parts of one would cut holes into
    // quads drawn later behind it. Writing is turned on again after the flush, as a depth clear
    // obeys this mask too.
    glDepthMask(GL_FALSE);
    // Sprites and texts can be seen from behind, and a negative scale reverses their winding.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    flushQuads(viewProj);
    glDepthMask(GL_TRUE);
}

// ---- quads ----
void GLRenderer::addQuad(GLuint tex, bool sdf, const Vec3 c[4], const Vec2 uv[4], Vec4 color) {
    // The sampler also tells flushQuads which program to use: the font sampler means text. Sampler
    // 0 goes with untextured quads.
    const GLuint sampler = sdf ? sampFont_ : tex ? sampClamp_ : 0;
    // Only the last batch can be extended. Joining an earlier one of the same texture would save a
    // draw call but break the back to front order.
    if (quadBatches_.empty() || quadBatches_.back().tex != tex || quadBatches_.back().sampler != sampler)
        quadBatches_.push_back({tex, sampler, GLint(quads_.size()), 0});
    // Two triangles sharing the diagonal from corner 0 to corner 2, so the corners must come in
    // order around the quad. Each quad adds six vertices; the third quad of a list starts at
    // vertex 12.
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i : order) {
        QuadVertex v;
        v.p[0] = c[i].x, v.p[1] = c[i].y, v.p[2] = c[i].z;
        v.uv[0] = uv[i].x, v.uv[1] = uv[i].y;
        v.c[0] = color.x, v.c[1] = color.y, v.c[2] = color.z, v.c[3] = color.w;
        quads_.push_back(v);
    }
    quadBatches_.back().count += 6;
}

// Takes pixels with y running down from the top, as the projection in draw2D expects. The matrix,
// if there is one, moves each corner separately, so rotated quads work too.
void GLRenderer::addScreenQuad(GLuint tex, bool sdf, const Rect& r, const GuiMatrix* m, Vec2 uv0, Vec2 uv1,
                               Vec4 color) {
    Vec2 p[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    Vec3 c[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 q = m ? m->apply(p[i]) : p[i];
        c[i] = {q.x, q.y, 0};
    }
    Vec2 uv[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    addQuad(tex, sdf, c, uv, color);
}

void GLRenderer::addScreenText(const std::string& text, bool bold, float px, const Rect& r, int halign, int valign,
                               bool wrap, const GuiMatrix* m, Vec4 color) {
    FontAtlas& f = font(bold);
    if (!f.loaded() || text.empty() || px <= 0) return;
    // A width of 0 asks for no wrapping, which is also what a rectangle without width gets.
    layoutText(f, text, px, halign, wrap && r.width > 0 ? r.width : 0, layout_);
    float x = r.x, y = r.y;
    if (!wrap || r.width <= 0) {
        if (halign == 1) x = r.x + (r.width - layout_.size.x) * 0.5f;
        if (halign == 2) x = r.x + r.width - layout_.size.x;
    } else if (halign != 0) {
        // Half the spare width for centred text, all of it for right aligned: a block 120 wide in
        // a rectangle of 200 moves by 40 or 80. A block larger than the rectangle gets a negative
        // offset and sticks out, as nothing is clipped here.
        x = r.x + (r.width - layout_.size.x) * 0.5f * halign;
    }
    if (valign == 1) y = r.y + (r.height - layout_.size.y) * 0.5f;
    if (valign == 2) y = r.y + r.height - layout_.size.y;
    const GLuint tex = fontTex(bold);
    for (const TextQuad& g : layout_.quads) {
        Rect q{x + g.p0.x, y + g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y};
        addScreenQuad(tex, true, q, m, g.uv0, g.uv1, color);
    }
}

void GLRenderer::addNineSlice(GLuint tex, const Rect& r, const GuiMatrix* m, Vec4 color) {
    // Corners shrink with a small box so that opposite ones never overlap. A box 12 wide and 40
    // high gets corners of 6, and its middle column has no width and is skipped below.
    const float b = std::min({float(kPanelCorner), r.width / 2, r.height / 2});
    const float ub = float(kPanelCorner) / kPanelSize;
    const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
    // Serves both axes because the panel texture is square: 0, 0.3125, 0.6875 and 1.
    const float us[4] = {0, ub, 1 - ub, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (q.width <= 0 || q.height <= 0) continue;
            addScreenQuad(tex, false, q, m, {us[i], us[j]}, {us[i + 1], us[j + 1]}, color);
        }
}

void GLRenderer::flushQuads(const Mat4& viewProj) {
    if (quads_.empty()) return;
    // Laying out text can add glyphs to an atlas, so the changed rows must reach the textures
    // before any batch samples them.
    syncFonts();
    glUseProgram(textProg_);
    glUniformMatrix4fv(tViewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(tTex_, 0);
    glUniform1f(tEdge_, FontAtlas::kEdge);
    glUseProgram(quadProg_);
    glUniformMatrix4fv(qViewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(qTex_, 0);
    glUniform1i(qFlat_, 0);
    // These two mirror what GL currently has, the program in use and the value of its flat
    // uniform. They spare repeated calls in the loop and must be kept in step with it.
    GLuint prog = quadProg_;
    bool flat = false;
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    // A fresh store each flush: the driver never waits on last frame's draws.
    const size_t bytes = quads_.size() * sizeof(QuadVertex);
    // The store keeps the largest size needed so far and does not shrink; only the first bytes are
    // filled.
    quadVboBytes_ = std::max(quadVboBytes_, bytes);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadVboBytes_), nullptr, GL_STREAM_DRAW);
    uploadInPieces(GL_ARRAY_BUFFER, quads_.data(), bytes);
    glActiveTexture(GL_TEXTURE0);
    for (const QuadBatch& b : quadBatches_) {
        // Text alone is drawn with the font sampler.
        const GLuint want = b.sampler == sampFont_ ? textProg_ : quadProg_;
        if (want != prog) glUseProgram(prog = want);
        // glUniform acts on the program in use, so this has to follow the switch above. Flat means
        // no texture, where the tint alone gives the colour.
        if (want == quadProg_ && flat != !b.tex) glUniform1i(qFlat_, (flat = !b.tex) ? 1 : 0);
        if (b.tex) {
            glBindTexture(GL_TEXTURE_2D, b.tex);
            // A bound sampler object overrides the filter and wrap settings kept in the texture
            // itself.
            glBindSampler(0, b.sampler);
        }
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        counted(b.count, false);
    }
    quads_.clear();
    quadBatches_.clear();
}

// ---- screen space: canvases, screen textures, the GUI pass ----
void GLRenderer::drawCanvasTree(Transform* t, float scale, int H) {
    GameObject* go = t->gameObject();
    // Returning here drops the whole subtree. An object that merely lacks an enabled UIRect draws
    // nothing itself, but its children are still visited.
    if (!go->activeInHierarchy() || go->isDestroying()) return;
    if (auto* r = go->getComponent<UIRect>(); r && r->enabled()) {
        const Rect sr = r->screenRect();
        // screenRect counts y from the bottom, the quads from the top. With H = 600, a rectangle
        // at y = 50 and 100 high starts at 450.
        const Rect gr{sr.x, float(H) - sr.y - sr.height, sr.width, sr.height};
        if (auto* img = go->getComponent<UIImage>(); img && img->enabled()) {
            std::shared_ptr<Texture> sprite = img->sprite;
            Color tint = img->color;
            if (auto* btn = go->getComponent<UIButton>(); btn && btn->enabled()) {
                // Being disabled wins over being pressed: the colour is dimmed and the alpha
                // halved. A pressed button takes its pressed sprite if it has one, and only
                // otherwise the pressed tint.
                if (!btn->interactable) {
                    tint = {tint.r * 0.78f, tint.g * 0.78f, tint.b * 0.78f, tint.a * 0.5f};
                } else if (btn->pressed()) {
                    if (btn->pressedSprite) sprite = btn->pressedSprite;
                    else tint = {tint.r * btn->pressedTint.r, tint.g * btn->pressedTint.g,
                                 tint.b * btn->pressedTint.b, tint.a * btn->pressedTint.a};
                }
            }
            // No sprite: white, the tint alone.
            if (!sprite) addScreenQuad(0, false, gr, nullptr, {0, 0}, {1, 1}, premul(tint));
            else if (const GpuTexture* g = gpuTexture(sprite)) addScreenTexture(*g, gr, nullptr, premul(tint));
        }
        // Comes after the image, so a button's caption lies on top of it. The font size is
        // multiplied by the canvas scale because the rectangle is already in screen pixels.
        if (auto* txt = go->getComponent<UIText>(); txt && txt->enabled())
            addScreenText(txt->text, txt->bold, txt->fontSize * scale, gr, int(txt->align), 1, true, nullptr,
                          premul(txt->color));
    }
    // Children follow their parent and siblings keep their order, so whatever comes later in the
    // tree covers what came before.
    for (Transform* c : t->children()) drawCanvasTree(c, scale, H);
}

// Canvases, then screen textures, then GUI commands go into one list, and that order alone decides
// what covers what, since there is no depth test. Everything is drawn by the single flush at the
// end.
void GLRenderer::draw2D(int W, int H) {
    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Bottom is H and top is 0, which puts the origin in the upper left corner with y running
    // down.
    const Mat4 proj = glm::ortho(0.f, float(W), float(H), 0.f, -1.f, 1.f);
    quads_.clear();
    quadBatches_.clear();

    // The root canvases in order, and the screen textures by depth: listed
    // again only when one joins or leaves, or a transform carrying one moved
    // (a new parent, a new depth).
    const RenderRegistry& reg = e_.renderables();
    if (screenListsDirty_ || canvasVersion_ != reg.version(RenderKind::Canvas) ||
        screenTextureVersion_ != reg.version(RenderKind::ScreenTexture)) {
        screenListsDirty_ = false;
        canvasVersion_ = reg.version(RenderKind::Canvas);
        screenTextureVersion_ = reg.version(RenderKind::ScreenTexture);
        canvases_.clear();
        for (Component* comp : reg.list(RenderKind::Canvas)) {
            auto* c = static_cast<Canvas*>(comp);
            if (rootCanvas(c->gameObject()) == c) canvases_.push_back(c);
        }
        // Canvases of equal order keep the order of the registry.
        std::stable_sort(canvases_.begin(), canvases_.end(),
                         [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
        guiTextures_.clear();
        for (Component* comp : reg.list(RenderKind::ScreenTexture)) guiTextures_.push_back(static_cast<GUITexture*>(comp));
        // Ascending z: the texture with the greatest z is drawn last and lies on top.
        std::stable_sort(guiTextures_.begin(), guiTextures_.end(), [](const GUITexture* a, const GUITexture* b) {
            return a->transform()->position().z < b->transform()->position().z;
        });
    }
    // The lists outlive the frame, so objects on their way out are checked for at each draw and
    // not only when the lists are made.
    for (Canvas* c : canvases_)
        if (!c->isDestroying() && !c->gameObject()->isDestroying()) drawCanvasTree(c->transform(), c->scaleFactor(), H);

    for (GUITexture* g : guiTextures_) {
        if (!g->texture || g->isDestroying() || g->gameObject()->isDestroying()) continue;
        const GpuTexture* gt = gpuTexture(g->texture);
        if (!gt) continue;
        const Rect sr = g->screenRect();
        // Mid grey leaves the texture as it is.
        const Color c{g->color.r * 2, g->color.g * 2, g->color.b * 2, std::min(1.f, g->color.a * 2)};
        addScreenTexture(*gt, {sr.x, float(H) - sr.y - sr.height, sr.width, sr.height}, nullptr, premul(c));
    }

    for (const GuiCommand* c : e_.gui().drawOrder()) {
        const GuiMatrix* m = &c->matrix;
        switch (c->kind) {
            case GuiCommand::Kind::Texture: {
                if (const GpuTexture* g = gpuTexture(c->texture)) addScreenTexture(*g, c->rect, m, premul(c->color));
                break;
            }
            case GuiCommand::Kind::Label: {
                const GuiStyle& s = c->style;
                const Color tc{s.textColor.r * c->color.r, s.textColor.g * c->color.g, s.textColor.b * c->color.b,
                               s.textColor.a * c->color.a};
                // Only centring is told apart on each axis: UpperCenter gives 1 and 0, MiddleLeft
                // 0 and 1, and a style that is neither centred nor middle starts at the upper
                // left.
                const int h = (s.align == GuiStyle::Align::UpperCenter || s.align == GuiStyle::Align::MiddleCenter);
                const int v = (s.align == GuiStyle::Align::MiddleLeft || s.align == GuiStyle::Align::MiddleCenter);
                addScreenText(c->text, s.bold, float(s.fontSize), c->rect, h, v, true, m, premul(tc));
                break;
            }
            case GuiCommand::Kind::Box: {
                addNineSlice(panelTexture(), c->rect, m, premul(c->color));
                const GuiStyle& s = c->style;
                const Color tc{s.textColor.r * c->color.r, s.textColor.g * c->color.g, s.textColor.b * c->color.b,
                               s.textColor.a * c->color.a};
                // Keeps the text off the border: a box of 100 by 30 leaves 92 by 26. It is centred
                // whatever the style's alignment. In a box no wider than 8 the text is not wrapped
                // but still centred.
                Rect inner{c->rect.x + 4, c->rect.y + 2, c->rect.width - 8, c->rect.height - 4};
                addScreenText(c->text, s.bold, float(s.fontSize), inner, 1, 1, true, m, premul(tc));
                break;
            }
        }
    }
    flushQuads(proj);
    glDisable(GL_BLEND);
}

void GLRenderer::syncFonts() {
    auto sync = [](FontAtlas& f, GLuint tex) {
        // An atlas whose texture does not exist yet stays dirty, so its glyphs are uploaded once
        // it does.
        if (!f.loaded() || !tex || !f.dirty()) return;
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Whole rows are sent, the end row not included: rows 64 to 96 mean 32 rows, read from 64
        // full rows into the pixels. Marking the atlas clean must come after the upload, or those
        // glyphs would never reach the texture.
        const int y0 = f.dirtyBegin(), y1 = f.dirtyEnd();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, FontAtlas::kAtlasSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                        f.pixels().data() + size_t(y0) * FontAtlas::kAtlasSize);
        f.markClean();
    };
    sync(bold_, boldTex_);
    sync(book_, bookTex_);
}

}  // namespace eng::glr
