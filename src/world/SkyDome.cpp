/*
 * Builds the dome's triangles once and then keeps recolouring them as the sun moves. Init runs a
 * temporary Refinement that splits the most urgent triangles first, then copies its leaves into
 * vertices_. Step decides when to recolour: Recolour works out sky and glow for the whole dome,
 * and ColourVertices spreads them over the vertices and samples horizon_, which GetClearColour
 * blends. The sun's height and daylight are read through gSkyManager, so its clock state must be
 * current before Step. bufferStale_ carries new colours over to FillAndDraw, which fills the
 * vertex buffer.
 */
#include "world/SkyDome.h"
#include "world/WorldTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>

#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/Lightmaps.h"
#include "world/SkyManager.h"
#include "world/SkyParameters.h"

namespace d3d = plat::d3d;

namespace {

constexpr std::uint32_t kSkyFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;
constexpr int kGrid = 33;          // 32 columns and rows, made 33
constexpr int kPatches = 4;        // across and down
constexpr int kPatchCells = 8;     // (kGrid - 1) / kPatches
// Six levels of splits take half a patch of 8 by 8 cells down to 64 half cells. Numbering starts
// at 1, so the arrays are one larger and entry 0 stays unused.
constexpr int kVarianceSize = 63;  // 2^(2 log2 8) - 1
constexpr int kDistanceShift = 6;
constexpr int kSkyBuckets = 512;

// ---- the refinement, kept only while Init runs ----
struct RVertex {
  float x, y, z;
  int col, row;
};

// left and right are the ends of the long edge and apex lies opposite it; mid is set once that
// edge is split. bnb is the neighbour across the long edge, lnb across left-apex and rnb across
// right-apex. At the dome's rim they are null.
struct RTri {
  Vec3 centroid;
  bool leaf = true;
  // A base triangle is 1 and the halves of n are 2n and 2n + 1, the same numbering as the variance
  // tree.
  int index = 1;
  const std::uint8_t* variance = nullptr;
  RVertex *left = nullptr, *right = nullptr, *apex = nullptr, *mid = nullptr;
  RTri *parent = nullptr, *lchild = nullptr, *rchild = nullptr;
  RTri *lnb = nullptr, *rnb = nullptr, *bnb = nullptr;
  // Split queue.
  int bucket = -1;
  // Links within one bucket's list; bucket is -1 while the triangle is in none.
  RTri *prev = nullptr, *next = nullptr;
};

struct Patch {
  RTri* base[2] = {};
  std::uint8_t variance[2][kVarianceSize + 1] = {};
};

// The constructor prepares heights, patches and neighbour links; Run must then be called once,
// since it queues the base triangles, and Collect reads the result.
class Refinement {
 public:
  Refinement(const Matrix4& view, float patchSize, float heightScale, float radius, float bottom, float domeSize)
      : view_(view) {
    BuildHeightGrid(heightScale, radius, bottom, domeSize);
    BuildPatches(patchSize);
  }

  // Splits until the budget or the split limit is reached or nothing is worth splitting.
  void Run(int budget, int maxSplits) {
    for (Patch& p : patches_)
      for (RTri* t : p.base) Enqueue(t);
    // Sixteen patches of two triangles start the count at 32. Each SplitOne replaces one leaf by
    // two, so it adds one.
    count_ = 2 * int(patches_.size());
    // Both limits are tested between calls of Split only, and forced splits inside it are not
    // counted in splits_. The leaf count can therefore end slightly above the budget.
    for (splits_ = 0; count_ < budget && splits_ < maxSplits; ++splits_) {
      RTri* t = Top();
      // Priority 0 is kept for triangles at the finest level, so meeting one at the top means that
      // no leaf can be split further.
      if (!t || Priority(t) == 0) break;
      Split(t);
    }
  }

  // Leaves patch by patch: the second base triangle's tree, then the first's.
  void Collect(std::vector<Vec3>& out) const {
    for (const Patch& p : patches_) {
      Collect(p.base[1], out);
      Collect(p.base[0], out);
    }
  }
  int Count() const { return count_; }
  int Splits() const { return splits_; }

 private:
  void BuildHeightGrid(float heightScale, float radius, float bottom, float domeSize) {
    // The default sizes give 2 * sqrt(220 * 220 - 400), about 438.2, or 13.7 between samples. The
    // maximum keeps the root's argument from going negative.
    const float side = 2.0f * std::sqrt(std::max(radius * radius - domeSize, 0.0f));
    const float spacing = side / float(kGrid - 1);
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        const float x = float(j) * spacing - side / 2, z = float(i) * spacing - side / 2;
        // With the defaults the centre stands at 220 - 200 = 20, and the middle of a border at
        // about 20 - 218.2 = -198.2, stored as -198.
        float h = radius - (x * x + z * z) / std::max(radius, 1e-3f) + bottom;
        // Limited before the cast, because converting a float that does not fit an int is
        // undefined.
        h = std::clamp(h, -32768.0f, 32767.0f);
        int v = int(h);
        if ((i == 0 || j == 0 || i == kGrid - 1 || j == kGrid - 1) && v > 0) v = 0;
        if (heightScale != 1.0f) v = int(float(v) * heightScale);
        heights_[i][j] = std::int16_t(std::clamp(v, -32768, 32767));
      }
  }

  float HeightAt(int col, int row) const {
    return heights_[std::clamp(row, 0, kGrid - 1)][std::clamp(col, 0, kGrid - 1)];
  }

  RVertex* NewVertex(float x, float z, int col, int row) {
    vertices_.push_back({x, HeightAt(col, row), z, col, row});
    return &vertices_.back();
  }

  RTri* NewTri() {
    tris_.emplace_back();
    return &tris_.back();
  }

  static void Centroid(RTri* t) {
    t->centroid = {(t->left->x + t->right->x + t->apex->x) / 3, (t->left->y + t->right->y + t->apex->y) / 3,
                   (t->left->z + t->right->z + t->apex->z) / 3};
  }

  // Fills the subtree of node n bottom up with the largest height error found at or below it. A
  // parent is never below its children, so a flat triangle over rough ground still gets split.
  int Variance(std::uint8_t* tree, int n, const RVertex& a, const RVertex& b, const RVertex& c) {
    RVertex m{0, 0, 0, (a.col + b.col) / 2, (a.row + b.row) / 2};
    m.y = HeightAt(m.col, m.row);
    // The error is what a split would correct: ends at -100 and 20 average -40, so a real midpoint
    // height of -30 gives 10.
    int v = int(std::fabs(m.y - (a.y + b.y) / 2));
    if (n < (kVarianceSize + 1) / 2) {
      // The corner order must match the one SplitOne gives its children, or a triangle's index
      // would pick the error of a different triangle.
      v = std::max(v, Variance(tree, 2 * n, c, a, m));
      v = std::max(v, Variance(tree, 2 * n + 1, b, c, m));
    }
    v = std::min(v, 255);
    tree[n] = std::uint8_t(v);
    return v;
  }

  void BuildPatches(float patchSize) {
    // Sized once, before any triangle takes a pointer into a patch's variance array; growing the
    // vector later would leave those pointers dangling.
    patches_.resize(kPatches * kPatches);
    const float half = patchSize * kPatches / 2;
    for (int j = 0; j < kPatches; ++j)
      for (int i = 0; i < kPatches; ++i) {
        Patch& p = patches_[std::size_t(j * kPatches + i)];
        // Corners shared by neighbouring patches are copies; the dome is centred.
        auto corner = [&](int ci, int cj) {
          return NewVertex(patchSize * float(ci) - half, patchSize * float(cj) - half, kPatchCells * ci,
                           kPatchCells * cj);
        };
        RVertex *c00 = corner(i, j), *c11 = corner(i + 1, j + 1), *c10 = corner(i + 1, j), *c01 = corner(i, j + 1);
        RTri* a = p.base[0] = NewTri();
        RTri* b = p.base[1] = NewTri();
        // Both triangles have the diagonal c00-c11 as their long edge, so they start as each
        // other's base neighbours and can be split as a pair.
        a->left = c00, a->right = c11, a->apex = c10;
        b->left = c11, b->right = c00, b->apex = c01;
        a->bnb = b, b->bnb = a;
        a->variance = p.variance[0];
        b->variance = p.variance[1];
        Variance(p.variance[0], 1, *a->left, *a->right, *a->apex);
        Variance(p.variance[1], 1, *b->left, *b->right, *b->apex);
        Centroid(a);
        Centroid(b);
      }
    // Neighbours across patch edges: along x the edges right-apex meet, along z the edges left-apex.
    for (int j = 0; j < kPatches; ++j)
      for (int i = 0; i < kPatches; ++i) {
        Patch& p = patches_[std::size_t(j * kPatches + i)];
        if (i > 0) {
          Patch& before = patches_[std::size_t(j * kPatches + i - 1)];
          before.base[0]->rnb = p.base[1];
          p.base[1]->rnb = before.base[0];
        }
        if (j > 0) {
          Patch& below = patches_[std::size_t((j - 1) * kPatches + i)];
          p.base[0]->lnb = below.base[1];
          below.base[1]->lnb = p.base[0];
        }
      }
  }

  int Priority(const RTri* t) const {
    if (t->index > kVarianceSize) return 0;
    const Vec3& c = t->centroid;
    const int d = int(-(view_.m[2][0] * c.x + view_.m[2][1] * c.y + view_.m[2][2] * c.z + view_.m[3][2]));
    if (d < 0) return kSkyBuckets - 1;
    // Each 64 units of depth cost one step: an error of 10 at depth 640 gives 10 + 256 - 10 = 256.
    // The largest error, 255, at depth 0 just reaches the last bucket, 511.
    const int p = (t->variance[t->index] + 256) - (d >> kDistanceShift);
    return std::clamp(p, 1, kSkyBuckets - 1);
  }

  void Enqueue(RTri* t) {
    const int b = Priority(t);
    t->bucket = b;
    t->prev = nullptr;
    t->next = buckets_[b];
    if (t->next) t->next->prev = t;
    buckets_[b] = t;
    top_ = std::max(top_, b);
  }

  // top_ is left alone here; Top walks it down past buckets that have become empty.
  void Dequeue(RTri* t) {
    if (t->bucket < 0) return;
    if (t->prev)
      t->prev->next = t->next;
    else
      buckets_[t->bucket] = t->next;
    if (t->next) t->next->prev = t->prev;
    t->prev = t->next = nullptr;
    t->bucket = -1;
  }

  RTri* Top() {
    while (top_ > 0 && !buckets_[top_]) --top_;
    return buckets_[top_];
  }

  // The neighbour may be of another size and so may touch the split triangle with any of its three
  // edges; the matching link is the one to change.
  static void Redirect(RTri* nb, RTri* from, RTri* to) {
    if (!nb) return;
    if (nb->bnb == from)
      nb->bnb = to;
    else if (nb->lnb == from)
      nb->lnb = to;
    else if (nb->rnb == from)
      nb->rnb = to;
  }

  // Halves t alone. Until its base neighbour is halved too, the new midpoint would leave a crack,
  // so Split is the only caller.
  void SplitOne(RTri* t) {
    RVertex* m = nullptr;
    // If the neighbour across the long edge is already split, its midpoint is reused and both
    // sides share one vertex.
    if (t->bnb && !t->bnb->leaf) m = t->bnb->mid;
    if (!m) {
      vertices_.push_back({(t->left->x + t->right->x) / 2, 0, (t->left->z + t->right->z) / 2,
                           (t->left->col + t->right->col) / 2, (t->left->row + t->right->row) / 2});
      m = &vertices_.back();
      m->y = HeightAt(m->col, m->row);
    }
    t->mid = m;
    RTri* l = t->lchild = NewTri();
    RTri* r = t->rchild = NewTri();
    // Each child's long edge is one of the parent's short edges, which is why the parent's lnb and
    // rnb become the children's bnb below.
    l->left = t->apex, l->right = t->left, l->apex = m;
    r->left = t->right, r->right = t->apex, r->apex = m;
    for (RTri* c : {l, r}) {
      c->parent = t;
      c->variance = t->variance;
    }
    l->index = 2 * t->index;
    r->index = 2 * t->index + 1;
    l->lnb = r, r->rnb = l;
    l->bnb = t->lnb, r->bnb = t->rnb;
    Redirect(t->lnb, t, l);
    Redirect(t->rnb, t, r);
    Centroid(l);
    Centroid(r);
    Dequeue(t);
    t->leaf = false;
    // Queued last, because Priority reads the index, variance and centroid set above.
    Enqueue(l);
    Enqueue(r);
    ++count_;
  }

  // When the base neighbour is larger, splitting it first makes Redirect point t->bnb at its child
  // of t's own size. That may recurse through several ever larger neighbours.
  void Split(RTri* t) {
    if (!t->leaf) return;
    // Forced split: the base neighbour must form a diamond with t first.
    if (t->bnb && t->bnb->bnb != t) Split(t->bnb);
    SplitOne(t);
    RTri* b = t->bnb;
    if (!b) return;
    // t is no longer a leaf here, so b takes over t's midpoint. The links that follow join the
    // four children across the old long edge.
    if (b->leaf) SplitOne(b);
    t->lchild->rnb = b->rchild;
    t->rchild->lnb = b->lchild;
    b->lchild->rnb = t->rchild;
    b->rchild->lnb = t->lchild;
  }

  static void Collect(const RTri* t, std::vector<Vec3>& out) {
    if (!t) return;
    if (t->leaf) {
      out.push_back({t->left->x, t->left->y, t->left->z});
      out.push_back({t->right->x, t->right->y, t->right->z});
      out.push_back({t->apex->x, t->apex->y, t->apex->z});
      return;
    }
    Collect(t->lchild, out);
    Collect(t->rchild, out);
  }

  Matrix4 view_;
  std::int16_t heights_[kGrid][kGrid] = {};
  // Triangles hold raw pointers to vertices and to each other. Adding at the end of a deque leaves
  // existing elements where they are, which a growing vector would not.
  std::deque<RVertex> vertices_;
  std::deque<RTri> tris_;
  std::vector<Patch> patches_;
  RTri* buckets_[kSkyBuckets] = {};
  int top_ = 0;
  int count_ = 0;
  int splits_ = 0;
};

// Channels are masked, not limited, so 256 would wrap to 0 and callers must clamp first. In night
// vision the sum goes to green alone: 100, 90 and 80 make 270, held at 255.
std::uint32_t Pack(int a, float r, float g, float b) {
  if (NightVisionMode())
    return std::uint32_t(a & 255) << 24 | std::uint32_t(std::min(255, int(r) + int(g) + int(b))) << 8;
  return std::uint32_t(a & 255) << 24 | std::uint32_t(int(r) & 255) << 16 | std::uint32_t(int(g) & 255) << 8 |
         std::uint32_t(int(b) & 255);
}

}  // namespace

SkyDome::SkyDome() {
  texture_ = LoadWorldTexture("bmp\\Sky.bmp");
  glowBase_ = ColourHsv(0, 255, 0, 0, 255);
  CreateStateBlocks();
}

SkyDome::~SkyDome() { ReleaseDeviceObjects(); }

// The refinement uses the view matrix of this moment, and the triangles stay as they are until
// Init runs again. Vertices start black, hence the recolouring requested at the end.
void SkyDome::Init() {
  const SkyParameters& p = gSkyParameters;
  const float s = p.scale;
  glowRadius_ = 120.0f * s;
  glowBase_ = ColourHsv(0, 255, 0, 0, 255);
  sky_ = ColourHsv(0, 120, 124, 138, 180);
  period_ = 10.0f;
  Refinement r(gRender.view, p.size * s / kPatches, 1.0f, p.max_height * s, p.bottom_height * s, p.size * s);
  r.Run(kBudget, kMaxSplits);
  leafCount_ = r.Count();
  splits_ = r.Splits();
  std::vector<Vec3> tris;
  tris.reserve(std::size_t(kBudget + 10) * 3);
  r.Collect(tris);
  // Triangles wholly below the horizon cut are never seen.
  const float cut = 0.5f * p.bottom_height * s;
  vertices_.clear();
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    // One corner at or above the cut, -100 with the default sizes, keeps the whole triangle.
    if (tris[i].y < cut && tris[i + 1].y < cut && tris[i + 2].y < cut) continue;
    for (int k = 0; k < 3; ++k) vertices_.push_back({tris[i + k].x, tris[i + k].y, tris[i + k].z, 0xFF000000u, 0, 0});
  }
  Upload();
  recolour_ = true;
}

void SkyDome::CreateStateBlocks() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // Both blocks record the same list of states, so that capturing into saveBlock_ covers
  // everything drawBlock_ changes. A state added for drawing must be in both.
  for (std::uint32_t* token : {&saveBlock_, &drawBlock_}) {
    DeleteBlock(*token);
    dev->BeginStateBlock();
    dev->SetRenderState(d3d::D3DRS_CLIPPLANEENABLE, d3d::D3DCLIPPLANE0);
    dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
    dev->SetRenderState(d3d::D3DRS_AMBIENTMATERIALSOURCE, 1);
    dev->SetRenderState(d3d::D3DRS_SPECULARMATERIALSOURCE, 1);
    dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
    dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_CW);
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
    // Takes the second colour argument, which is not set here; with Direct3D's default that is the
    // vertex colour, not the texture.
    dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, d3d::D3DTSS_MIPFILTER, d3d::D3DTEXF_POINT);
    dev->EndStateBlock(token);
  }
}

void SkyDome::ReleaseDeviceObjects() {
  DeleteBlock(saveBlock_);
  DeleteBlock(drawBlock_);
  ReleaseBuffer(buffer_);
}

void SkyDome::Upload() {
  ReleaseBuffer(buffer_);
  if (vertices_.empty()) return;
  buffer_ = MakeBuffer(std::uint32_t(vertices_.size() * sizeof(Vertex)), kSkyFvf);
  FillBuffer(buffer_, vertices_.data(), vertices_.size() * sizeof(Vertex));
}

void SkyDome::Update(float step, bool updateOnly) {
  Step(step);
  FillAndDraw(!updateOnly);
}

void SkyDome::Step(float step) {
  timer_ += step;
  if (timer_ > period_) {
    timer_ = 0;
    recolour_ = true;
  }
  const bool night = gSkyManager && gSkyManager->IsNight();
  if (recolour_) {
    Recolour();
    // At night the scene light is still refreshed through Recolour, but the vertices and horizon_
    // keep their last colours.
    if (!night) {
      ColourVertices();
      bufferStale_ = true;
    }
    recolour_ = false;
  }
}

void SkyDome::FillAndDraw(bool draw) {
  if (bufferStale_) {
    FillBuffer(buffer_, vertices_.data(), vertices_.size() * sizeof(Vertex));
    bufferStale_ = false;
  }
  const bool night = gSkyManager && gSkyManager->IsNight();
  if (draw && !night) Draw();
}

void SkyDome::Recolour() {
  const float d = gSkyManager ? gSkyManager->Daylight() : 1.0f;
  const float h = gSkyManager ? gSkyManager->SunHeight() : 0.7f;
  sky_ = ColourHsv(0, 120, 124, 138, 180);
  if (d >= 1.0f) {
    glow_ = ColourHsv(0, 255, 255, 255, 255);
    glowStrength_ = 1.0f;
  } else if (d > 0) {
    glow_ = glowBase_;
    // The first 0.8 builds up while the height goes from -0.3 to 0, the last 0.2 from 0 to 0.3. A
    // height of -0.15 gives 0.4; 0.15 gives 0.9 if daylight is above 0.5.
    const float n = std::clamp((h + 0.3f) / 0.3f * 0.8f, 0.0f, 0.8f);
    const float o = std::clamp(h / 0.3f * 0.2f, 0.0f, 0.2f);
    glowStrength_ = d > 0.5f ? n + o : n;
  }
  if (d > 0) {
    sky_.SetValue(sky_.value * glowStrength_);
    sky_.SetSaturation(sky_.saturation + (1 - sky_.saturation) * (1 - glowStrength_));
  }
  glowRadius_ = 120.0f * gSkyParameters.scale * (0.4f * h + 1.0f);
  if (gSkyManager) gSkyManager->UpdateSceneLight();
}

void SkyDome::ColourVertices() {
  if (!gSkyManager) return;
  const Vec3 q = gSkyManager->SunPosition();
  const bool fullDay = gSkyManager->Daylight() >= 1.0f;
  const float f = glowStrength_;
  const float sampleBelow = 0.9f * 0.5f * gSkyParameters.bottom_height * gSkyParameters.scale;
  for (Vertex& v : vertices_) {
    const Vec3 p(v.x, v.y, v.z);
    const float dist = Vec3Length(p - q);
    if (dist == 0) continue;
    // The glow falls with the square of the distance: at twice the glow radius g is 0.25, which
    // halves the sky's value and moves saturation three quarters of the way to 1.
    const float g = (glowRadius_ / dist) * (glowRadius_ / dist);
    const float gc = std::clamp(g, 0.0f, 1.0f);
    ColourHsv c = sky_;
    c.SetSaturation(sky_.saturation + (1 - sky_.saturation) * (1 - gc));
    c.SetValue(std::clamp(2 * gc * sky_.value, 0.0f, 1.0f));
    float r = c.red, gr = c.green, b = c.blue;
    if (fullDay) {
      b = std::clamp(b, minBlue_, 255.0f);
    } else {
      // With f = 0.4 and g = 0.25, t is 0.15, so 0.4 of the sky colour and 0.06 of the glow colour
      // are added up.
      const float t = (1 - f) * g;
      r = std::clamp(r * f + t * f * glow_.red, 0.0f, 255.0f);
      gr = std::clamp(gr * f + t * f * glow_.green, 0.0f, 255.0f);
      b = std::clamp(b * f + t * f * glow_.blue, minBlue_, 255.0f);
    }
    v.colour = Pack(int(c.alpha), r, gr, b);
    // Samples the lowest vertices, below -90 by default. The last one in each eighth of a turn
    // wins, and the colour is stored before Pack, so GetClearColour applies night vision itself.
    if (v.y < sampleBelow) {
      const float yaw = Vec3YawTo({0, 0, 0}, {v.x, 0, v.z});
      const int k = std::clamp(int(yaw * 4 / kPi), 0, 7);
      horizon_[k][0] = r, horizon_[k][1] = gr, horizon_[k][2] = b, horizon_[k][3] = c.alpha;
    }
  }
}

void SkyDome::Draw() {
  d3d::Device* dev = gRender.device;
  if (!dev || !buffer_ || vertices_.empty()) return;
  dev->CaptureStateBlock(saveBlock_);
  dev->ApplyStateBlock(drawBlock_);
  // Keeps what lies above 80 scaled units below the camera. The vertices are relative to the
  // viewer, so the caller must have set the world translation to the camera position.
  const float plane[4] = {0, 1, 0, -gRender.cameraPosition.y + 80.0f * gSkyParameters.scale};
  dev->SetClipPlane(0, plane);
  dev->SetVertexShader(kSkyFvf);
  dev->SetTexture(0, texture_ ? texture_->GetDeviceTexture() : nullptr);
  dev->SetStreamSource(0, buffer_, sizeof(Vertex));
  dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, std::uint32_t(vertices_.size() / 3));
  dev->ApplyStateBlock(saveBlock_);
}

std::uint32_t SkyDome::GetClearColour() const {
  const Vec3 fwd = Column(gRender.view, 2);
  const float yaw = Vec3YawTo({0, 0, 0}, fwd);
  // A yaw of 1.5 eighths gives k = 1 and a = 0.5, an even mix of sectors 1 and 2; sector 7 blends
  // into 0.
  const float s = yaw / kTwoPi * 8;
  const int k = std::clamp(int(s), 0, 7);
  const int k2 = (k + 1) & 7;
  const float a = s - float(k);
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::clamp(int((1 - a) * horizon_[k][i] + a * horizon_[k2][i]), 0, 255);
  if (NightVisionMode()) {
    const int m = c[0] + c[1] + c[2];
    return m > 255 ? 0xFF00FF00u : 0xFF000000u | std::uint32_t(m) << 8;
  }
  return 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]);
}
