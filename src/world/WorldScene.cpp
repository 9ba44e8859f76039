// The frame's scene: which level objects and models are drawn (group
// pre-cull, the portal walk, LOD, the floor cut-away), sorted with the
// frame's quads and batches into buckets, and drawn in three passes.
#include <algorithm>
#include <cmath>

#include "collision/Portal.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/SmallBlockPool.h"
#include "models/MeshObject.h"
#include "models/SceneModel.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "world/SceneHooks.h"
#include "world/View.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

namespace {

constexpr int kBuckets = 512;  // plus one for vertex-coloured meshes
constexpr float kViewDistance = 500.0f;
constexpr int kMaxPortalDepth = 64;  // a deeper walk is a loop that the stamps missed
constexpr std::uint32_t kCameraSightFlags = 1055;
constexpr float kViewerHold = 5.0f, kCandidateWait = 1.5f;
constexpr std::uint32_t kBuildingFlag = 2;  // a model drawn with the building its owner stands in
// State block handles shared by all worlds. Zero means not created, and DrawList then skips the
// block.
std::uint32_t g_meshBlock = 0, g_restoreBlock = 0;

// Maps a distance to 0..511 relative to the farthest item: with max 400, d 100 gives 127 and d 400
// gives 511. A zero max puts everything in bucket 0 instead of dividing by it.
int Bucket(float d, float max) { return max > 0 ? std::clamp(int(d / max * 511), 0, 511) : 0; }

// Wide and thin opaque pieces: over 60 units along both x and z, and under 1 unit high. Sort
// pushes these back.
bool FlatPiece(const MeshObject& m) {
  const Vec3 s = m.m_BoxMax - m.m_BoxMin;
  return !m.alpha && !m.vertexColours && s.x > 60 && s.z > 60 && s.y < 1.0f;
}

}  // namespace

// Records two blocks: the fixed state for drawing meshes, and the list of states DrawList saves
// before a mesh run and puts back after it. Existing blocks are released first, so a repeated call
// does not leak them.
void World::CreateStateBlocks() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  ReleaseStateBlocks();
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_ZFUNC, d3d::D3DCMP_LESS);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_CCW);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, d3d::D3DTSS_MIPFILTER, d3d::D3DTEXF_LINEAR);
  for (std::uint32_t s : {1u, 2u}) {
    dev->SetTextureStageState(s, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(s, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
    dev->SetTextureStageState(s, d3d::D3DTSS_MIPFILTER, d3d::D3DTEXF_POINT);
  }
  dev->SetTextureStageState(2, d3d::D3DTSS_TEXCOORDINDEX, 1);
  dev->EndStateBlock(&g_meshBlock);
  // Only the choice of states matters in this block; the values are refreshed by CaptureStateBlock
  // before each use. Writing back the value just read is simply a way to enrol a state. Whatever
  // the mesh block sets has to be enrolled here too, or it would leak into the quads and batches
  // drawn after a mesh run.
  dev->BeginStateBlock();
  for (d3d::RenderState s : {d3d::D3DRS_ZWRITEENABLE, d3d::D3DRS_ALPHAFUNC, d3d::D3DRS_ALPHAREF,
                             d3d::D3DRS_ALPHATESTENABLE, d3d::D3DRS_ZBIAS, d3d::D3DRS_ZENABLE, d3d::D3DRS_SRCBLEND,
                             d3d::D3DRS_DESTBLEND, d3d::D3DRS_CULLMODE, d3d::D3DRS_ZFUNC, d3d::D3DRS_LIGHTING}) {
    std::uint32_t v = 0;
    dev->GetRenderState(s, &v);
    dev->SetRenderState(s, v);
  }
  for (std::uint32_t st = 0; st < 3; ++st)
    for (d3d::TextureStageState t :
         {d3d::D3DTSS_COLOROP, d3d::D3DTSS_ALPHAOP, d3d::D3DTSS_COLORARG1, d3d::D3DTSS_COLORARG2, d3d::D3DTSS_ALPHAARG1,
          d3d::D3DTSS_ALPHAARG2, d3d::D3DTSS_MINFILTER, d3d::D3DTSS_MAGFILTER, d3d::D3DTSS_MIPFILTER}) {
      std::uint32_t v = 0;
      dev->GetTextureStageState(st, t, &v);
      dev->SetTextureStageState(st, t, v);
    }
  std::uint32_t tci = 0;
  dev->GetTextureStageState(2, d3d::D3DTSS_TEXCOORDINDEX, &tci);
  dev->SetTextureStageState(2, d3d::D3DTSS_TEXCOORDINDEX, tci);
  dev->EndStateBlock(&g_restoreBlock);
  RecordMeshStateBlocks();
}

void World::ReleaseStateBlocks() {
  DeleteBlock(g_meshBlock);
  DeleteBlock(g_restoreBlock);
  ReleaseMeshStateBlocks();
  // The view area's buffer lives in the default pool: a device reset needs it gone.
  ReleaseViewAreaStates();
  if (World* w = CurrentWorld()) w->m_ViewArea.ReleaseBuffer();
}

// ---- dynamic models ----

void World::AddDynamicObject(SceneModel* model) {
  // New models go to the front of the list, ahead of those already there; OrderAfter corrects the
  // order where a model depends on another.
  if (!model) return;
  m_Dynamic.insert(m_Dynamic.begin(), model);
  // A copy is passed because PlaceObjectInGrid writes both the model's own record and the one it
  // is given; the result in the copy is not needed here.
  GridRecord rect = model->grid;
  PlaceObjectInGrid(model, rect);
  if (std::uint32_t(model->modelFlags) & kBuildingFlag) m_BuildingDynamic.insert(m_BuildingDynamic.begin(), model);
}

void World::RemoveDynamicObject(SceneModel* model) {
  auto it = std::find(m_Dynamic.begin(), m_Dynamic.end(), model);
  if (it == m_Dynamic.end()) return;
  m_Dynamic.erase(it);
  m_BuildingDynamic.erase(std::remove(m_BuildingDynamic.begin(), m_BuildingDynamic.end(), model),
                          m_BuildingDynamic.end());
  // A model that leaves the scene leaves its grid cells too.
  model->m_Collidable = false;
  GridRecord none;
  PlaceObjectInGrid(model, none);
  // Drops the stamp and distance kept under this pointer, so a later model at the same address
  // does not inherit them.
  m_States.erase(model);
}

// Makes the model come later in the list than its parent. PoseDynamicModels runs front to back, so
// the parent's bones are then updated before the child's attachment reads them.
void World::OrderAfter(SceneModel* model, SceneModel* parent) {
  auto m = std::find(m_Dynamic.begin(), m_Dynamic.end(), model);
  if (m == m_Dynamic.end()) return;
  auto p = std::find(m_Dynamic.begin(), m_Dynamic.end(), parent);
  // With the parent not listed yet, the model moves to the front. A parent added later is inserted
  // before it, which gives the right order without another call.
  if (p == m_Dynamic.end()) {
    m_Dynamic.erase(m);
    m_Dynamic.insert(m_Dynamic.begin(), model);
    return;
  }
  if (p < m) return;
  m_Dynamic.erase(m);
  // The erase shifted the elements behind it and invalidated p, so the parent has to be found
  // again.
  p = std::find(m_Dynamic.begin(), m_Dynamic.end(), parent);
  m_Dynamic.insert(p + 1, model);
}

// Keeps the grid's cell lists in step with the model's box. The record stored in the model says
// which cells hold a node for it, so only the difference between the old and new rectangles is
// touched. The caller's rect is written only when the model ends up in the grid.
void World::PlaceObjectInGrid(SceneModel* model, GridRecord& rect) {
  if (!model || !m_Grid) return;
  GridRecord& stored = model->grid;
  // Walks by the address of the link, so removing the first node needs no special case.
  auto unlink = [&](int x, int z) {
    ModelDistNode** n = &m_Grid[x][z].models;
    while (*n) {
      if ((*n)->object == model) {
        ModelDistNode* dead = *n;
        *n = dead->next;
        // Cutting the node off first keeps FreeList from releasing the rest of the cell's chain
        // along with it.
        dead->next = nullptr;
        ModelDistNode::FreeList(dead);
      } else {
        n = &(*n)->next;
      }
    }
  };
  auto inside = [](const GridRecord& r, int x, int z) { return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1; };
  auto clampRect = [](GridRecord r) {
    r.x0 = std::clamp(r.x0, 0, kGrid - 1), r.x1 = std::clamp(r.x1, 0, kGrid - 1);
    r.z0 = std::clamp(r.z0, 0, kGrid - 1), r.z1 = std::clamp(r.z1, 0, kGrid - 1);
    return r;
  };
  // A model that is in no cell carries a record that fails this test, and there is then nothing to
  // unlink.
  const bool storedValid = stored.x0 <= stored.x1 && stored.z0 <= stored.z1 && stored.x0 > -1000;
  if (!model->HitTestFlag()) {
    if (storedValid) {
      const GridRecord s = clampRect(stored);
      for (int x = s.x0; x <= s.x1; ++x)
        for (int z = s.z0; z <= s.z1; ++z) unlink(x, z);
    }
    // These values fail the storedValid test, so the next placement starts fresh and links every
    // cell.
    stored = {-100000, -100000, -110000, -110000};
    return;
  }
  GridRecord n;
  n.x0 = CellOf(model->m_BoxMin.x), n.x1 = CellOf(model->m_BoxMax.x);
  n.z0 = CellOf(model->m_BoxMin.z), n.z1 = CellOf(model->m_BoxMax.z);
  // Cells that were left lose their node, and the loop after it links the cells that were entered.
  // If x goes from 3..5 to 4..6 with z unchanged, column 3 is unlinked, column 6 is linked, and 4
  // and 5 keep their nodes.
  if (storedValid) {
    const GridRecord s = clampRect(stored);
    for (int x = s.x0; x <= s.x1; ++x)
      for (int z = s.z0; z <= s.z1; ++z)
        if (!inside(n, x, z)) unlink(x, z);
  }
  for (int x = n.x0; x <= n.x1; ++x)
    for (int z = n.z0; z <= n.z1; ++z)
      if (!storedValid || !inside(stored, x, z))
        m_Grid[x][z].models = PoolNew<ModelDistNode>(model, m_Grid[x][z].models);
  stored = n;
  rect = n;
}

// ---- visibility ----

bool World::PortalOpen(const PortalPlane& p) const {
  if (p.open) return true;
  // A portal that is not open by itself follows its linked two-state object, and a nonzero state
  // means open. A link outside the list counts as closed.
  return p.link >= 0 && std::size_t(p.link) < m_TwoStates.size() && m_TwoStates[std::size_t(p.link)].state != 0;
}

// Besides answering, this writes the mesh's hidden and silhouette marks, so callers also use it
// just to refresh them.
bool World::IsCutAway(MeshObject* m) {
  bool cut = false;
  if (m->complex >= 0 && std::size_t(m->complex) < m_Complexes.size()) {
    const CompLevels& c = m_Complexes[std::size_t(m->complex)];
    // The stamp limits the cut to complexes whose visible level was set this frame; an old level
    // from an earlier viewer has no effect. With visible level 1, a mesh on level 2 is cut and one
    // on level 1 stays.
    cut = c.stamp == m_FrameStamp && m->complexLevel > c.visibleLevel;
  }
  m->m_Hidden = cut;
  m->silhouette = cut ? 1 : 0;
  return cut;
}

// Sets the visible level of the viewer's complex. It has to run after the frame stamp is advanced
// and before any building is walked, since IsCutAway compares against that stamp.
void World::UpdateCutAway() {
  SceneHooks& h = SceneNeighbours();
  m_ViewerComplex = -1;
  h.RefreshFloors(m_Viewer);
  // The viewer's floor decides; without a viewer no complex is cut this frame.
  SceneActorFacts f;
  if (!m_Viewer || !h.ActorFacts(m_Viewer, true, false, &f)) return;
  if (f.complex < 0 || std::size_t(f.complex) >= m_Complexes.size()) return;
  CompLevels& c = m_Complexes[std::size_t(f.complex)];
  c.visibleLevel = f.level;
  c.stamp = m_FrameStamp;
  m_ViewerComplex = f.complex;
  if (f.building < 1 || std::size_t(f.building) >= m_Groups.size() || !m_Groups[std::size_t(f.building)]) return;
  // A head that reaches the next floor (on the stairs) shows that floor too.
  for (ModelDistNode* n = m_Groups[std::size_t(f.building)]->renderNodes; n; n = n->next) {
    auto* m = static_cast<MeshObject*>(n->object);
    // The head is taken as 1.5 above the actor's position: at y 2.0 it reaches a piece whose
    // bottom is at 3.4. One such piece is enough, and the level goes up by one at most.
    if (m->complexLevel == f.level + 1 && f.position.y + 1.5f >= m->m_BoxMin.y) {
      ++c.visibleLevel;
      break;
    }
  }
}

// Runs with the simulation, apart from Render, which never poses the models itself.
void World::StepScene(float real) {
  UpdateViewerTimer(real);
  StepSectorZones(real);
  PoseDynamicModels();
}

// Sight, hit tests and muzzles read these matrices: they are the
// simulation's, so a frame drawn or not leaves the same ones.
void World::PoseDynamicModels() {
  for (SceneModel* m : m_Dynamic) {
    m->UpdateBoneMatrices();
    m->UpdateAttachment(true);
  }
}

// Counts down the hold on the current viewer. Once it has run out, every call takes the main
// selected actor again, so a change of selection shows at once. A step of zero, as Render passes,
// only checks for expiry.
void World::UpdateViewerTimer(float real) {
  if (std::isfinite(real) && real > 0) m_ViewerTimer -= real;
  if (m_ViewerTimer > 0) return;
  m_ViewerTimer = 0;
  m_Viewer = SceneNeighbours().MainSelectedActor();
}

void World::SetViewerActor(ModelActor* actor) {
  if (!actor) return;
  if (actor == m_Viewer) {
    m_ViewerTimer = kViewerHold;
  } else if (actor == SceneNeighbours().MainSelectedActor()) {
    m_Viewer = actor;
    m_ViewerTimer = kViewerHold;
  } else if (actor != m_ViewerCandidate) {
    // A different candidate restarts the wait, so two actors asked for in turn never get through.
    m_ViewerCandidate = actor;
    m_CandidateTimer = kCandidateWait;
  } else {
    // Time is taken off per call, not per frame: with steps of 0.05 it takes about 30 more calls
    // for the same actor.
    m_CandidateTimer -= gRender.realTimeStep;
    if (m_CandidateTimer > 0) return;
    m_CandidateTimer = 0;
    m_Viewer = m_ViewerCandidate;
    m_ViewerTimer = kViewerHold;
  }
}

// Drops the raw pointers to an actor that is going away. The cleared hold lets the next timer
// update choose a new viewer.
void World::ForgetActor(const ModelActor* actor) {
  if (!actor) return;
  if (m_Viewer == actor) m_Viewer = nullptr, m_ViewerTimer = 0;
  if (m_ViewerCandidate == actor) m_ViewerCandidate = nullptr, m_CandidateTimer = 0;
}

namespace {

// One clear line from the camera to one of the actor's points, of which at most four are tried, is
// enough. With no points the answer is false.
bool SeenFromCamera(CollisionWorld& level, const SceneActorFacts& f) {
  for (int i = 0; i < f.pointCount && i < 4; ++i) {
    Vec3 from = gRender.cameraPosition, to = f.points[i];
    SegmentHit hit;
    if (!level.TestSegment(from, to, kCameraSightFlags, 0, hit)) return true;
  }
  return false;
}

}  // namespace

bool World::IsActorSeenFromCamera(ModelActor* actor, bool morePoints) {
  SceneActorFacts f;
  return SceneNeighbours().ActorFacts(actor, false, morePoints, &f) && SeenFromCamera(*this, f);
}

// Decides whether an actor's model is drawn as a silhouette. If the actor's facts are not
// available, the mark stays as it was.
void World::UpdateActorCutAway(ModelActor* actor, SceneModel* model) {
  SceneHooks& h = SceneNeighbours();
  if (!m_Viewer) m_Viewer = h.MainSelectedActor();
  if (!m_Viewer || !actor || !model) return;
  SceneActorFacts f;
  if (!h.ActorFacts(actor, false, actor == h.MainSelectedActor(), &f)) return;
  bool mark = f.highlighted;
  if (!mark && f.alive && f.complex >= 0 && std::size_t(f.complex) < m_Complexes.size() &&
      (f.playerSide || f.hostileBot)) {
    // Someone inside a building's floors the camera cannot see is drawn as a silhouette.
    const CompLevels& c = m_Complexes[std::size_t(f.complex)];
    // The top level is left out: with three levels, 0 and 1 qualify and 2 does not. In the
    // viewer's own complex the actor's level must also not be above the visible one, as those
    // floors are cut away.
    const bool belowTop = f.level < c.levelCount - 1 && (f.complex != m_ViewerComplex || f.level <= c.visibleLevel);
    // The viewer is tested on any level. The segment tests come last, so they run only for actors
    // that could be marked.
    if (actor == m_Viewer || belowTop) mark = !SeenFromCamera(*this, f);
  }
  model->silhouette = mark ? 1 : 0;
  if (f.secondModel) f.secondModel->silhouette = model->silhouette;
}

// Adds just the always visible pieces of a building, without a frustum test. WalkBuilding uses it
// for a portal that it does not look through.
void World::AddBuildingObjects(int building) {
  if (building < 0 || std::size_t(building) >= m_Groups.size() || !m_Groups[std::size_t(building)]) return;
  for (ModelDistNode* n = m_Groups[std::size_t(building)]->renderNodes; n; n = n->next) {
    auto* m = static_cast<MeshObject*>(n->object);
    if (!m->alwaysVisible || IsCutAway(m)) continue;
    ObjectState& s = StateOf(m);
    if (s.stamp == m_FrameStamp) continue;
    s.stamp = m_FrameStamp;
    m_Visible.push_back({m, 0});
  }
}

// Adds what the volume shows of one building, then goes through its portals with a narrowed
// volume. An object's stamp equal to the frame's means it is settled for this frame, either listed
// or ruled out, so it cannot be added twice however many portals lead to it.
void World::WalkBuilding(const Frustum& volume, int building, int depth) {
  if (building < 0 || std::size_t(building) >= m_Groups.size() || !m_Groups[std::size_t(building)]) return;
  if (depth > kMaxPortalDepth) return;
  LevelGroup& g = *m_Groups[std::size_t(building)];
  for (ModelDistNode* n = g.renderNodes; n; n = n->next) {
    auto* m = static_cast<MeshObject*>(n->object);
    // Comes before the stamp test so that the hidden and silhouette marks are refreshed even for
    // objects already settled.
    if (IsCutAway(m)) continue;
    ObjectState& s = StateOf(m);
    if (s.stamp == m_FrameStamp) continue;
    if (m->alwaysVisible) {
      s.stamp = m_FrameStamp;
      // Tested against the whole view instead of the narrowed volume, so these pieces do not
      // depend on the portal they were reached through.
      if (m->IsInFrustum(&m_Frustum)) m_Visible.push_back({m, 0});
    } else if (m->IsInFrustum(&volume)) {
      s.stamp = m_FrameStamp;
      m_Visible.push_back({m, 0});
    }
  }
  // Models drawn with the building their owner stands in need no volume test.
  for (SceneModel* model : m_BuildingDynamic) {
    if (!model->owner || !model->IsVisible()) continue;
    ObjectState& s = StateOf(model);
    if (s.stamp == m_FrameStamp) continue;
    SceneActorFacts f;
    if (!SceneNeighbours().ActorFacts(model->owner, false, false, &f) || f.building != building) continue;
    // Its silhouette mark too: the models added here skip the pass over the dynamic list.
    UpdateActorCutAway(model->owner, model);
    s.stamp = m_FrameStamp;
    m_Visible.push_back({model, 0});
  }
  const Vec3 eye = gRender.cameraPosition;
  for (PortalPlane* p = g.portals; p; p = p->next) {
    // The visit stamp marks portals on the current path, which stops a walk from going round in a
    // loop. It is taken back after the recursion, so another path may use the same portal with a
    // different volume.
    if (p->visitStamp == m_FrameStamp || !p->IntersectsFrustum(volume)) continue;
    Vec3 d = p->centre - eye;
    float dist = Vec3Length(d);
    // With the eye exactly on the portal's centre there is no direction to normalise, so a fixed
    // one is used.
    d = dist > 0 ? d / dist : Vec3(0, 0, 1);
    // Zero distance gives an open portal the smallest margin below and the long reach of 500.
    if (PortalOpen(*p)) dist = 0;
    const float c = Dot(d, p->normal);
    // The direction runs along the portal's normal, so the camera is on its far side.
    if (c >= 0.09f) continue;
    // The margin grows with distance for a closed portal: at 20 it is 0.454, at 50 it reaches 1.0.
    // As c cannot go below -1 for a unit normal, closed portals farther than that are not walked,
    // and only their always visible pieces are added.
    const float margin = dist * 0.02f * 0.91f + 0.09f;
    Frustum narrowed;
    const float farLength = (p->target != 0 && dist != 0) ? 30.0f : 500.0f;
    if (c < -margin && p->ClipFrustum(volume, narrowed, farLength)) {
      p->visitStamp = m_FrameStamp;
      WalkBuilding(narrowed, p->target, depth + 1);
      p->visitStamp = m_FrameStamp - 1;
    } else {
      p->visitStamp = m_FrameStamp;
      AddBuildingObjects(p->target);
      p->visitStamp = m_FrameStamp - 1;
    }
  }
}

// Collects the frame's objects into m_Visible and sorts them. The frustum and the new stamp come
// first because the steps after them rely on both.
void World::BuildVisibleSet() {
  CameraFrustum(kViewDistance, m_Frustum);
  // Advancing the stamp makes all marks of the last frame stale at once, with nothing to clear.
  ++m_FrameStamp;
  UpdateCutAway();
  m_Visible.clear();
  // Root groups out of view take every object below them out of the frame.
  for (const auto& g : m_Roots) {
    if (!g->isGroup || !g->object || g->object->IsInFrustum(&m_Frustum)) continue;
    std::vector<GroupNode*> stack{g.get()};
    while (!stack.empty()) {
      GroupNode* n = stack.back();
      stack.pop_back();
      // Stamping without listing makes the later walks pass over the object as if it had been
      // dealt with.
      if (!n->isGroup && n->object) StateOf(n->object).stamp = m_FrameStamp;
      for (const auto& c : n->children) stack.push_back(c.get());
    }
  }
  // The effects' meshes once a frame, not once for every building walked.
  EffectMeshes().CopyTo(m_Visible);
  // Building 0 is walked first, then the camera's own building if it has another one. Both start
  // from the full view.
  WalkBuilding(m_Frustum, 0, 0);
  if (m_CameraBuilding > 0) WalkBuilding(m_Frustum, m_CameraBuilding, 0);
  WalkViewerComplex();
  for (SceneModel* model : m_Dynamic) {
    if (!model->IsVisible() || !model->IsInFrustum(&m_Frustum)) continue;
    ObjectState& s = StateOf(model);
    // Models added by a building walk already carry the stamp and are not listed again.
    if (s.stamp == m_FrameStamp) continue;
    if (model->owner) UpdateActorCutAway(model->owner, model);
    s.stamp = m_FrameStamp;
    m_Visible.push_back({model, 0});
  }
  Sort();
}

// Walks the floor the viewer is on and refreshes the marks on the floors above it. Needs the
// visible level from UpdateCutAway.
void World::WalkViewerComplex() {
  if (m_ViewerComplex < 0 || std::size_t(m_ViewerComplex) >= m_Complexes.size()) return;
  const CompLevels& c = m_Complexes[std::size_t(m_ViewerComplex)];
  if (c.visibleLevel < 0 || c.visibleLevel >= c.levelCount || std::size_t(c.levelCount) > c.buildings.size()) return;
  // True for buildings that still need a walk: 0 and the camera's building were already walked
  // from the full view.
  auto walked = [this](int b) { return b != m_CameraBuilding && b != 0; };
  // The buildings of the viewer's floor are seen from inside, whatever portal leads there.
  for (int b : c.buildings[std::size_t(c.visibleLevel)])
    if (walked(b)) WalkBuilding(m_Frustum, b, 0);
  // These calls are for their side effect: buildings above that no portal reached this frame still
  // get their cut-away marks.
  for (int level = c.visibleLevel; level < c.levelCount; ++level)
    for (int b : c.buildings[std::size_t(level)]) {
      if (!walked(b) || std::size_t(b) >= m_Groups.size() || !m_Groups[std::size_t(b)]) continue;
      for (ModelDistNode* n = m_Groups[std::size_t(b)]->renderNodes; n; n = n->next)
        IsCutAway(static_cast<MeshObject*>(n->object));
    }
}

// Splits the visible objects into the three draw lists and orders each. It takes two passes over
// the objects, since buckets need the largest distance and that is known only after the first.
void World::Sort() {
  const Vec3 eye = gRender.cameraPosition;
  m_Opaque.clear();
  m_Trees.clear();
  m_Transparent.clear();
  std::vector<DrawItem> alwaysLast, layered, transparent;
  float maxDistance = 0;
  std::vector<std::pair<MeshObject*, float>> kept;
  for (const VisibleNode& v : m_Visible) {
    MeshObject* m = v.object;
    // These skip the distance limit as well as the sorting, and are appended after everything
    // else.
    if (m->alwaysLast) {
      alwaysLast.push_back({0, m, nullptr, -1.0f});
      continue;
    }
    float d = m->DistanceTo(eye);
    // Compares squares against the stored squared limit. The shift for flat pieces comes after
    // this test, so it changes their order but not how far they are drawn.
    if (d * d > m->lodDistanceSq) continue;
    if (FlatPiece(*m)) d += 30;  // floors and terrain sort behind what stands on them
    StateOf(m).distance = d;
    maxDistance = std::max(maxDistance, d);
    kept.push_back({m, d});
  }
  std::vector<std::pair<DrawItem, int>> opaque;
  for (auto& [m, d] : kept) {
    const DrawItem item{0, m, nullptr, d};
    if (m->vertexColours) {
      layered.push_back(item);
    } else if (m->m_Tree) {
      (gConfig.OneBitAlphaTrees ? m_Trees : transparent).push_back(item);
    } else if (m->alpha || m->silhouette) {
      // A silhouette moves an otherwise opaque mesh here, so it is drawn after the opaque scene.
      transparent.push_back(item);
    } else {
      opaque.push_back({item, Bucket(d, maxDistance)});
    }
  }
  // Opaque: near to far.
  std::stable_sort(opaque.begin(), opaque.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first.distance < b.first.distance;
  });
  for (auto& o : opaque) m_Opaque.push_back(o.first);
  // Trees: far to near by bucket.
  std::stable_sort(m_Trees.begin(), m_Trees.end(), [maxDistance](const DrawItem& a, const DrawItem& b) {
    return Bucket(a.distance, maxDistance) > Bucket(b.distance, maxDistance);
  });
  // Vertex-coloured pieces that lie on each other: lower first.
  std::vector<DrawItem> layeredOrdered;
  std::vector<bool> used(layered.size(), false);
  // Gathers pieces whose boxes overlap in x and z into a chain, starting from each unused piece. A
  // piece joins only if the higher of the two is also the farther one, which is where sorting by
  // distance alone would draw the higher piece first.
  for (std::size_t start = 0; start < layered.size(); ++start) {
    if (used[start]) continue;
    std::vector<DrawItem> chain{layered[start]};
    used[start] = true;
    for (std::size_t j = start + 1; j < layered.size(); ++j) {
      if (used[j]) continue;
      const MeshObject& nm = *layered[j].mesh;
      for (const DrawItem& c : chain) {
        const MeshObject& cm = *c.mesh;
        const bool overlap = nm.m_BoxMin.x <= cm.m_BoxMax.x && cm.m_BoxMin.x <= nm.m_BoxMax.x &&
                             nm.m_BoxMin.z <= cm.m_BoxMax.z && cm.m_BoxMin.z <= nm.m_BoxMax.z;
        const bool agrees = (nm.m_BoxMax.y > cm.m_BoxMax.y && layered[j].distance > c.distance) ||
                            (nm.m_BoxMax.y < cm.m_BoxMax.y && layered[j].distance < c.distance);
        if (overlap && agrees) {
          chain.push_back(layered[j]);
          used[j] = true;
          break;
        }
      }
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.mesh->m_BoxMax.y > b.mesh->m_BoxMax.y; });
    // The chain now runs from highest to lowest, and each distance is raised above the one before.
    // Tops at 3 and 1 with distances 40 and 30 become 40 and 40.1, so far-to-near drawing starts
    // with the lower piece.
    for (std::size_t k = 1; k < chain.size(); ++k)
      chain[k].distance = std::max(chain[k].distance, chain[k - 1].distance + 0.1f);
    layeredOrdered.insert(layeredOrdered.end(), chain.begin(), chain.end());
  }
  // Transparent: quads, batches and transparent objects far to near; the
  // vertex-coloured pieces first; the always-last objects at the very end.
  std::vector<std::pair<DrawItem, int>> far;
  // The largest distance is passed by pointer and may grow here, so the runs get their bucket
  // number only afterwards.
  WorldQuadQueue::UpdateDistances(&maxDistance);
  for (const auto& run : WorldQuadQueue::FlatRuns())
    if (!run.quads.empty()) far.push_back({{2, nullptr, &run, run.quads.front().distance}, 0});
  for (const auto& run : WorldQuadQueue::SpannedRuns())
    if (!run.quads.empty()) far.push_back({{1, nullptr, &run, run.quads.front().distance}, 0});
  for (auto& f : far) f.second = Bucket(f.first.distance, maxDistance);
  const std::size_t quads = far.size();
  UpdateBatchDistances(&maxDistance);
  for (int kind : {kBatchColourTextured, kBatchColoured, kBatchTextured})
    for (RenderBatch* b = BatchList(kind); b; b = b->next) far.push_back({{3, nullptr, b, b->distance}, 0});
  for (std::size_t i = quads; i < far.size(); ++i) far[i].second = Bucket(far[i].first.distance, maxDistance);
  for (const DrawItem& t : transparent) far.push_back({t, Bucket(t.distance, maxDistance)});
  // Bucket never returns more than 511, so 512 puts these pieces ahead of everything else in the
  // descending sort.
  for (const DrawItem& l : layeredOrdered) far.push_back({l, kBuckets});
  std::stable_sort(far.begin(), far.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first.distance > b.first.distance;
  });
  for (auto& f : far) m_Transparent.push_back(f.first);
  m_Transparent.insert(m_Transparent.end(), alwaysLast.begin(), alwaysLast.end());
}

// ---- drawing ----

void World::DrawList(std::vector<DrawItem>& list) {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  RenderStateStack stack;
  int run = -1;
  std::uint32_t captured = 0;
  auto endRun = [&] {
    // The stack is unwound before the captured block is applied, so the block has the last word on
    // the states both of them touch.
    if (run == 0) stack.PopAll();
    if (captured) dev->ApplyStateBlock(captured);
    captured = 0;
  };
  for (const DrawItem& item : list) {
    if (item.kind != run) {
      endRun();
      run = item.kind;
      if (run == 0) {
        captured = g_restoreBlock;
        if (captured) dev->CaptureStateBlock(captured);
        if (g_meshBlock) dev->ApplyStateBlock(g_meshBlock);
        dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
        // Each mesh run starts with an empty stack, so nothing is popped that belongs to an
        // earlier run.
        stack = RenderStateStack{};
      } else {
        captured = run == 3 ? BatchSaveBlock() : WorldQuadQueue::SaveBlock();
        if (captured) dev->CaptureStateBlock(captured);
        if (BatchDrawBlock()) dev->ApplyStateBlock(BatchDrawBlock());
      }
    }
    switch (item.kind) {
      case 0:
        UpdateMeshRenderFlags(&stack, item.mesh);
        dev->SetRenderState(d3d::D3DRS_ZBIAS, std::uint32_t(item.mesh->zBias));
        item.mesh->Render(false);
        // Resets the bias after each biased mesh, so it does not carry over to what is drawn next
        // in the run.
        if (item.mesh->zBias) dev->SetRenderState(d3d::D3DRS_ZBIAS, 0);
        break;
      case 1:
        WorldQuadQueue::DrawSpannedRun(
            *static_cast<const WorldQuadQueue::Run<WorldQuadQueue::SpannedQuad>*>(item.item));
        break;
      case 2:
        WorldQuadQueue::DrawFlatRun(*static_cast<const WorldQuadQueue::Run<WorldQuadQueue::FlatQuad>*>(item.item));
        break;
      default:
        const_cast<RenderBatch*>(static_cast<const RenderBatch*>(item.item))->Draw();
        break;
    }
  }
  endRun();
}

// Builds the lists, draws them in the order opaque, trees, transparent, and then empties the
// queues for the next frame.
void World::Render() {
  // Past the hold the viewer is the main selected actor (no clock moves).
  UpdateViewerTimer(0);
  DrawSectorZones();
  BuildVisibleSet();
  // Copies of the lists as they stood for this frame, taken before any drawing.
  m_LastOpaque = m_Opaque;
  m_LastTrees = m_Trees;
  m_LastTransparent = m_Transparent;
  if (d3d::Device* dev = gRender.device) {
    dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
    dev->SetTransform(d3d::D3DTS_VIEW, &gRender.view);
  }
  DrawList(m_Opaque);
  SceneNeighbours().DrawSoundMarkers();
  DrawList(m_Trees);
  DrawList(m_Transparent);
  // Has to wait until the last pass is done: the transparent items point into these runs and
  // batches.
  WorldQuadQueue::FreeAll();
  FreeRenderBatches();
}

bool World::IsPointInView(const Vec3& p, float* distance, bool hudTest, bool lineTest) {
  // The :: selects the free function of the same name; otherwise the member would call itself.
  return ::IsPointInView(p, distance, hudTest, lineTest);
}

// ---- effect meshes and hanging quads ----

EffectMeshList& EffectMeshes() {
  // Created on first use, so it is ready whichever part of the program asks first.
  static EffectMeshList list;
  return list;
}

void EffectMeshList::Push(MeshObject* mesh) {
  if (mesh) meshes_.insert(meshes_.begin(), mesh);
}

// The list does not own its meshes unless told so: the mesh is deleted only if destroy is set and
// it was actually in the list.
void EffectMeshList::Remove(MeshObject* mesh, bool destroy) {
  auto it = std::find(meshes_.begin(), meshes_.end(), mesh);
  if (it == meshes_.end()) return;
  meshes_.erase(it);
  if (destroy) delete mesh;
}

// Puts the meshes in front of what the list already holds, in their own order and with distance 0,
// which Sort works out later.
void EffectMeshList::CopyTo(std::vector<VisibleNode>& list) const {
  std::vector<VisibleNode> copies;
  copies.reserve(meshes_.size());
  for (MeshObject* m : meshes_) copies.push_back({m, 0});
  list.insert(list.begin(), copies.begin(), copies.end());
}

void QueueHangingQuad(const Vec3& a, const Vec3& b, float drop, std::uint32_t colour) {
  const Vec3 down(0, drop, 0);
  // Strip order: top and bottom at a, then top and bottom at b, which gives two triangles sharing
  // the diagonal. With a.y at 10 and a drop of 3 the lower edge is at 7.
  const Vec3 corners[4] = {a, a - down, b, b - down};
  LineVertex3D v[4];
  for (int i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, corners[i].z, colour};
  QueueLineBatch3D(v, 4, d3d::D3DPT_TRIANGLESTRIP, false, false);
}

// Reports where a mesh belongs. Each output may be null if it is not wanted, and an owner that is
// null or not a mesh gives false with the outputs untouched.
bool FloorPlaceOf(const CollisionObject* owner, int* building, int* storey, int* room) {
  const auto* m = dynamic_cast<const MeshObject*>(owner);
  if (!m) return false;
  if (building) *building = m->m_Group;
  if (storey) *storey = m->complexLevel;
  if (room) *room = m->complex;
  return true;
}
