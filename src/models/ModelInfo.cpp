/*
 * Lists a loaded actor model as text lines and, when the check is on, collects data faults in a
 * second list. Skeleton, parts, materials and animations are walked in order, and tests that need
 * the same loop run inside it. State table names are tested next, and the members stored with the
 * model come last. Two early returns shape the result: one after the listing when no check is
 * wanted, one before the member tests when the model shares another's animations.
 */
#include "models/ModelInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>

#include "core/TextReader.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "models/Animation.h"
#include "models/ModelNames.h"
#include "platform/d3d/Mesh.h"

namespace {

// The attribute lets the compiler match arguments to the format string. It stands on a separate
// declaration because GCC rejects it in this position on a definition.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  // Text beyond 511 characters is cut, not overrun. The limit holds for one call, so lines joined
  // from several calls can be longer.
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// Names an AnimInfo entry asks for.
void NamesOf(const AnimChoiceList& list, std::set<std::string>& out) {
  for (const AnimChoice& c : list.entries) {
    // An entry can carry a nested list and a name of its own, so both are collected; the set drops
    // repeats.
    if (c.nested) NamesOf(*c.nested, out);
    if (!c.name.empty()) out.insert(c.name);
  }
}

}  // namespace

ModelReport DescribeActorModel(ActorModel& model, bool check) {
  ModelReport r;
  auto line = [&](const std::string& s) { r.lines.push_back(s); };
  auto problem = [&](const std::string& s) { r.problems.push_back(s); };
  const ActorSkeleton& sk = model.Skeleton();

  line("model " + TidyModelName(model.Path()) + (model.SharesAnimations() ? " (copies another model)" : ""));
  line(Format("bones %d", sk.Count()));
  for (int i = 0; i < sk.Count(); ++i)
    line(Format("  %2d %-22s parent %2d%s", i, sk.At(i).name.c_str(), sk.Parent(i), sk.IsDummy(i) ? " dummy" : ""));
  struct Point {
    const char* name;
    const char* fallback;
  };
  const Point points[] = {{"CENTER", "Bip01 Spine1"}, {"HEAD", "Bip01 Head"}, {"RHAND", "Bip01 R Hand"},
                          {"LHAND", "Bip01 L Hand"},  {"FLASH", nullptr},     {"BACKPOINT_H", nullptr},
                          {"Bip01 HeadNub", nullptr}};
  std::string named = "points";
  for (const Point& p : points) {
    int b = sk.FindBone(p.name);
    // The fallback's index is printed under the point's own name: without a HEAD bone, HEAD= shows
    // the index of Bip01 Head. A negative number means neither was found.
    if (b < 0 && p.fallback) b = sk.FindBone(p.fallback);
    named += Format(" %s=%d", p.name, b);
  }
  line(named);
  const ActorAttach& a = model.Attach();
  line(Format("attach rotate %g %g %g scale %g invert %s", a.rotateX, a.rotateY, a.rotateZ, a.scale,
              a.invert ? "true" : "false"));
  std::string speeds = "speeds";
  for (int i = 0; i < kActorSpeedCount; ++i) speeds += Format(" %s=%g", ActorSpeedNames[i], model.Speed(i));
  line(speeds);

  // Parts and levels.
  line(Format("parts %d, materials %d", model.PartCount(), model.MaterialCount()));
  int triangles[3] = {};
  for (int i = 0; i < model.PartCount(); ++i) {
    const ActorPartDesc& d = model.PartDescs()[std::size_t(i)];
    const ActMesh* p = model.Part(i);
    // A null part is listed as root and skipped, so it adds no triangles and raises no problem.
    if (!p) {
      line(Format("  %d root", i));
      continue;
    }
    std::string s = Format("  %d %-14s %s", i, d.mesh.c_str(), p->skinned ? "skinned" : "rigid");
    if (p->link >= 0) s += " on " + sk.At(p->link).name;
    if (p->equipmentKind) s += Format(" equipment %d=%d", p->equipmentKind, p->equipmentValue);
    for (int l = 0; l < 3; ++l) {
      const plat::d3d::Mesh* m = p->levels[l].mesh;
      s += m ? Format(" | LOD%d %u tris %u verts", l, m->GetNumFaces(), m->GetNumVertices()) : Format(" | LOD%d -", l);
      // Totals run across parts for each level; a part without a level adds nothing to that
      // level's sum.
      if (m) triangles[l] += int(m->GetNumFaces());
      if (!m && check) problem(Format("part %s has no level %d", d.mesh.c_str(), l));
    }
    line(s);
    if (check && p->subsetMaterial.empty()) problem("part " + d.mesh + " has no material list (it is invisible)");
    // Skin weights: known bones, at most four a vertex, summing to one.
    for (int l = 0; l < 3 && check; ++l) {
      const plat::d3d::SkinMesh* skin = p->levels[l].skin;
      if (!skin) continue;
      const plat::d3d::SkinInfo& info = skin->Skin();
      // Weights are stored by bone, so they are gathered here by vertex. A vertex weighted 0.7 by
      // one bone and 0.3 by another ends with count 2 and sum 1.
      std::vector<float> sum(info.VertexCount(), 0);
      std::vector<int> count(info.VertexCount(), 0);
      for (std::uint32_t b = 0; b < info.NumBones(); ++b) {
        // An unknown bone is reported, yet its weights still enter the sums below, so it does not
        // also make its vertices look underweighted.
        if (info.MatrixOfBone(b) < 0)
          problem(Format("part %s weights unknown bone %s", d.mesh.c_str(), info.GetBone(b).name.c_str()));
        const auto& bone = info.GetBone(b);
        for (std::size_t k = 0; k < bone.vertices.size(); ++k) {
          sum[bone.vertices[k]] += bone.weights[k];
          ++count[bone.vertices[k]];
        }
      }
      int bad = 0;
      // The tolerance absorbs rounding: a sum of 0.9995 passes, 0.99 does not. A vertex that no
      // bone weights has sum 0 and counts as bad, and one failing both tests counts once.
      for (std::size_t v = 0; v < sum.size(); ++v) bad += count[v] > 4 || std::fabs(sum[v] - 1) > 1e-3f;
      if (bad)
        problem(Format("part %s level %d: %d vertices with more than 4 weights or weights not summing to 1",
                       d.mesh.c_str(), l, bad));
    }
  }
  line(Format("triangles by level %d / %d / %d", triangles[0], triangles[1], triangles[2]));
  for (int m = 0; m < model.MaterialCount(); ++m)
    line(Format("  material %d %s%s", m, model.TextureName(m).empty() ? "(no texture)" : model.TextureName(m).c_str(),
                m == model.BodyMaterial() ? " (body; variants follow)" : ""));

  // Animations.
  const AnimationTable& table = model.Animations();
  line(Format("animations %d", table.Count()));
  std::vector<std::pair<std::string, Animation*>> anims;
  table.ForEach([&](const std::string& n, Animation* an) { anims.emplace_back(n, an); });
  // Sorting by name keeps the report independent of the table's own order.
  std::sort(anims.begin(), anims.end());
  for (auto& [name, an] : anims) {
    if (check) {
      // Loading is forced only under the check, before HasFrames is asked, so that an animation
      // not loaded yet is not mistaken for an empty one.
      an->EnsureLoaded();
      if (!an->HasFrames()) problem("animation " + name + " has no data");
    }
    line(Format("  %-16s %3d frames %.3f s%s", name.c_str(), an->FrameCount(), an->GetDuration(),
                an->ClassNumber() ? Format(" class %d", an->ClassNumber()).c_str() : ""));
  }
  line(Format("state table entries %d", model.AnimInfo().EntryCount()));

  if (!check) return r;
  if (!model.DefaultAnimation()) problem("no DEFAULT animation");
  if (!model.SnapAnimation()) problem("no DEFAULT SNAP animation (bones hang at the origin)");
  // The state table's names exist.
  for (int s = 0; s < kAnimStateCount; ++s) {
    const AnimStateEntry* e = model.AnimInfo().Entry(s);
    if (!e) continue;
    // The set is fresh for each state: a missing name used twice in one state is reported once,
    // but again for another state.
    std::set<std::string> names;
    for (const AnimExpr& x : e->items) {
      NamesOf(x.list, names);
      if (!x.name.empty()) names.insert(x.name);
    }
    for (const std::string& n : names)
      if (!model.FindAnimation(n)) problem(Format("state %s names unknown animation %s", AnimStateNames[s], n.c_str()));
  }
  if (model.SharesAnimations()) return r;
  std::vector<std::uint8_t> bytes;
  // The attach values are judged only when the member exists, so a missing one gives a single
  // problem.
  if (!model.ReadMember("Attach", bytes))
    problem("no Attach member (attached objects turn by pi about x and y and flip)");
  else if (a.rotateX != 0 || a.rotateY != 0 || a.invert)
    problem("Attach turns or inverts attached objects");
  if (!model.ReadMember("Speed", bytes)) {
    problem("no Speed member (every speed 1)");
  } else {
    for (int i = 0; i < kActorSpeedCount; ++i)
      if (model.Speed(i) <= 0) problem(Format("speed %s is %g", ActorSpeedNames[i], model.Speed(i)));
  }
  if (!model.ReadMember("AnimInfo", bytes)) problem("no AnimInfo member (the fallback table is used)");
  // Every Info entry keeps its header member.
  if (model.ReadMember("Info", bytes)) {
    TextReader in(bytes.data(), bytes.size(), false);
    for (;;) {
      // The token is peeked and given back, so that ReadQuoted can take it as the entry's name. An
      // empty token or END closes the list.
      std::string tok = in.PeekToken();
      in.Rewind();
      if (tok.empty() || tok == "END") break;
      std::string name = in.ReadQuoted();
      std::string file = name + ".act.def";
      if (in.IsKeyword("file", true)) file = in.ReadQuoted();
      // These values are read and dropped just to bring the reader to the optional class keyword.
      if (in.IsKeyword("time", true)) in.ReadInt(), in.SkipToken(), in.ReadInt();
      if (in.IsKeyword("class", true)) in.ReadInt();
      std::vector<std::uint8_t> header;
      // An entry walk without a file keyword needs the member walk.act.deflz; with file run.def it
      // needs run.deflz.
      if (!model.ReadMember(file + "lz", header)) problem("animation " + name + " has no member " + file + "lz");
    }
  }
  return r;
}
