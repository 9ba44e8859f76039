// The shapes of the static demo models: boxes, tubes, balls and slabs put
// together per item, with their named points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>

#include "core/Maths.h"
#include "demo/StaticModels.h"
#include "platform/text/Encoding.h"

namespace demo {

namespace {

// Textures of the item models (MEDIA\ITEMS\); all are painted by StaticModels.cpp.
constexpr const char* kGunmetal = "item_gunmetal.tga";
constexpr const char* kPolymer = "item_polymer.tga";
constexpr const char* kOlive = "item_olive.tga";
constexpr const char* kTan = "item_tan.tga";
constexpr const char* kBrass = "item_brass.tga";
constexpr const char* kRed = "item_red.tga";
constexpr const char* kGold = "item_gold.tga";
constexpr const char* kLens = "item_lens.tga";

// Triangles with flat or smooth normals, clockwise front faces.
class Shapes {
 public:
  // Keeps a reference to the mesh, not a copy, so the mesh must outlive this object. The shape
  // methods append and leave what is already there untouched, so a builder can put one shape on
  // top of another's result, as MachineGun does with Rifle.
  explicit Shapes(XMesh& mesh) : m_(mesh) {}

  // Looks the texture up by exact name before appending, so asking twice gives the same index:
  // MachineGun asks for gunmetal again after Rifle and adds no second material. A new material
  // stays in the list even if no face ends up using it, as the bullet tip's does in Round when a
  // bare casing is made.
  int Material(const std::string& texture) {
    for (std::size_t i = 0; i < m_.materials.size(); ++i)
      if (m_.materials[i].texture == texture) return int(i);
    XMeshMaterial mat;
    mat.texture = texture;
    mat.power = 8;
    mat.specular = Vec3(0.2f, 0.2f, 0.2f);
    m_.materials.push_back(mat);
    return int(m_.materials.size()) - 1;
  }

  // A triangle whose front faces `outward`.
  void Tri(Vec3 a, Vec3 b, Vec3 c, const Vec3& na, const Vec3& nb, const Vec3& nc, Point2 ua, Point2 ub, Point2 uc,
           const Vec3& outward, int mat) {
    // The cross product of the two edges tells which side the corners' order faces. For a =
    // (0,0,0), b = (0,1,0), c = (1,0,0) it is (0,0,-1), so that order faces -z. Callers can
    // therefore pass corners in either order, as long as `outward` points to the right side.
    Vec3 n = Cross(b - a, c - a);
    Vec3 nA = na, nB = nb, nC = nc;
    // Swapping two corners reverses the winding. Their normals and texture coordinates must move
    // with them, or shading and texture would land on the wrong corners; corner a keeps its place.
    if (Dot(n, outward) < 0) {
      std::swap(b, c);
      std::swap(nB, nC);
      std::swap(ub, uc);
    }
    // The index base has to be read before the insert. Every triangle gets three vertices of its
    // own, so neighbours may differ in normal and texture coordinates at a hard edge or seam.
    // Positions, normals and uvs must grow in step because one index addresses all three, and
    // faceMaterials needs one entry per face.
    const std::uint32_t base = std::uint32_t(m_.positions.size());
    m_.positions.insert(m_.positions.end(), {a, b, c});
    m_.normals.insert(m_.normals.end(), {nA, nB, nC});
    m_.uvs.insert(m_.uvs.end(), {ua, ub, uc});
    m_.faces.push_back({base, base + 1, base + 2});
    m_.faceMaterials.push_back(std::uint32_t(mat));
  }

  // A flat quad a b c d (in order around it) facing `outward`.
  void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward, int mat) {
    // `outward` may have any length but zero: it is normalised here and then serves both as the
    // normal of the four corners and as the side test in Tri.
    const Vec3 n = Vec3Normalize(outward);
    const Vec3 eu = b - a, ev = d - a;
    // Texture coordinates come from the real edge lengths, so the picture keeps its scale on faces
    // of any size. Corner c gets the lengths of both edges, which is exact for a rectangle or
    // parallelogram.
    const float lu = Vec3Length(eu), lv = Vec3Length(ev);
    const Point2 ua{0, 0}, ub{lu * kUv, 0}, uc{lu * kUv, lv * kUv}, ud{0, lv * kUv};
    // The quad is split along its diagonal from a to c; both halves use the same uvs at those two
    // corners, so the texture runs on across the split.
    Tri(a, b, c, n, n, n, ua, ub, uc, n, mat);
    Tri(a, c, d, n, n, n, ua, uc, ud, n, mat);
  }

  // Each component of `lo` must not exceed that of `hi`. The six outward directions are fixed, so
  // with swapped bounds the faces would turn inwards.
  void Box(const Vec3& lo, const Vec3& hi, int mat) {
    // Corners 0 to 3 go round the lo.z face and 4 to 7 repeat that order at hi.z, so corner i + 4
    // lies straight across from corner i. The side faces below rely on this.
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    Quad(c[0], c[1], c[2], c[3], {0, 0, -1}, mat);
    Quad(c[4], c[5], c[6], c[7], {0, 0, 1}, mat);
    Quad(c[0], c[1], c[5], c[4], {0, -1, 0}, mat);
    Quad(c[3], c[2], c[6], c[7], {0, 1, 0}, mat);
    Quad(c[0], c[3], c[7], c[4], {-1, 0, 0}, mat);
    Quad(c[1], c[2], c[6], c[5], {1, 0, 0}, mat);
  }
  // A box given by its centre and half sizes.
  void BoxAt(const Vec3& centre, const Vec3& half, int mat) { Box(centre - half, centre + half, mat); }

  // A tube from a (radius ra) to b (radius rb), smooth sides, flat caps.
  void Tube(const Vec3& a, const Vec3& b, float ra, float rb, int segments, int mat, bool capA = true,
            bool capB = true) {
    // a and b must differ, since their difference gives the axis.
    const Vec3 axis = Vec3Normalize(b - a);
    // Needs a direction across the axis, found by crossing it with y. Close to the y axis, within
    // about 26 degrees (cosine 0.9), that product would shrink towards zero, so x is used instead.
    // Upright tubes such as the mines take this second way.
    const Vec3 side = Vec3Normalize(std::fabs(axis.y) < 0.9f ? Cross(axis, Vec3(0, 1, 0)) : Cross(axis, Vec3(1, 0, 0)));
    // Already of unit length, because side and axis are unit vectors at right angles.
    const Vec3 up = Cross(side, axis);
    const float len = Vec3Length(b - a);
    for (int i = 0; i < segments; ++i) {
      // The last segment ends at the full turn, where the direction matches the start again, so
      // the wall closes. Its u ends at 1 rather than falling back to 0, which wraps the picture
      // round the tube once whatever the radius.
      const float t0 = kTwoPi * float(i) / float(segments), t1 = kTwoPi * float(i + 1) / float(segments);
      const Vec3 d0 = side * std::cos(t0) + up * std::sin(t0), d1 = side * std::cos(t1) + up * std::sin(t1);
      const Vec3 a0 = a + d0 * ra, a1 = a + d1 * ra, b0 = b + d0 * rb, b1 = b + d1 * rb;
      const float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
      // The direction through the middle of the segment tells Tri which side is outside. The
      // corner normals d0 and d1 are square to the axis even if the radii differ, so a taper
      // changes the outline but not the shading.
      const Vec3 out = (d0 + d1) * 0.5f;
      Tri(a0, a1, b1, d0, d1, d1, {u0, 0}, {u1, 0}, {u1, len * kUv}, out, mat);
      Tri(a0, b1, b0, d0, d1, d0, {u0, 0}, {u1, len * kUv}, {u0, len * kUv}, out, mat);
      // Each segment adds one wedge of the cap, and all wedges show the same small triangle of the
      // texture. A radius of 0 makes a pointed end, which needs no cap. The flags leave the tube
      // open, as the rim in MakeSelectionStand needs.
      if (capA && ra > 0) Tri(a, a0, a1, -axis, -axis, -axis, {0.5f, 0.5f}, {0, 0}, {0.25f, 0}, -axis, mat);
      if (capB && rb > 0) Tri(b, b0, b1, axis, axis, axis, {0.5f, 0.5f}, {0, 0}, {0.25f, 0}, axis, mat);
    }
  }

  // A ball (ellipsoid) with smooth normals.
  void Ball(const Vec3& centre, const Vec3& radii, int segments, int rings, int mat) {
    // i counts round the y axis and j from the bottom pole (j = 0, -90 degrees) to the top pole (j
    // = rings, +90 degrees). The surface point is the unit sphere point times the radii.
    auto point = [&](int i, int j, Vec3& n) {
      const float th = kTwoPi * float(i) / float(segments), ph = kPi * float(j) / float(rings) - kPi / 2;
      const Vec3 unit(std::cos(ph) * std::cos(th), std::sin(ph), std::cos(ph) * std::sin(th));
      // An ellipsoid's normal is the unit sphere point divided by the radii, not multiplied like
      // the position: on a flattened ball the normals lean towards the short axis. No radius may
      // be zero.
      n = Vec3Normalize(Vec3(unit.x / radii.x, unit.y / radii.y, unit.z / radii.z));
      return centre + Vec3(unit.x * radii.x, unit.y * radii.y, unit.z * radii.z);
    };
    for (int j = 0; j < rings; ++j)
      for (int i = 0; i < segments; ++i) {
        Vec3 n00, n10, n11, n01;
        const Vec3 p00 = point(i, j, n00), p10 = point(i + 1, j, n10), p11 = point(i + 1, j + 1, n11),
                   p01 = point(i, j + 1, n01);
        const Point2 u00{float(i) / float(segments), float(j) / float(rings)},
            u11{float(i + 1) / float(segments), float(j + 1) / float(rings)};
        // The sum of two opposite corner normals points out of the patch, which is precise enough
        // for the side test in Tri.
        const Vec3 out = n00 + n11;
        // In the bottom ring p00 and p10 fall together at the pole, so this triangle would have no
        // area; in the top ring the same holds for p11 and p01 in the next one. With 10 segments
        // and 6 rings this leaves 10 * (1 + 4 * 2 + 1) = 100 triangles.
        if (j > 0) Tri(p00, p10, p11, n00, n10, n11, u00, {u11.x, u00.y}, u11, out, mat);
        if (j < rings - 1) Tri(p00, p11, p01, n00, n11, n01, u00, u11, {u00.x, u11.y}, out, mat);
      }
  }

  // An outline (in order around it, every ray from its centre meeting it once) in the plane through `origin`
  // spanned by u and v, made a slab of `thickness` along u x v.
  void Slab(const std::vector<Point2>& outline, const Vec3& origin, const Vec3& u, const Vec3& v, float thickness,
            int mat) {
    // Outline points are scaled by u and v as they come, so these should be unit vectors if the
    // outline is in metres. The slab is centred on the plane: half its thickness lies on either
    // side of `origin`.
    const Vec3 n = Vec3Normalize(Cross(u, v));
    const Vec3 back = n * (-thickness * 0.5f), front = n * (thickness * 0.5f);
    auto at = [&](const Point2& p) { return origin + u * p.x + v * p.y; };
    const std::size_t k = outline.size();
    Point2 centre{0, 0};
    // The centre is the plain average of the corners. An empty outline never enters this loop or
    // the next ones, so it adds nothing and never divides by zero.
    for (const Point2& p : outline) centre.x += p.x / float(k), centre.y += p.y / float(k);
    // A fan from the centre: right for outlines that every ray from it meets once.
    for (std::size_t i = 0; i < k; ++i) {
      // The modulo joins the last corner back to the first and closes the outline. Front and back
      // use the same three corners, and Tri turns the winding for the back, so the outline may run
      // either way round.
      const Point2 a = centre, b = outline[i], c = outline[(i + 1) % k];
      const Point2 ua{a.x * kUv, a.y * kUv}, ub{b.x * kUv, b.y * kUv}, uc{c.x * kUv, c.y * kUv};
      Tri(at(a) + front, at(b) + front, at(c) + front, n, n, n, ua, ub, uc, n, mat);
      Tri(at(a) + back, at(b) + back, at(c) + back, -n, -n, -n, ua, ub, uc, -n, mat);
    }
    for (std::size_t i = 0; i < k; ++i) {
      const Point2 a = outline[i], b = outline[(i + 1) % k];
      // Points from the centre to the middle of the edge and so out of the slab. Quad also takes
      // it as the wall's normal, so the shading follows this direction.
      const Vec3 mid = at(Point2{(a.x + b.x) / 2, (a.y + b.y) / 2}) - at(centre);
      Quad(at(a) + back, at(b) + back, at(b) + front, at(a) + front, mid, mat);
    }
  }

 private:
  // At this scale one repeat covers 25 cm. Quads and slabs use it both ways, tubes along their
  // length; balls and tube caps have coordinates of their own.
  static constexpr float kUv = 4.0f;  // texture repeats per metre
  XMesh& m_;
};

// The first flag marks a mount, for which SceneBonesText turns the z axis round; the second says
// that the last field replaces the matrix's first row.
ItemPoint Mount(const std::string& name, const Vec3& at) { return ItemPoint{name, at, true, false, {}}; }
ItemPoint Spot(const std::string& name, const Vec3& at) { return ItemPoint{name, at, false, false, {}}; }
// Direction and speed travel together in one vector whose length is ten times the speed. The
// rifle's {1, 0.6, -0.2} at 2.0 has length 1.183 before scaling and becomes about {16.9, 10.1,
// -3.4}, of length 20.
ItemPoint Extract(const Vec3& at, const Vec3& direction, float speed) {
  return ItemPoint{"EXTRACT", at, false, true, Vec3Normalize(direction) * (speed * 10.0f)};
}

using ShapeBuilder = std::function<void(Shapes&, std::vector<ItemPoint>&)>;

// ---- firearms (grip at the origin, barrel along +z) ----

void Rifle(Shapes& s, std::vector<ItemPoint>& p, float stock, float barrel, bool olive) {
  // `stock` is how far the butt reaches behind the grip; 0 leaves it off, any other value must
  // exceed 0.06 so that the box starts behind the receiver. `barrel` is the z where the tube ends
  // and must lie beyond 0.26, where it begins.
  const int metal = s.Material(kGunmetal), body = s.Material(olive ? kOlive : kPolymer);
  s.Box({-0.025f, 0.02f, -0.06f}, {0.025f, 0.10f, 0.26f}, metal);  // receiver
  s.Box({-0.02f, -0.10f, -0.03f}, {0.02f, 0.02f, 0.02f}, body);    // pistol grip
  s.Box({-0.03f, 0.03f, 0.20f}, {0.03f, 0.085f, 0.42f}, body);     // handguard
  s.Tube({0, 0.065f, 0.26f}, {0, 0.065f, barrel}, 0.011f, 0.011f, 8, metal);
  s.Tube({0, 0.065f, barrel}, {0, 0.065f, barrel + 0.04f}, 0.016f, 0.016f, 8, metal);  // flash hider
  s.Box({-0.012f, 0.10f, -0.02f}, {0.012f, 0.115f, 0.22f}, metal);                     // top rail
  if (stock > 0) {
    s.Box({-0.02f, 0.02f, -stock}, {0.02f, 0.085f, -0.06f}, body);
    s.Box({-0.022f, -0.04f, -stock}, {0.022f, 0.09f, -stock + 0.03f}, body);  // butt plate
  }
  // Moves with the barrel, at the front of the flash hider: a barrel of 0.52 puts it at z = 0.56.
  p.push_back(Mount("FLASH", {0, 0.065f, barrel + 0.04f}));
  p.push_back(Mount("MAG", {0, 0.02f, 0.10f}));
  // The rearmost point of the model: the butt plate's end, or the receiver's back at -0.06 when
  // there is no stock.
  p.push_back(Spot("BACKPOINT", {0, 0.03f, stock > 0 ? -stock : -0.06f}));
  p.push_back(Spot("LEFTHAND", {0, 0.03f, 0.32f}));
  p.push_back(Spot("LEFTSIDE", {-0.03f, 0.06f, 0.05f}));
  // Sits exactly on the top rail (y = 0.115), because the scope shapes have their foot at y = 0 of
  // their own frame. The iron sight point lies 1 cm above the rail.
  p.push_back(Mount("OPTIC", {0, 0.115f, 0.08f}));
  p.push_back(Mount("LASER_TL", {0.032f, 0.06f, 0.34f}));
  p.push_back(Mount("BIPOD", {0, 0.03f, 0.40f}));
  p.push_back(Mount("LAUNCHER", {0, 0.03f, 0.30f}));
  // With a stock it lies at a fixed 20 cm behind the grip, inside the stock of every rifle length
  // used here; without one it falls back to the receiver's end.
  p.push_back(Mount("BUCK", {0, 0.05f, stock > 0 ? -0.20f : -0.06f}));
  p.push_back(Mount("BAYONET", {0, 0.04f, barrel - 0.02f}));
  p.push_back(Spot("IRONSIGHT", {0, 0.125f, -0.02f}));
  p.push_back(Extract({0.03f, 0.08f, 0.10f}, {1, 0.6f, -0.2f}, 2.0f));
}

void Pistol(Shapes& s, std::vector<ItemPoint>& p) {
  const int metal = s.Material(kGunmetal), grip = s.Material(kPolymer);
  s.Box({-0.015f, 0.02f, -0.03f}, {0.015f, 0.06f, 0.17f}, metal);  // slide
  s.Box({-0.016f, -0.09f, -0.03f}, {0.016f, 0.02f, 0.02f}, grip);  // grip
  s.Box({-0.012f, -0.005f, 0.02f}, {0.012f, 0.02f, 0.09f}, grip);  // trigger guard
  // A 1 cm stub of barrel shows in front of the slide, and the FLASH point sits at its end.
  s.Tube({0, 0.045f, 0.17f}, {0, 0.045f, 0.18f}, 0.006f, 0.006f, 6, metal);
  p.push_back(Mount("FLASH", {0, 0.045f, 0.18f}));
  p.push_back(Mount("MAG", {0, -0.01f, 0}));
  p.push_back(Spot("LEFTHAND", {-0.02f, -0.04f, 0}));
  p.push_back(Mount("LASER_TL", {0, 0.0f, 0.10f}));
  p.push_back(Spot("IRONSIGHT", {0, 0.065f, -0.02f}));
  p.push_back(Extract({0.016f, 0.05f, 0.06f}, {1, 0.8f, -0.3f}, 1.6f));
}

void Shotgun(Shapes& s, std::vector<ItemPoint>& p) {
  const int metal = s.Material(kGunmetal), wood = s.Material(kTan);
  s.Box({-0.025f, 0.02f, -0.05f}, {0.025f, 0.09f, 0.18f}, metal);
  s.Box({-0.02f, -0.08f, -0.04f}, {0.02f, 0.03f, 0.0f}, wood);
  s.Box({-0.02f, 0.02f, -0.36f}, {0.02f, 0.08f, -0.05f}, wood);
  s.Tube({0, 0.07f, 0.18f}, {0, 0.07f, 0.62f}, 0.012f, 0.012f, 8, metal);
  s.Tube({0, 0.04f, 0.18f}, {0, 0.04f, 0.55f}, 0.012f, 0.012f, 8, metal);  // magazine tube
  s.Box({-0.024f, 0.02f, 0.28f}, {0.024f, 0.06f, 0.42f}, wood);            // pump
  // At the end of the upper tube, the barrel; the magazine tube below it stops 7 cm short. The
  // tube belongs to the body, so there is no MAG point.
  p.push_back(Mount("FLASH", {0, 0.07f, 0.62f}));
  p.push_back(Mount("TL", {0, 0.02f, 0.45f}));
  p.push_back(Mount("BUCK", {0, 0.05f, -0.2f}));
  p.push_back(Spot("BACKPOINT", {0, 0.03f, -0.36f}));
  p.push_back(Spot("LEFTHAND", {0, 0.03f, 0.35f}));
  p.push_back(Spot("IRONSIGHT", {0, 0.1f, 0.0f}));
  p.push_back(Extract({0.03f, 0.07f, 0.08f}, {1, 0.4f, 0}, 1.5f));
}

void MachineGun(Shapes& s, std::vector<ItemPoint>& p) {
  // Starts from a complete rifle, shape and points alike, and must come first: the parts below
  // enclose its receiver and barrel, and the erase below works on the points it has added.
  Rifle(s, p, 0.40f, 0.62f, false);
  const int metal = s.Material(kGunmetal);
  // 7 cm wide against the receiver's 5 cm, and 1 cm higher, so it covers the receiver instead of
  // sharing its surfaces.
  s.Box({-0.035f, 0.02f, 0.0f}, {0.035f, 0.11f, 0.2f}, metal);              // feed cover
  s.Tube({0, 0.065f, 0.3f}, {0, 0.065f, 0.55f}, 0.016f, 0.016f, 8, metal);  // barrel jacket
  // remove_if moves the points to keep to the front in their old order, and erase cuts off the
  // rest. Without the erase the list would keep its old length with leftovers at its end.
  p.erase(std::remove_if(p.begin(), p.end(),
                         [](const ItemPoint& q) { return q.name == "LAUNCHER" || q.name == "BAYONET"; }),
          p.end());
}

// ---- add-ons (built in the frame of their mount point) ----

void Scope(Shapes& s, std::vector<ItemPoint>& p, float length, float radius) {
  const int metal = s.Material(kGunmetal), lens = s.Material(kLens);
  s.Box({-0.012f, 0, -0.03f}, {0.012f, 0.02f, 0.03f}, metal);
  s.Tube({0, 0.04f, -length / 2}, {0, 0.04f, length / 2}, radius, radius, 10, metal);
  // A 3 mm disc ahead of the tube's front, a tenth narrower, so a ring of metal stays visible
  // round the lens. The tube's own cap lies at the same z as the disc's back.
  s.Tube({0, 0.04f, length / 2}, {0, 0.04f, length / 2 + 0.003f}, radius * 0.9f, radius * 0.9f, 10, lens);
  // The eye point moves to the rear end of the tube, on its axis: z = -0.11 for the 22 cm scope.
  p.push_back(Spot("IRONSIGHT", {0, 0.04f, -length / 2}));
}

void LightOrLaser(Shapes& s, std::vector<ItemPoint>& p, bool light) {
  const int body = s.Material(kPolymer), lens = s.Material(light ? kLens : kRed);
  const float r = light ? 0.016f : 0.01f;
  // The foot's upper face is at y = 0 and the body hangs below it, the reverse of Scope, which
  // stands on its mount.
  s.Box({-0.008f, -0.012f, -0.03f}, {0.008f, 0.0f, 0.03f}, body);
  s.Tube({0, -0.02f, -0.04f}, {0, -0.02f, 0.05f}, r, r, 8, body);
  s.Tube({0, -0.02f, 0.05f}, {0, -0.02f, 0.053f}, r * 0.8f, r * 0.8f, 8, lens);
  // The beam leaves ahead of the mount.
  p.push_back(Spot("FLASH_TARGET", {0, -0.02f, 0.12f}));
}

void Launcher(Shapes& s, std::vector<ItemPoint>& p) {
  const int metal = s.Material(kGunmetal), body = s.Material(kOlive);
  s.Box({-0.015f, -0.03f, -0.05f}, {0.015f, 0, 0.1f}, body);
  s.Tube({0, -0.06f, -0.08f}, {0, -0.06f, 0.18f}, 0.024f, 0.024f, 10, metal);
  s.Box({-0.012f, -0.14f, -0.09f}, {0.012f, -0.08f, -0.06f}, body);  // its own grip
  // The launcher has a load point and a muzzle of its own, both on the axis of its tube 6 cm below
  // the mount.
  p.push_back(Mount("GRENADE", {0, -0.06f, 0.0f}));
  p.push_back(Mount("FLASH", {0, -0.06f, 0.18f}));
}

void Bipod(Shapes& s, std::vector<ItemPoint>&) {
  const int metal = s.Material(kGunmetal);
  s.Box({-0.02f, -0.02f, -0.02f}, {0.02f, 0, 0.02f}, metal);
  s.Tube({-0.01f, -0.01f, 0}, {-0.09f, -0.2f, 0.02f}, 0.006f, 0.005f, 6, metal);
  s.Tube({0.01f, -0.01f, 0}, {0.09f, -0.2f, 0.02f}, 0.006f, 0.005f, 6, metal);
}

void Bayonet(Shapes& s, std::vector<ItemPoint>&) {
  const int metal = s.Material(kGunmetal), grip = s.Material(kPolymer);
  s.Box({-0.01f, -0.015f, -0.04f}, {0.01f, 0.005f, 0.02f}, grip);
  // The outline's first coordinate runs along +z and its second along +y, so the blade stands
  // upright with its 4 mm thickness along x. It starts at z = 0.02, where the grip ends, and its
  // point reaches z = 0.22.
  s.Slab({{0, -0.012f}, {0.17f, -0.004f}, {0.2f, 0.0f}, {0.17f, 0.006f}, {0, 0.006f}}, {0, -0.005f, 0.02f}, {0, 0, 1},
         {0, 1, 0}, 0.004f, metal);
}

void Silencer(Shapes& s, std::vector<ItemPoint>& p) {
  const int metal = s.Material(kGunmetal);
  // Begins at the mount and runs forward, with a FLASH point of its own at the far end, 16 cm on.
  s.Tube({0, 0, 0}, {0, 0, 0.16f}, 0.018f, 0.018f, 10, metal);
  p.push_back(Mount("FLASH", {0, 0, 0.16f}));
}

// ---- magazines, rounds, boxes ----

void Magazine(Shapes& s, float length, float width, float depth, float curve) {
  const int metal = s.Material(kGunmetal);
  // A curved magazine is three straight boxes, each set further forward. With length 0.18 and
  // curve 0.04 they are 6 cm high and shifted by 0, 0.013 and 0.027, so the last stops at two
  // thirds of `curve`. Without a curve one box is enough.
  const int steps = curve > 0 ? 3 : 1;
  for (int i = 0; i < steps; ++i) {
    const float y0 = -length * float(i) / float(steps), y1 = -length * float(i + 1) / float(steps);
    const float z = curve * float(i) / float(steps);
    // y1 is the lower end because the magazine hangs down from y = 0, so it has to go into the
    // box's low corner.
    s.Box({-width / 2, y1, z - depth / 2}, {width / 2, y0, z + depth / 2}, metal);
  }
}

void Round(Shapes& s, float length, float radius, bool casingOnly) {
  const int brass = s.Material(kBrass), tip = s.Material(kGunmetal);
  // The casing takes the rear 70 percent of the length and the bullet the rest, centred on the
  // origin. For round556 (57 mm) the brass runs from -28.5 to 11.4 mm and the tip on to 28.5 mm.
  // With casingOnly the result is therefore shorter than `length`: the tape's 0.05 gives a
  // cylinder 3.5 cm long.
  s.Tube({0, 0, -length / 2}, {0, 0, length * 0.2f}, radius, radius, 8, brass);
  if (!casingOnly) s.Tube({0, 0, length * 0.2f}, {0, 0, length / 2}, radius * 0.9f, radius * 0.3f, 8, tip);
}

void Crate(Shapes& s, const Vec3& half, const char* texture) {
  const int body = s.Material(texture), metal = s.Material(kGunmetal);
  // Centred at half its height so that it stands on y = 0. The handle, 2 cm thick, then starts
  // exactly at the top: for the ammo box at 0.14, ending at 0.16.
  s.BoxAt({0, half.y, 0}, half, body);
  s.BoxAt({0, half.y * 2 + 0.01f, 0}, {half.x * 0.3f, 0.01f, half.z * 0.15f}, metal);  // handle
}

// ---- grenades and mines ----

void HandGrenade(Shapes& s, std::vector<ItemPoint>& p, bool smoke) {
  const int body = s.Material(smoke ? kTan : kOlive), metal = s.Material(kGunmetal);
  if (smoke)
    s.Tube({0, -0.05f, 0}, {0, 0.06f, 0}, 0.03f, 0.03f, 10, body);
  else
    s.Ball({0, 0, 0}, {0.032f, 0.04f, 0.032f}, 10, 6, body);
  // Starts at the top of the ball, y = 0.04. The smoke canister reaches 0.06, so there the lowest
  // 2 cm are hidden inside it and 1 cm shows.
  s.Tube({0, 0.04f, 0}, {0, 0.07f, 0}, 0.012f, 0.012f, 8, metal);  // fuse
  // The lever hangs on BUCK (it flies off when the grenade is thrown).
  p.push_back(Mount("BUCK", {0.014f, 0.065f, 0}));
}

void Lever(Shapes& s) {
  const int metal = s.Material(kGunmetal);
  // The upper edge lies at y = 0 and the rest hangs down about 8 cm, so the lever hangs from the
  // point it is attached to. The corners run clockwise here, which Slab allows.
  s.Slab({{0, 0}, {0.012f, 0}, {0.012f, -0.08f}, {0, -0.085f}}, {0, 0, -0.006f}, {1, 0, 0}, {0, 1, 0}, 0.003f, metal);
}

// ---- wearables, kits and others ----

void VestShape(Shapes& s, bool armour) {
  const int body = s.Material(kOlive), plate = s.Material(kPolymer);
  s.Box({-0.2f, 0, -0.03f}, {0.2f, 0.45f, 0.03f}, body);
  if (armour) s.Box({-0.15f, 0.1f, 0.03f}, {0.15f, 0.4f, 0.05f}, plate);
  // Three pouches 10 cm wide at 12 cm spacing leave gaps of 2 cm. They stand 4 cm out from the
  // cloth, 2 cm further than the armour plate, so they stay visible in front of it.
  for (float x : {-0.12f, 0.0f, 0.12f}) s.Box({x - 0.05f, 0.05f, 0.03f}, {x + 0.05f, 0.17f, 0.07f}, body);
}

void HelmetShape(Shapes& s) {
  const int body = s.Material(kOlive);
  s.Ball({0, 0.0f, 0}, {0.13f, 0.12f, 0.15f}, 12, 6, body);
}

void Goggles(Shapes& s) {
  const int body = s.Material(kPolymer), lens = s.Material(kLens);
  for (float x : {-0.035f, 0.035f}) {
    s.Tube({x, 0, 0}, {x, 0, 0.08f}, 0.02f, 0.02f, 8, body);
    s.Tube({x, 0, 0.08f}, {x, 0, 0.083f}, 0.017f, 0.017f, 8, lens);
  }
  s.Box({-0.06f, -0.01f, -0.02f}, {0.06f, 0.01f, 0.0f}, body);
}

void Kit(Shapes& s, const Vec3& half, const char* texture, bool cross) {
  const int body = s.Material(texture);
  s.BoxAt({0, half.y, 0}, half, body);
  if (cross) {
    const int red = s.Material(kRed);
    // Two bars form the cross, 4 mm high and resting on the lid, so the red lies above the box's
    // surface and not in it. On the medkit they measure 3 by 7 cm and 10 by 2.1 cm.
    s.BoxAt({0, half.y * 2 + 0.002f, 0}, {half.x * 0.15f, 0.002f, half.z * 0.5f}, red);
    s.BoxAt({0, half.y * 2 + 0.002f, 0}, {half.x * 0.5f, 0.002f, half.z * 0.15f}, red);
  }
}

void Turtle(Shapes& s) {
  const int gold = s.Material(kGold);
  s.Ball({0, 0.03f, 0}, {0.09f, 0.05f, 0.11f}, 12, 6, gold);
  s.Ball({0, 0.03f, 0.13f}, {0.03f, 0.025f, 0.035f}, 8, 4, gold);
  for (float x : {-0.07f, 0.07f})
    for (float z : {-0.07f, 0.07f}) s.Ball({x, 0.01f, z}, {0.025f, 0.012f, 0.025f}, 6, 3, gold);
}

void Mine(Shapes& s, int kind) {
  // Any kind other than 0, 1 or 2 gives the sensor mine. Height 0 is the ground line: the flat
  // bodies stand on it, and the stake of kind 1 goes 15 cm below it.
  const int body = s.Material(kOlive), metal = s.Material(kGunmetal);
  if (kind == 0) {  // land mine
    s.Tube({0, 0, 0}, {0, 0.06f, 0}, 0.15f, 0.14f, 12, body);
    s.Tube({0, 0.06f, 0}, {0, 0.075f, 0}, 0.04f, 0.04f, 8, metal);
  } else if (kind == 1) {  // trip-wire mine on its stake
    s.Tube({0, -0.15f, 0}, {0, 0.1f, 0}, 0.008f, 0.008f, 6, metal);
    s.Tube({0, 0.1f, 0}, {0, 0.2f, 0}, 0.03f, 0.03f, 10, body);
  } else if (kind == 2) {  // remote charge
    s.Box({-0.1f, 0, -0.06f}, {0.1f, 0.06f, 0.06f}, body);
    s.Box({-0.03f, 0.06f, -0.02f}, {0.03f, 0.08f, 0.02f}, metal);
  } else {  // sensor mine: a low body, its sensor head and aerial
    s.Tube({0, 0, 0}, {0, 0.05f, 0}, 0.13f, 0.12f, 12, body);
    s.Box({-0.035f, 0.05f, -0.035f}, {0.035f, 0.09f, 0.035f}, metal);
    s.Tube({0.08f, 0.05f, 0}, {0.08f, 0.3f, 0}, 0.004f, 0.003f, 6, metal);
  }
}

void Peg(Shapes& s, std::vector<ItemPoint>& p, bool grenade) {
  const int wood = s.Material(kTan);
  s.Tube({0, -0.15f, 0}, {0, 0.05f, 0}, 0.01f, 0.012f, 6, wood);
  // 5 cm above the peg's top, which is as far as the smoke canister in HandGrenade reaches below
  // its own origin.
  if (grenade) p.push_back(Mount("GRENADE", {0, 0.1f, 0}));
}

// Item models by lower-case base name.
const std::map<std::string, ShapeBuilder>& Builders() {
  // Built once, on the first call, and shared by later ones. Keys must be lower case, since
  // MakeItemModel searches with the result of ModelBaseName; a key with a capital would never be
  // found and its item would become the plain crate.
  static const std::map<std::string, ShapeBuilder> table = {
      {"assaultrifle", [](Shapes& s, auto& p) { Rifle(s, p, 0.36f, 0.52f, false); }},
      {"assaultrifle_alt", [](Shapes& s, auto& p) { Rifle(s, p, 0.36f, 0.52f, true); }},
      {"assaultriflefolded", [](Shapes& s, auto& p) { Rifle(s, p, 0.0f, 0.52f, false); }},
      {"sniperrifle",
       [](Shapes& s, auto& p) {
         // The same rifle with a longer stock and barrel. Its points are thinned out afterwards,
         // so this call has to come before the erase.
         Rifle(s, p, 0.42f, 0.72f, true);
         p.erase(std::remove_if(p.begin(), p.end(),
                                [](const ItemPoint& q) {
                                  return q.name == "LAUNCHER" || q.name == "BAYONET" || q.name == "LASER_TL";
                                }),
                 p.end());
       }},
      {"machinegun", [](Shapes& s, auto& p) { MachineGun(s, p); }},
      {"pistol", [](Shapes& s, auto& p) { Pistol(s, p); }},
      {"shotgun", [](Shapes& s, auto& p) { Shotgun(s, p); }},
      {"scope", [](Shapes& s, auto& p) { Scope(s, p, 0.22f, 0.018f); }},
      {"sniperscope", [](Shapes& s, auto& p) { Scope(s, p, 0.32f, 0.022f); }},
      {"reddot", [](Shapes& s, auto& p) { Scope(s, p, 0.07f, 0.016f); }},
      {"laser", [](Shapes& s, auto& p) { LightOrLaser(s, p, false); }},
      {"tacticallight", [](Shapes& s, auto& p) { LightOrLaser(s, p, true); }},
      {"grenadelauncher", [](Shapes& s, auto& p) { Launcher(s, p); }},
      {"bipod", [](Shapes& s, auto& p) { Bipod(s, p); }},
      {"bayonet", [](Shapes& s, auto& p) { Bayonet(s, p); }},
      {"silencer", [](Shapes& s, auto& p) { Silencer(s, p); }},
      {"pistolmagazine", [](Shapes& s, auto&) { Magazine(s, 0.1f, 0.022f, 0.03f, 0); }},
      {"riflemagazine", [](Shapes& s, auto&) { Magazine(s, 0.18f, 0.024f, 0.06f, 0.04f); }},
      {"rifledoublemagazine",
       [](Shapes& s, auto&) {
         Magazine(s, 0.18f, 0.024f, 0.06f, 0.04f);
         const int metal = s.Material(kGunmetal);
         // The second magazine is a straight box beside the curved one. It starts at x = 0.014
         // while the first ends at 0.012, which leaves a 2 mm gap between them.
         s.Box({0.014f, -0.18f, -0.03f}, {0.06f, 0, 0.07f}, metal);
       }},
      {"snipermagazine", [](Shapes& s, auto&) { Magazine(s, 0.08f, 0.026f, 0.08f, 0); }},
      {"machinegunbelt",
       [](Shapes& s, auto&) {
         Crate(s, {0.06f, 0.05f, 0.09f}, kOlive);
       }},
      {"beltlink", [](Shapes& s, auto&) { Round(s, 0.01f, 0.006f, true); }},
      {"round9", [](Shapes& s, auto&) { Round(s, 0.029f, 0.0045f, false); }},
      {"bullet", [](Shapes& s, auto&) { Round(s, 0.03f, 0.005f, false); }},
      {"round556", [](Shapes& s, auto&) { Round(s, 0.057f, 0.0048f, false); }},
      {"round762", [](Shapes& s, auto&) { Round(s, 0.071f, 0.006f, false); }},
      {"shell12", [](Shapes& s, auto&) { Round(s, 0.07f, 0.0105f, true); }},
      {"grenade40", [](Shapes& s, auto&) { Round(s, 0.1f, 0.02f, false); }},
      {"case40", [](Shapes& s, auto&) { Round(s, 0.05f, 0.02f, true); }},
      {"casingpistol", [](Shapes& s, auto&) { Round(s, 0.019f, 0.0045f, true); }},
      {"casingrifle", [](Shapes& s, auto&) { Round(s, 0.045f, 0.0048f, true); }},
      {"casingshell", [](Shapes& s, auto&) { Round(s, 0.07f, 0.0105f, true); }},
      {"ammobox",
       [](Shapes& s, auto&) {
         Crate(s, {0.12f, 0.07f, 0.05f}, kOlive);
       }},
      {"shellbox",
       [](Shapes& s, auto&) {
         Crate(s, {0.08f, 0.04f, 0.05f}, kRed);
       }},
      {"grenadebox",
       [](Shapes& s, auto&) {
         Crate(s, {0.18f, 0.08f, 0.1f}, kOlive);
       }},
      {"grenadem61", [](Shapes& s, auto& p) { HandGrenade(s, p, false); }},
      {"smokegrenade", [](Shapes& s, auto& p) { HandGrenade(s, p, true); }},
      {"grenadelever", [](Shapes& s, auto&) { Lever(s); }},
      {"landmine", [](Shapes& s, auto&) { Mine(s, 0); }},
      {"tripwiremine", [](Shapes& s, auto&) { Mine(s, 1); }},
      {"remotecharge", [](Shapes& s, auto&) { Mine(s, 2); }},
      {"sensormine", [](Shapes& s, auto&) { Mine(s, 3); }},
      {"fid", [](Shapes& s, auto& p) { Peg(s, p, false); }},
      {"grenadefid", [](Shapes& s, auto& p) { Peg(s, p, true); }},
      {"bodyarmour", [](Shapes& s, auto&) { VestShape(s, true); }},
      {"vest", [](Shapes& s, auto&) { VestShape(s, false); }},
      {"armourplate",
       [](Shapes& s, auto&) {
         Kit(s, {0.12f, 0.012f, 0.15f}, kPolymer, false);
       }},
      {"helmet", [](Shapes& s, auto&) { HelmetShape(s); }},
      {"nightvision", [](Shapes& s, auto&) { Goggles(s); }},
      {"medkit",
       [](Shapes& s, auto&) {
         Kit(s, {0.1f, 0.04f, 0.07f}, kTan, true);
       }},
      {"bandage",
       [](Shapes& s, auto&) {
         Kit(s, {0.04f, 0.02f, 0.03f}, kTan, false);
       }},
      {"toolkit",
       [](Shapes& s, auto&) {
         Kit(s, {0.15f, 0.05f, 0.07f}, kRed, false);
       }},
      {"cleaningkit",
       [](Shapes& s, auto&) {
         Kit(s, {0.1f, 0.025f, 0.05f}, kOlive, false);
       }},
      {"tape", [](Shapes& s, auto&) { Round(s, 0.05f, 0.05f, true); }},
      {"camokit",
       [](Shapes& s, auto&) {
         Kit(s, {0.06f, 0.015f, 0.04f}, kOlive, false);
       }},
      {"sparebarrel",
       [](Shapes& s, auto&) {
         // The axis is raised by the tube's radius, so the barrel lies on y = 0.
         s.Tube({0, 0.012f, -0.25f}, {0, 0.012f, 0.25f}, 0.012f, 0.012f, 8, s.Material(kGunmetal));
       }},
      {"belt",
       [](Shapes& s, auto&) {
         Kit(s, {0.22f, 0.025f, 0.02f}, kOlive, false);
       }},
      {"backpack",
       [](Shapes& s, auto&) {
         Kit(s, {0.16f, 0.22f, 0.1f}, kOlive, false);
       }},
      {"pouch",
       [](Shapes& s, auto&) {
         Kit(s, {0.06f, 0.05f, 0.08f}, kOlive, false);
       }},
      {"pouchvert",
       [](Shapes& s, auto&) {
         Kit(s, {0.11f, 0.04f, 0.09f}, kTan, false);
       }},
      {"tripwirekit", [](Shapes& s, auto&) { Round(s, 0.03f, 0.04f, true); }},
      {"detonator",
       [](Shapes& s, auto&) {
         Kit(s, {0.04f, 0.06f, 0.02f}, kPolymer, false);
         // The aerial starts at y = 0.12, the top of the box, which is twice its half height of
         // 0.06.
         s.Tube({0.025f, 0.12f, 0}, {0.025f, 0.22f, 0}, 0.003f, 0.002f, 5, s.Material(kGunmetal));
       }},
      {"goldenturtle", [](Shapes& s, auto&) { Turtle(s); }},
      {"key",
       [](Shapes& s, auto&) {
         const int metal = s.Material(kBrass);
         // Here u is +z and v is +x, so the blade lies flat. Centred at y = 0.003 and 2 mm thick,
         // it fills 0.002 to 0.004, the same heights as the round head below, which overlaps its
         // start by 2 mm.
         s.Slab({{0, -0.006f}, {0.05f, -0.006f}, {0.05f, 0.004f}, {0, 0.004f}}, {0, 0.003f, 0}, {0, 0, 1}, {1, 0, 0},
                0.002f, metal);
         s.Tube({0, 0.002f, -0.012f}, {0, 0.004f, -0.012f}, 0.014f, 0.014f, 8, metal);
       }},
      {"codebook",
       [](Shapes& s, auto&) {
         Kit(s, {0.075f, 0.015f, 0.105f}, kRed, false);
       }},
      {"keycard", [](Shapes& s, auto&) { Kit(s, {0.043f, 0.001f, 0.027f}, kTan, false); }},
  };
  return table;
}

std::string ModelBaseName(const std::string& path) {
  // Accepts both kinds of slash. Items\Pistol.act becomes pistol: the folder goes first, then the
  // suffix, then the capitals. The suffix is compared before lowering, so it has to be written
  // .act, and a name of just those four characters is kept.
  std::size_t slash = path.find_last_of("\\/");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".act") == 0) base.resize(base.size() - 4);
  return plat::text::AsciiLower(base);
}

bool HandHeld(const std::string& base) {
  // Compared as whole names in lower case, so a variant such as assaultrifle_alt needs an entry of
  // its own.
  static const char* const kHeld[] = {
      "assaultrifle", "assaultrifle_alt", "assaultriflefolded", "sniperrifle",  "machinegun",
      "pistol",       "shotgun",          "grenadem61",         "smokegrenade", "detonator"};
  return std::find(std::begin(kHeld), std::end(kHeld), base) != std::end(kHeld);
}

}  // namespace

std::string SceneBonesText(const std::vector<ItemPoint>& points) {
  // The header count comes from the same list as the lines that follow, so the two always agree.
  // Line ends are CR LF throughout.
  std::string s = "TotalSceneBones " + std::to_string(points.size()) + "\r\n";
  for (const ItemPoint& p : points) {
    Matrix4 m = Matrix4::Identity();
    // The first row is the x axis of the point's frame. An EXTRACT point puts its scaled direction
    // there, so that row is not of unit length.
    if (p.hasRow0) m.m[0][0] = p.row0.x, m.m[0][1] = p.row0.y, m.m[0][2] = p.row0.z;
    // Reverses the z axis of a mount's frame. The FLASH point of the silencer comes out as rows 1
    // 0 0 0, 0 1 0 0, 0 0 -1 0 and 0 0 0.16 1.
    if (p.mount) m.m[2][2] = -1;
    // The position goes into the fourth row, the layout for row vectors, not into the fourth
    // column.
    m.m[3][0] = p.at.x, m.m[3][1] = p.at.y, m.m[3][2] = p.at.z;
    s += "\"" + p.name + "\"";
    for (const auto& row : m.m) {
      s += "  ";
      for (float v : row) {
        char buf[32];
        // %g writes at most six significant digits, so a float with its sign and exponent fits
        // well within the 32 characters.
        std::snprintf(buf, sizeof buf, " %g", double(v));
        s += buf;
      }
    }
    s += "\r\n";
  }
  return s;
}

StaticModel MakeItemModel(const std::string& name) {
  StaticModel model;
  // The path keeps the name as given, with folder, capitals and suffix; the lower-case base name
  // is just for the table lookup, the mesh name and the tests below.
  model.path = "Actors\\" + name;
  const std::string base = ModelBaseName(name);
  model.mesh.name = base;
  Shapes s(model.mesh);
  // Builders fill the mesh through `s` and append the named points to model.points. The fallback
  // crate has no points.
  auto it = Builders().find(base);
  if (it != Builders().end()) {
    it->second(s, model.points);
  } else {
    Crate(s, {0.08f, 0.06f, 0.08f}, kOlive);  // a name nothing knows: a plain crate
  }
  model.att = HandHeld(base);
  // Both forms of .x data: firearms binary, the rest text.
  model.binary =
      base.find("rifle") != std::string::npos || base == "pistol" || base == "shotgun" || base == "machinegun";
  return model;
}

StaticModel MakeGroundBundle() {
  StaticModel model;
  model.path = "Actors\\Items\\GroundBundle.act";
  model.mesh.name = "groundbundle";
  Shapes s(model.mesh);
  const int cloth = s.Material(kTan), strap = s.Material(kOlive);
  s.Box({-0.14f, 0, -0.09f}, {0.14f, 0.1f, 0.09f}, cloth);
  // Centred on the top of the box, so the upper half bulges out as a dome up to y = 0.14 and the
  // lower half is hidden.
  s.Ball({0.0f, 0.1f, 0.0f}, {0.12f, 0.04f, 0.08f}, 8, 4, cloth);
  // The straps reach 3 mm above the dome and 5 mm past the sides, so their faces never share a
  // plane with the cloth.
  for (float x : {-0.07f, 0.07f}) s.Box({x - 0.015f, -0.003f, -0.095f}, {x + 0.015f, 0.143f, 0.095f}, strap);
  return model;
}

StaticModel MakeShiver(int number) {
  StaticModel model;
  model.path = "Actors\\Shivers\\Shiver" + std::to_string(number) + ".act";
  model.mesh.name = "shiver" + std::to_string(number);
  Shapes s(model.mesh);
  // A fixed seed per splinter: flat irregular shards 3 to 12 cm across, 2 mm thick.
  std::uint32_t seed = 0x9E3779B9u * std::uint32_t(number) + 12345u;
  // Advances the seed and returns its upper 24 bits as a fraction from 0 up to but not including
  // 1; a float holds 24 bits exactly. The order of calls is part of the shape: one extra draw
  // would change whatever is drawn after it.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  // Number 1 gives 3 cm and number 17 gives 12 cm, in even steps between.
  const float size = 0.03f + 0.09f * float(number - 1) / 16.0f;
  // next() stays below 1, so the product truncates to 0, 1 or 2 and the shard has 4 to 6 corners.
  const int corners = 4 + int(next() * 3.0f);
  std::vector<Point2> outline;
  const float start = next() * kTwoPi;
  for (int i = 0; i < corners; ++i) {
    // Every corner stays in the first 60 percent of its own sector. The angles thus rise steadily
    // with at least 40 percent of a sector between neighbours, which gives Slab its corners in
    // order.
    const float a = start + kTwoPi * (float(i) + next() * 0.6f) / float(corners);
    // Between 55 and 100 percent of half the size; the next line also flattens the second
    // coordinate to between 60 and 100 percent.
    const float r = size * 0.5f * (0.55f + 0.45f * next());
    outline.push_back({std::cos(a) * r, std::sin(a) * r * (0.6f + 0.4f * next())});
  }
  s.Slab(outline, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.002f, s.Material("shiver_glass.tga"));
  return model;
}

StaticModel MakeFlashModel(int kind, bool large) {
  StaticModel model;
  const std::string name = std::string(kind == 1 ? "flash" : "flash2") + (large ? "_max" : "_min");
  model.path = "Actors\\" + name + ".act";
  model.mesh.name = name;
  // This mesh is filled directly, not through Shapes, because its faces share vertices and must
  // not be turned towards one outer side.
  XMesh& m = model.mesh;
  XMeshMaterial mat;
  mat.texture = kind == 1 ? "flash1.tga" : "flash2.tga";
  m.materials.push_back(mat);
  const float length = large ? 1.0f : 0.45f, half = large ? 0.5f : 0.25f;
  // Both windings: the flash is seen from either side.
  auto twoSided = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.faces.push_back({a, b, c});
    m.faces.push_back({a, c, b});
    // Two faces were added, so two material entries are needed; 0 is the single material pushed
    // above.
    m.faceMaterials.insert(m.faceMaterials.end(), {0, 0});
  };
  // Returns the index of the new vertex, so the order of calls fixes the numbering that the faces
  // below use.
  auto vertex = [&](const Vec3& p, const Vec3& n, Point2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return std::uint32_t(m.positions.size() - 1);
  };
  if (kind == 1) {
    for (int q = 0; q < 3; ++q) {
      // Three sheets through the z axis at 0, 60 and 120 degrees. Each spans the full width on
      // both sides of the axis, so half a turn is enough to spread them evenly.
      const float a = float(q) * kTwoPi / 6.0f;
      const Vec3 across(std::cos(a) * half, std::sin(a) * half, 0), normal(-std::sin(a), std::cos(a), 0);
      // The first texture coordinate runs along the flash, 0 at the origin and 1 at the far end,
      // and the second across it. The open cone below uses the same layout, with the second going
      // round.
      const std::uint32_t v0 = vertex(-across, normal, {0, 0}), v1 = vertex(across, normal, {0, 1});
      const std::uint32_t v2 = vertex(across + Vec3(0, 0, length), normal, {1, 1});
      const std::uint32_t v3 = vertex(-across + Vec3(0, 0, length), normal, {1, 0});
      twoSided(v0, v1, v2);
      twoSided(v0, v2, v3);
    }
  } else {
    constexpr int kSides = 8;
    const float nearRadius = half * 0.3f;
    // Nine pairs for eight sides: the last pair repeats the first position but has texture
    // coordinate 1. Reusing the first pair would squeeze the whole picture backwards into the last
    // side.
    for (int i = 0; i <= kSides; ++i) {
      const float a = float(i) * kTwoPi / float(kSides);
      const Vec3 dir(std::cos(a), std::sin(a), 0);
      vertex(dir * nearRadius, dir, {0, float(i) / float(kSides)});
      vertex(dir * half + Vec3(0, 0, length), dir, {1, float(i) / float(kSides)});
    }
    for (int i = 0; i < kSides; ++i) {
      // Even indices are the near ring and odd ones the far ring. For i = 0 that is 0 near, 1 far,
      // 2 next near, 3 next far, giving the triangles 0 2 3 and 0 3 1.
      const std::uint32_t a = std::uint32_t(2 * i), b = a + 1, c = a + 2, d = a + 3;
      twoSided(a, c, d);
      twoSided(a, d, b);
    }
  }
  return model;
}

StaticModel MakeSceneCrate(int look) {
  static const char* const kNames[] = {"Crate", "CrateDamaged", "CrateWrecked"};
  // Keeps the index inside kNames: -1 gives the whole crate and 5 the wrecked one.
  look = look < 0 ? 0 : look > 2 ? 2 : look;
  StaticModel model;
  model.path = std::string("Actors\\Objects\\") + kNames[look] + ".act";
  model.mesh.name = kNames[look];
  Shapes s(model.mesh);
  // The level's own plank and metal pictures: the crate looks like the
  // crates built into the level.
  const int wood = s.Material("Textures\\Level\\Planks.tga"), metal = s.Material("Textures\\Level\\Metal.tga");
  // h is half the crate's edge, so it is 90 cm wide and, centred at y = h, stands on the ground; e
  // is half the width of a metal bar.
  const float h = 0.45f, e = 0.03f;
  // A plank as a slab: centre, its long direction with half length, its
  // width direction with half width.
  auto plank = [&](const Vec3& c, const Vec3& along, float half, const Vec3& across, float width, int mat) {
    // Slab scales by these directions as they come, so they are normalised to keep the half length
    // and half width in metres. They need not be exactly at right angles; the board is then
    // slightly skewed.
    const Vec3 u = Vec3Normalize(along), v = Vec3Normalize(across);
    s.Slab({{-half, -width}, {half, -width}, {half, width}, {-half, width}}, c, u, v, 0.03f, mat);
  };
  if (look == 0) {
    s.BoxAt({0, h, 0}, {h, h, h}, wood);
    // Metal edges along the four upright corners and round the lid.
    for (float x : {-h, h})
      for (float z : {-h, h}) s.BoxAt({x, h, z}, {e, h + 0.005f, e}, metal);
    // The two heights put the bars at -0.01 to 0.05 and 0.85 to 0.91. They reach 1 cm beyond the
    // wood below and above, and past the ends of the upright edges, so no faces coincide there.
    for (float y : {0.02f, 2 * h - 0.02f}) {
      s.BoxAt({0, y, -h}, {h, e, e}, metal);
      s.BoxAt({0, y, h}, {h, e, e}, metal);
      s.BoxAt({-h, y, 0}, {e, e, h}, metal);
      s.BoxAt({h, y, 0}, {e, e, h}, metal);
    }
  } else if (look == 1) {
    // Knocked about: the body sunk at one side, the lid torn loose and askew.
    s.BoxAt({0, h * 0.8f, 0}, {h, h * 0.8f, h}, wood);
    for (float x : {-h, h})
      for (float z : {-h, h}) s.BoxAt({x, h * 0.8f, z}, {e, h * 0.8f + 0.005f, e}, metal);
    s.BoxAt({0, 0.02f, -h}, {h, e, e}, metal);
    s.BoxAt({0, 0.02f, h}, {h, e, e}, metal);
    // Centred 8 cm above the sunken top. The slope of the long direction lifts one end by about 11
    // cm and lowers the other as much, so the low end meets the body.
    plank({0.05f, 2 * h * 0.8f + 0.08f, 0.02f}, {1, 0.25f, 0.1f}, h * 1.02f, {0.1f, 0.05f, -1}, h * 0.95f, wood);
    plank({0.3f, 0.1f, h + 0.25f}, {1, 0, 0.3f}, 0.35f, {0.05f, 1, 0}, 0.06f, wood);
  } else {
    // Wrecked: a broken bottom and the planks strewn around it.
    s.BoxAt({0, 0.12f, 0}, {h, 0.12f, h}, wood);
    // Just two opposite corner posts remain, 40 and 20 cm high, both standing on the ground.
    s.BoxAt({-h, 0.2f, -h}, {e, 0.2f, e}, metal);
    s.BoxAt({h, 0.1f, h}, {e, 0.1f, e}, metal);
    // The rows below are filled in by position, so the member order has to stay centre, long
    // direction, width direction, half length.
    const struct {
      Vec3 c, along, across;
      float half;
    } kPlanks[] = {
        {{0.75f, 0.06f, 0.1f}, {0.2f, 0.1f, 1}, {1, 0.3f, 0}, 0.42f},
        {{-0.7f, 0.08f, -0.2f}, {0.1f, 0.15f, 1}, {1, -0.2f, 0.05f}, 0.4f},
        {{0.1f, 0.05f, 0.8f}, {1, 0.05f, 0.3f}, {0, 1, 0.1f}, 0.38f},
        {{-0.2f, 0.3f, -0.1f}, {1, 0.4f, 0.2f}, {0.1f, 0.2f, -1}, 0.45f},
    };
    for (const auto& p : kPlanks) plank(p.c, p.along, p.half, p.across, 0.07f, wood);
  }
  return model;
}

StaticModel MakeSelectionStand() {
  StaticModel model;
  model.path = "Actors\\SelectCharHUD\\small_new.act";
  model.mesh.name = "small_new";
  Shapes s(model.mesh);
  // A round plinth whose top is the floor the soldiers stand on, and a
  // low rim of teeth: its texture is solid only on the teeth, the game
  // draws it alpha-tested.
  const float radius = 7.0f;
  s.Tube({0, -0.3f, 0}, {0, 0, 0}, radius, radius, 48, s.Material("select_stand.tga"));
  // Open at both ends, or a cap would cover the floor. It stands 5 cm outside the plinth. The
  // picture goes once round the whole ring and repeats 0.4 * 4 = 1.6 times over its height.
  s.Tube({0, 0, 0}, {0, 0.4f, 0}, radius + 0.05f, radius + 0.05f, 48, s.Material("select_rim.tga"), false, false);
  return model;
}

StaticModel MakeQuestionMark() {
  StaticModel model;
  // Path and mesh name are set here, while the mesh is returned empty and without points.
  model.path = "Actors\\voprosik.act";
  model.mesh.name = "voprosik";
  return model;  // the glyph's mesh is made by StaticModels.cpp from a font
}

}  // namespace demo
