/*
 * Builds actor models out of pack archives and hands them out from a cache keyed by path.
 * GetActorModel constructs a model, whose constructor reads in a fixed order: skeleton and speeds,
 * the animation list, the animation info, then the meshes. Animations are parsed against the bone
 * count, so the skeleton comes first. The animation info may name another model to copy; that
 * calls GetActorModel again from inside the constructor, and the source's skeleton and animation
 * table then replace this model's own. A stack of the paths being built ends such chains, since a
 * model enters the cache only after its constructor returns.
 */
#include "models/ActorModel.h"

#include <algorithm>
#include <cctype>

#include "core/Log.h"
#include "core/TextReader.h"
#include "models/Animation.h"
#include "packages/PackArchive.h"
#include "platform/text/Encoding.h"
#include "render/RenderContext.h"

// The position is the index into speeds_: a value read for "s_run" lands in entry 4. Names match
// exactly, case included.
const char* const ActorSpeedNames[kActorSpeedCount] = {
    "s_walk",      "s_walk_wounded", "s_walk_ladder",  "s_walk_back", "s_run",          "s_frun",
    "s_panicrun",  "c_walk",         "c_walk_wounded", "c_walk_back", "c_run",          "l_walk",
    "l_walk_back", "s_strafe_r",     "c_strafe_r",     "l_roll_l",    "s_climb_ladder", "s_climb_ladder_final_distance",
    "s_creep",     "s_run_creep",    "c_creep",        "c_run_creep",
};

// ---- AnimationTable ----

AnimationTable::~AnimationTable() {
  for (auto& [name, anim] : map_) anim->Release();
}

// Takes over the caller's reference. On a duplicate name the older animation is released and the
// new one takes its place, so pointers to the old one must not be used afterwards.
void AnimationTable::Insert(const std::string& upperName, Animation* anim) {
  auto [it, inserted] = map_.emplace(upperName, anim);
  if (!inserted) {
    it->second->Release();
    it->second = anim;
  }
}

// Upper-cases the query, which works only because keys are stored in upper case; Insert and Remove
// leave that to the caller. The result is borrowed, with no reference added.
Animation* AnimationTable::Find(std::string_view name) const {
  auto it = map_.find(plat::text::AsciiUpper(name));
  return it == map_.end() ? nullptr : it->second;
}

// Searches by value through the whole table. The returned string is the key itself, so it lasts
// only as long as its entry.
const std::string* AnimationTable::NameOf(const Animation* anim) const {
  for (const auto& [name, a] : map_)
    if (a == anim) return &name;
  return nullptr;
}

bool AnimationTable::Remove(const std::string& upperName) {
  auto it = map_.find(upperName);
  if (it == map_.end()) return false;
  it->second->Release();
  map_.erase(it);
  return true;
}

// ---- loading ----

namespace {

// Models being built, so that COPY chains stay short and never loop.
std::vector<std::string>& LoadingStack() {
  static std::vector<std::string> stack;
  return stack;
}

bool IsLoading(std::string_view path) {
  for (const std::string& p : LoadingStack())
    if (plat::text::EqualNoCase(p, path)) return true;
  return false;
}

std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

// When the archive does not open, archive_ stays null but the skeleton and the table are still
// valid empty objects.
ActorModel::ActorModel(std::string path) : path_(std::move(path)) {
  speeds_.fill(1.0f);
  skeleton_ = std::make_shared<ActorSkeleton>();
  animations_ = std::make_shared<AnimationTable>();
  auto archive = std::make_shared<PackArchive>();
  if (!archive->Open(path_)) return;
  archive_ = std::move(archive);
  // The path stays on the stack through all four loads, because a COPY met in LoadAnimInfo builds
  // other models within this call.
  LoadingStack().push_back(path_);
  LoadHierarchy();
  LoadAnimationList();
  LoadAnimInfo();
  // Comes after LoadAnimInfo, since a COPY there may have swapped the skeleton.
  LoadMeshParts(gRender.device);
  LoadingStack().pop_back();
}

ActorModel::~ActorModel() { ReleaseParts(); }

// Clears the buffer first, so a failed read never leaves the previous member's bytes in it.
bool ActorModel::ReadMember(std::string_view name, std::vector<std::uint8_t>& out) const {
  out.clear();
  return archive_ && archive_->ReadEntry(name, out);
}

void ActorModel::LoadHierarchy() {
  std::vector<std::uint8_t> data;
  auto skeleton = std::make_shared<ActorSkeleton>();
  if (ReadMember("actor.act.hi", data)) {
    TextReader in(data.data(), data.size(), false);
    skeleton->Load(in, path_ + ": actor.act.hi");
  }
  skeleton_ = std::move(skeleton);
  boneCount_ = skeleton_->Count();
  attach_ = ActorAttach{};
  if (ReadMember("Attach", data)) {
    TextReader in(data.data(), data.size(), false);
    ReadAttach(in);
  }
  // Without a "Speed" member every speed is 1; with one, ReadSpeeds starts from 0 and any name it
  // does not list stays 0.
  speeds_.fill(1.0f);
  if (ReadMember("Speed", data)) {
    TextReader in(data.data(), data.size(), false);
    ReadSpeeds(in);
  }
}

// The fields are read in a fixed order. RotateZ and Scale may be left out and then count as 0 and
// 1; Invert is on only for the exact word "true".
void ActorModel::ReadAttach(TextReader& in) {
  in.SkipKeyword("RotateX");
  attach_.rotateX = in.ReadFloat();
  in.SkipKeyword("RotateY");
  attach_.rotateY = in.ReadFloat();
  attach_.rotateZ = in.IsKeyword("RotateZ", true) ? in.ReadFloat() : 0.0f;
  attach_.scale = in.IsKeyword("Scale", true) ? in.ReadFloat() : 1.0f;
  in.SkipKeyword("Invert");
  attach_.invert = in.ReadToken() == "true";
}

// An unknown name is skipped, and its number is then taken as another unknown name and skipped
// too, so reading continues with the next pair.
void ActorModel::ReadSpeeds(TextReader& in) {
  speeds_.fill(0.0f);
  for (;;) {
    std::string name = in.ReadToken();
    if (name.empty()) break;
    for (int i = 0; i < kActorSpeedCount; ++i)
      if (name == ActorSpeedNames[i]) {
        speeds_[std::size_t(i)] = in.ReadFloat();
        break;
      }
  }
}

void ActorModel::LoadAnimationList() {
  std::vector<std::uint8_t> data;
  if (!ReadMember("Info", data)) return;
  TextReader in(data.data(), data.size(), false);
  ReadInfo(in);
}

void ActorModel::ReadInfo(TextReader& in) {
  for (;;) {
    std::string tok = in.PeekToken();
    in.Rewind();
    if (tok.empty() || tok == "END") break;
    std::string written = Cut(in.ReadQuoted(), kMaxAnimationName);
    std::string name = plat::text::AsciiUpper(written);
    // With no "file" the member name comes from the animation's name as written: "Walk" gives
    // "Walk.act.def", and its header is looked up as "Walk.act.deflz".
    std::string file = written + ".act.def";
    if (in.IsKeyword("file", true)) file = Cut(in.ReadQuoted(), kMaxMemberName);
    int first = -1, last = -1;
    if (in.IsKeyword("time", true)) {
      first = in.ReadInt();
      in.SkipKeyword("to");
      last = in.ReadInt();
    }
    // All optional fields are consumed before anything can be refused, so a skipped entry leaves
    // the reader at the start of the next one.
    int cls = in.IsKeyword("class", true) ? in.ReadInt() : 0;
    if (written.empty() && in.AtEnd()) break;

    bool snap = name == "DEFAULT SNAP";
    std::vector<std::uint8_t> header;
    std::string companion = file + "lz";
    if (!ReadMember(companion, header)) {
      LogMessage(5, "%s: animation \"%s\" has no header member \"%s\"; refused", path_.c_str(), name.c_str(),
                 companion.c_str());
      continue;
    }
    auto* anim = new Animation;
    std::string what = path_ + ": " + companion;
    if (!anim->Parse(header.data(), header.size(), first, last, false, snap, boneCount_, what.c_str())) {
      anim->Release();
      continue;
    }
    anim->SetModel(this);
    anim->SetClassNumber(cls);
    // Only the header has been parsed here; the archive, member name and time range are handed
    // over with the animation.
    anim->SetSource(archive_, file, first, last, snap);
    // The table now owns the reference from new; default_ and snap_ are plain pointers into it.
    animations_->Insert(name, anim);
    if (name == "DEFAULT") default_ = anim;
    if (snap) {
      snap_ = anim;
      referenceReady_ = false;
    }
  }
  // A later entry of the same name replaced these.
  if (default_ && animations_->Find("DEFAULT") != default_) default_ = animations_->Find("DEFAULT");
  if (snap_ && animations_->Find("DEFAULT SNAP") != snap_) snap_ = animations_->Find("DEFAULT SNAP");
}

// The archive's own member wins; the common file for monsters is read only when that member is
// missing. Either one may trigger CopyFrom.
void ActorModel::LoadAnimInfo() {
  std::vector<std::uint8_t> data;
  auto onCopy = [this](const std::string& path) { CopyFrom(path); };
  if (ReadMember("AnimInfo", data)) {
    TextReader in(data.data(), data.size(), false);
    animInfo_.Load(in, onCopy, path_ + ": AnimInfo");
    return;
  }
  TextReader in;
  if (in.Open("Actors\\Monsters\\AnimInfo.", false)) animInfo_.Load(in, onCopy, "Actors\\Monsters\\AnimInfo.");
}

// Replaces the skeleton, attachment, speeds and animations read from this model's archive, while
// archive_ stays its own. A refused or failed copy returns before touching anything.
void ActorModel::CopyFrom(const std::string& path) {
  if (IsLoading(path) || int(LoadingStack().size()) >= kMaxCopyDepth) {
    LogMessage(5, "%s: COPY of \"%s\" would loop or nest too deep; refused", path_.c_str(), path.c_str());
    return;
  }
  ActorModel* src = GetActorModel(path);
  if (!src) {
    LogMessage(4, "%s: COPY of \"%s\": that model cannot be loaded", path_.c_str(), path.c_str());
    return;
  }
  skeleton_ = src->skeleton_;
  boneCount_ = src->boneCount_;
  attach_ = src->attach_;
  speeds_ = src->speeds_;
  // Sharing the table keeps the animations behind default_ and snap_ alive. Their model pointer
  // still names the model that parsed them.
  animations_ = src->animations_;
  default_ = src->default_;
  snap_ = src->snap_;
  // A reference pose built from the former skeleton and snap animation would no longer fit.
  referenceReady_ = false;
  sharedTable_ = true;
  animInfo_.ShareFrom(src->animInfo_);
  if (path.find("_W") != std::string::npos) women_ = true;
}

void ActorModel::LoadPartDescs() {
  parts_.clear();
  std::vector<std::uint8_t> data;
  if (!ReadMember("actor.act.descr", data)) {
    ActorPartDesc p;
    p.mesh = "actor.act";
    parts_.push_back(std::move(p));
    return;
  }
  TextReader in(data.data(), data.size(), false);
  ReadPartDescs(in);
}

// Link and look-at names become indices into the current skeleton, so this must run after any
// COPY. A root entry uses up one of the n parts and has no other fields.
void ActorModel::ReadPartDescs(TextReader& in) {
  in.SkipKeyword("MeshNum");
  int n = in.ReadInt();
  if (n > kMaxParts) {
    LogMessage(4, "%s: %d mesh parts cut to %d", path_.c_str(), n, kMaxParts);
    n = kMaxParts;
  }
  for (int i = 0; i < n && !in.AtEnd(); ++i) {
    ActorPartDesc p;
    if (in.IsKeyword("root", true)) {
      p.root = true;
      parts_.push_back(std::move(p));
      continue;
    }
    in.SkipKeyword("Mesh");
    p.mesh = Cut(in.ReadQuoted(), kMaxMemberName);
    if (in.IsKeyword("link", true)) {
      p.skinned = false;
      p.link = skeleton_->FindBone(Cut(in.ReadQuoted(), ActorSkeleton::kMaxNameLength));
    }
    if (in.IsKeyword("lookat", true)) {
      p.lookAt = skeleton_->FindBone(Cut(in.ReadQuoted(), ActorSkeleton::kMaxNameLength));
      in.SkipKeyword("axis");
      in.ReadVector(&p.axis);
      in.SkipKeyword("src");
      in.ReadVector(&p.src);
      in.SkipKeyword("dst");
      in.ReadVector(&p.dst);
    }
    // Tested in this order; the kind follows its own precedence.
    static constexpr struct {
      const char* key;
      int kind;
      int rank;
    } kKeys[] = {{"BackPack", kEquipBackPack, 5},
                 {"BodyArmour", kEquipBodyArmour, 2},
                 {"HeadArmour", kEquipHeadArmour, 4},
                 {"Vest", kEquipVest, 1},
                 {"Belt", kEquipBelt, 0},
                 {"PNV", kEquipPNV, 6}};
    // Several keywords may precede one value, and the highest rank decides the kind. "BackPack
    // Vest 2" takes BackPack at rank 5, then consumes Vest, whose rank 1 does not win, and reads
    // the value 2. Each keyword is tested once, so they must appear in table order.
    int bestRank = -1;
    for (const auto& k : kKeys)
      if (in.IsKeyword(k.key, true) && k.rank > bestRank) {
        bestRank = k.rank;
        p.equipmentKind = k.kind;
      }
    if (bestRank >= 0) {
      p.equipmentValue = in.ReadInt();
      bool cutLogged = false;
      while (in.IsKeyword("tex", true)) {
        // Both names are read even when the swap is dropped, to keep the reader in step for the
        // next part.
        std::string from = Cut(in.ReadQuoted(), kMaxTextureName);
        in.SkipKeyword("to");
        std::string to = Cut(in.ReadQuoted(), kMaxTextureName);
        if (int(p.swaps.size()) < kMaxSwaps) {
          p.swaps.emplace_back(std::move(from), std::move(to));
        } else if (!cutLogged) {
          cutLogged = true;
          LogMessage(4, "%s: part \"%s\" has more than %d texture swaps; the rest are dropped", path_.c_str(),
                     p.mesh.c_str(), kMaxSwaps);
        }
      }
    }
    parts_.push_back(std::move(p));
  }
}

Animation* ActorModel::FindAnimation(std::string_view name) const { return animations_->Find(name); }

const char* ActorModel::FindAnimationName(const Animation* anim) const {
  const std::string* n = animations_->NameOf(anim);
  return n ? n->c_str() : nullptr;
}

// Builds the pose on first use from frame 0 of the snap animation, one matrix per bone, and keeps
// it until referenceReady_ is cleared or the bone count changes. Without a usable snap every bone
// stays at identity.
const Matrix4* ActorModel::ReferenceKeys() const {
  if (referenceReady_ && int(reference_.size()) == boneCount_) return reference_.data();
  reference_.assign(std::size_t(boneCount_), Matrix4::Identity());
  if (snap_) snap_->EnsureLoaded();
  if (snap_ && snap_->HasFrames()) {
    for (int b = 0; b < boneCount_; ++b) reference_[std::size_t(b)] = snap_->Key(0, b);
  } else if (boneCount_ > 0) {
    LogMessage(4, "%s: no DEFAULT SNAP pose; bones hang at the model's origin", path_.c_str());
  }
  // Set even when no pose was found, so the warning is not logged again on each call.
  referenceReady_ = true;
  return reference_.data();
}

// ---- cache ----

namespace {

// Returns a reference to the pointer itself, so that the init and free functions can replace it.
std::unordered_map<std::string, std::unique_ptr<ActorModel>>*& Cache() {
  static std::unordered_map<std::string, std::unique_ptr<ActorModel>>* cache = nullptr;
  return cache;
}

}  // namespace

void InitActorModelCache() {
  if (!Cache()) Cache() = new std::unordered_map<std::string, std::unique_ptr<ActorModel>>;
}

// Destroys the cached models, so pointers from GetActorModel end here. A later request starts a
// new cache.
void FreeActorModelCache() {
  delete Cache();
  Cache() = nullptr;
}

// The cache owns the model and the caller borrows it. A path that fails to open is not remembered,
// so the next request tries again.
ActorModel* GetActorModel(std::string_view path) {
  InitActorModelCache();
  auto& cache = *Cache();
  auto it = cache.find(std::string(path));
  if (it != cache.end()) return it->second.get();
  // A model still under construction is not in the cache yet, so this check is what stops a
  // request for it from building it a second time.
  if (IsLoading(path) || int(LoadingStack().size()) >= ActorModel::kMaxCopyDepth) {
    LogMessage(5, "Actor model \"%.*s\" is asked for while it loads; refused", int(path.size()), path.data());
    return nullptr;
  }
  auto model = std::make_unique<ActorModel>(std::string(path));
  if (!model->IsOpen()) return nullptr;
  ActorModel* m = model.get();
  cache.emplace(std::string(path), std::move(model));
  return m;
}
