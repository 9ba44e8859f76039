// 3D previews: an actor's or an item's model turning in a rectangle of the
// screen (the personal-info screen, the item information window). The
// preview keeps the game's projection and moves its own camera so that the
// model's box fills the rectangle whatever the heading.
#pragma once
#include <memory>

#include "core/MathTypes.h"

class Item;
class ModelRef;
class SceneModel;

struct PreviewRect {
  float left = 0, right = 0, top = 0, bottom = 0;  // screen pixels
};

// The screen size and the game camera's fields of view (radians) a preview
// is fitted to.
struct PreviewScreen {
  float width = 800, height = 600;
  float fovX = 1.0471976f, fovY = 0.7853982f;
};
// The back buffer and the projection the game draws with now.
PreviewScreen CurrentPreviewScreen();

// Where the preview camera looks and from how far; the picture's middle is
// moved to the rectangle's middle by `shiftX`, `shiftY` (in the projected
// -1 .. 1 range, y up), so the camera itself looks straight at the model
// and a turning model stays in its frame.
struct PreviewFraming {
  float distance = 1, shiftX = 0, shiftY = 0;
  Vec3 centre;
  // Added to the heading: a quarter turn for an item lying along z, so
  // that heading 0 shows its long side.
  float baseHeading = 0;
};

// Fits a model-space box (moved by `translation`) into the rectangle. An
// item keeps at least 0.5 away and shows its long side at heading 0.
PreviewFraming FitPreviewBox(const Vec3& min, const Vec3& max, const Vec3& translation, bool item,
                             const PreviewRect& rect, const PreviewScreen& screen);
// The camera on its circle around the centre at `heading` (radians) and
// `zoom` times the distance: its eye, view and projection.
void PreviewMatrices(const PreviewFraming& f, const PreviewScreen& screen, float heading, float zoom, Vec3& eye,
                     Matrix4& view, Matrix4& projection);
// The next heading after `dt` seconds at `rate` radians a second, in [0, 2 pi).
float StepPreviewHeading(float heading, float rate, float dt);

class ModelPreview {
 public:
  virtual ~ModelPreview() = default;
  // Turns the model by the turn rate (radians a second).
  void Step(float dt) { heading = StepPreviewHeading(heading, turnRate, dt); }
  const PreviewRect& Rect() const { return rect_; }
  const PreviewFraming& Framing() const { return framing_; }
  const PreviewScreen& Screen() const { return screen_; }
  virtual SceneModel* Model() const = 0;
  // Draws the model (and what hangs on it) with the preview camera over
  // whatever the frame holds; the caller's camera stays as it was.
  void Draw();

  float zoom = 1, heading = 0, turnRate = 0.6f;

 protected:
  explicit ModelPreview(const PreviewRect& rect) : rect_(rect) {}
  void FitModel(bool item, const PreviewScreen& screen);

  PreviewRect rect_;
  PreviewFraming framing_;
  PreviewScreen screen_;
};

// An actor's body, drawn where it stands (the camera goes round it).
class ActorPreview : public ModelPreview {
 public:
  ActorPreview(const PreviewRect& rect, SceneModel* model);
  // Zoom back to 1, heading 0, framing from the model's box.
  void Fit(const PreviewScreen& screen = CurrentPreviewScreen());
  SceneModel* Model() const override { return model_; }

 private:
  SceneModel* model_;
};

// An item's model of its own, with its add-ons and loaded magazine hung on
// their points; it stays out of the level's drawing.
class ItemPreview : public ModelPreview {
 public:
  ItemPreview(float left, float right, float top, float bottom, Item* item);
  // Takes the add-on models off and gives the model back.
  ~ItemPreview() override;
  void Fit(const PreviewScreen& screen = CurrentPreviewScreen());
  SceneModel* Model() const override;
  Item* GetItem() const { return item_; }

 private:
  Item* item_;
  std::unique_ptr<ModelRef> model_;
};
