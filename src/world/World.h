// One loaded tactical level: every static object of its level package with
// its meshes, the buildings and floors of the floor cut-away, the portals
// between buildings, the group tree of the coarse culling, the two-state
// objects (doors), the switch objects of lamps, the ladders, the glass, the
// level's lights and lightmaps, and (through CollisionWorld) the collision
// and navigation data. Exactly one World is current.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "collision/CollisionWorld.h"
#include "core/Frustum.h"
#include "world/LightGroups.h"
#include "world/LightSource.h"
#include "world/Lightmaps.h"
#include "world/TwoStateEntry.h"
#include "world/ViewArea.h"

class MeshObject;
class ModelActor;
class SceneModel;
class PackArchive;
class TextReader;
class TextWriter;
class FragileObject;
class LayerSource;
class WorldGlass;
struct PortalPlane;

// A node of the culling tree: a level object's leaf, or a group with its box.
struct GroupNode {
  MeshObject* object = nullptr;  // the leaf's level object, or the group's box
  std::unique_ptr<MeshObject> box;
  bool isGroup = false;
  int count = 0;  // objects below, all levels
  int stamp = -1;
  bool visible = false;
  std::vector<std::unique_ptr<GroupNode>> children;
  GroupNode();
  ~GroupNode();
  void ComputeBounds();
};

// A complex of buildings with floors: which buildings stand on each level.
struct CompLevels {
  int levelCount = 0;
  std::vector<std::vector<int>> buildings;  // per level
  int visibleLevel = 0;
  int stamp = -1;
};

// A node of the frame's visible list.
struct VisibleNode {
  MeshObject* object = nullptr;
  float distance = 0;
};

// The meshes of running effects, drawn with the level's objects.
class EffectMeshList {
 public:
  // At the front.
  void Push(MeshObject* mesh);
  // Unlinks the first node holding the mesh, deleting the mesh when asked.
  void Remove(MeshObject* mesh, bool destroy);
  // A copy of every node in front of `list`, in this list's order.
  void CopyTo(std::vector<VisibleNode>& list) const;
  const std::vector<MeshObject*>& Meshes() const { return meshes_; }
  void Clear() { meshes_.clear(); }

 private:
  std::vector<MeshObject*> meshes_;  // front first
};
EffectMeshList& EffectMeshes();

// A vertical quad hanging from the segment a-b down by `drop`, untextured in
// one colour, queued with the frame's batches.
void QueueHangingQuad(const Vec3& a, const Vec3& b, float drop, std::uint32_t colour);

class World : public CollisionWorld {
 public:
  World();
  ~World() override;

  // Builds the level of a package ("Media.pack\DEMO"); never fails as a
  // whole: a missing member leaves its part of the level empty.
  static World* Load(std::string_view packagePath, int sector);
  // Reads "index.s3p" into this world: the objects (their meshes from
  // m_Package; one without a mesh is dropped), groups and portals.
  void ReadIndex(const std::uint8_t* data, std::size_t size);
  // Back to the state of a first visit.
  void Unload();
  void Free();
  void LoadSMInfo(int sunIndex);

  // ---- the level ----
  std::string m_LevelName;
  int m_Sector = -1;
  std::unique_ptr<PackArchive> m_Package;
  std::vector<std::unique_ptr<GroupNode>> m_Roots;
  std::vector<TwoStateEntry> m_TwoStates;
  std::vector<MeshObject*> m_TwoStateObjects;  // the first state of each entry
  std::vector<std::vector<LightSource*>> m_SwitchLights;
  std::unordered_map<const MeshObject*, int> m_LightSwitchOf;  // switch objects: index into m_SwitchLights
  // Objects a man can use to raise a quest event, with the event's name.
  std::unordered_map<const MeshObject*, std::string> m_QuestEventOf;
  std::vector<CompLevels> m_Complexes;
  std::vector<FragileObject*> m_Fragile;  // owned; reverse index order
  // The fragile objects as the glass that bodies and shots meet.
  WorldGlass* Glass() const { return m_Glass.get(); }
  LevelLightList m_Lights;
  std::vector<PortalPlane*> m_OpenedPortals;
  LightGroupRecord m_LightGroups[kLightGroupCount];
  LevelLighting m_Lighting;
  std::unique_ptr<LayerSource> m_Layers;
  // Objects of each level record, in index order (both states).
  std::vector<MeshObject*> m_Objects;
  int m_RecordCount = 0;                       // object records kept
  std::vector<std::uint8_t> m_RecordedStates;  // switch states when planning began
  // The main mercenary's sight or fire area painted over the level.
  ViewArea m_ViewArea;

  // ---- switching (two-state objects: doors, gates, breakables) ----
  bool SwitchObjectState(int index, bool moveActors, bool respectBlocked) override;
  // The save game's two-state bytes: each entry's state, then the key
  // "BlockedDoorsInfo" and each entry's blocked byte.
  void SaveTwoStates(TextWriter& w) const;
  // Switches every entry saved in its second state (no actor is moved, no
  // block refuses), then reads the blocked bytes when their key follows.
  void LoadTwoStates(TextReader& r);
  int SwitchCount() const override { return int(m_TwoStates.size()); }
  std::uint8_t SwitchState(int index) const override { return m_TwoStates[std::size_t(index)].state; }
  // Order planning: the state of every switch object and the damage of the
  // glass are recorded when it begins, and every switch object returns to
  // its recorded state (glass broken meanwhile is whole again) when it ends.
  void RecordSwitchStates();
  void RestoreSwitchStates();
  // A blocked door is locked: shut, it cannot be opened.
  std::uint8_t SwitchLocked(int index) const override;
  // The box of the door's mesh now shown.
  bool SwitchObjectBox(int index, Vec3& min, Vec3& max) const override;
  // The two-state entry of a mesh (either state), or -1.
  int TwoStateIndexOf(const MeshObject* mesh) const;
  CollideTri* FindTriangleByUID(int uid);
  LightSource* FindNearestLight(const Vec3& p) const;

  // ---- the scene: visible set and drawing ----
  void Render();
  void BuildVisibleSet();
  // Names the actor whose floor the cut-away follows: another actor takes
  // over after it has been named for 1.5 s; without calls the main selected
  // actor takes over 5 s after the last one.
  void SetViewerActor(ModelActor* actor);
  ModelActor* Viewer() const { return m_Viewer; }
  // An actor that goes away is no viewer or candidate any more.
  void ForgetActor(const ModelActor* actor);
  // Sets the silhouette mark of an actor's model (and its second model):
  // highlighted, or hidden from the camera inside a building's floors.
  void UpdateActorCutAway(ModelActor* actor, SceneModel* model);
  // A clear line from the camera to one of the actor's points.
  bool IsActorSeenFromCamera(ModelActor* actor, bool morePoints);
  // The dots of the sector's zones, queued as world quads as the last step
  // left them.
  void DrawSectorZones();
  // The dots crawl along the zones' edges with real time (the simulation).
  void StepSectorZones(float real);
  // The simulation's part of the scene: the viewer's hold runs down, the
  // zones' dots crawl and the moving models are posed. Render draws what
  // this left.
  void StepScene(float real);
  // The bodies' bone matrices from their poses and places, and what hangs
  // on them, as the frame's moves left them.
  void PoseDynamicModels();
  bool IsPointInView(const Vec3& p, float* distance, bool hudTest, bool lineTest);
  void AddDynamicObject(SceneModel* model);
  void RemoveDynamicObject(SceneModel* model);
  void OrderAfter(SceneModel* model, SceneModel* parent);
  void PlaceObjectInGrid(SceneModel* model, struct GridRecord& rect);
  static void CreateStateBlocks();
  static void ReleaseStateBlocks();
  // The models of the scene outlive a level that is left or freed (actors
  // travel, the cache keeps models): they forget it and its grid cells.
  void ForgetDynamicObjects();
  // The frame's draw lists, for tests: kind 0 meshes with their distances.
  struct DrawItem {
    int kind = 0;  // 0 mesh, 1 spanned quads, 2 flat quads, 3 batch
    MeshObject* mesh = nullptr;
    const void* item = nullptr;
    float distance = 0;
  };
  const std::vector<DrawItem>& LastOpaque() const { return m_LastOpaque; }
  const std::vector<DrawItem>& LastTransparent() const { return m_LastTransparent; }
  const std::vector<DrawItem>& LastTrees() const { return m_LastTrees; }
  std::vector<DrawItem> m_LastOpaque, m_LastTransparent, m_LastTrees;

 private:
  friend class WorldLoader;
  struct ObjectState {
    int stamp = -1;
    float distance = 0;
  };
  ObjectState& StateOf(const MeshObject* m) { return m_States[m]; }
  void WalkBuilding(const Frustum& volume, int building, int depth);
  void AddBuildingObjects(int building);
  void WalkViewerComplex();
  void UpdateCutAway();
  bool IsCutAway(MeshObject* m);
  void UpdateViewerTimer(float real);
  void Sort();
  void DrawList(std::vector<DrawItem>& list);
  bool PortalOpen(const PortalPlane& p) const;

  std::unordered_map<const MeshObject*, ObjectState> m_States;
  std::unique_ptr<WorldGlass> m_Glass;
  std::vector<SceneModel*> m_Dynamic;          // front = newest
  std::vector<SceneModel*> m_BuildingDynamic;  // drawn with their owner's building
  std::vector<VisibleNode> m_Visible;
  int m_FrameStamp = 0;
  Frustum m_Frustum;
  int m_CameraBuilding = 0;
  std::vector<DrawItem> m_Opaque, m_Trees, m_Transparent;
  // The viewer of the cut-away, the actor named to take over and the timers.
  ModelActor* m_Viewer = nullptr;
  ModelActor* m_ViewerCandidate = nullptr;
  float m_ViewerTimer = 0, m_CandidateTimer = 0;
  int m_ViewerComplex = -1;  // set this frame, or -1
};

World* CurrentWorld();
void SetCurrentWorld(World* world);

// The floor a level object is part of, as an actor standing on it reads it:
// its building, its storey (the level within its complex) and its room (the
// complex, -1 none). False for anything that is no level object.
bool FloorPlaceOf(const CollisionObject* owner, int* building, int* storey, int* room);
