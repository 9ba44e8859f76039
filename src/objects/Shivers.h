// Glass splinters: the 10 to 19 small shards a breaking window pane bursts
// into, thrown out of the pane (hit by a body or a shot) or pushed by the
// blast that broke it, then left to the physics step. They are short-lived
// world objects of the level's object list and the ring of transient objects.
#pragma once

class CollisionObject;
class Texture;
struct CollideTri;
struct Vec3;

// Splinters of a pane hit by a moving body or a shot: the triangle gives the
// pane's normal and, through its owner mesh, the pane's box. Returns the
// number made (0 without a triangle).
int SpawnShiversFromTriangle(const CollideTri* triangle, Texture* texture, bool settle);
// Splinters of a pane broken by an explosion: the mesh gives the box, the
// triangle (when given) the orientation; the blast pushes each one.
int SpawnShiversInBox(const CollisionObject* mesh, const CollideTri* triangle, const Vec3& blastCentre,
                      float blastPower, Texture* texture, bool settle);

// The splinter models "Shivers\Shiver1.act" .. "Shivers\Shiver17.act".
inline constexpr int kShiverModels = 17;
