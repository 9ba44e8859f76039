#include "tactical/hud/ModelPreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Log.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/ModelRef.h"
#include "models/PreviewScene.h"
#include "models/SceneModel.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {

constexpr float kItemNearest = 0.5f;

// The model and everything hung on it, parents first.
void Collect(SceneModel* m, std::vector<SceneModel*>& out) {
  if (!m) return;
  out.push_back(m);
  for (SceneModel* c : m->Children()) Collect(c, out);
}

// The box a preview frames: a body's vertices, else the box widened by
// add-ons, else the loaded one.
void ModelBox(const SceneModel& m, Vec3& min, Vec3& max) {
  if (m.skinned) {
    m.skinned->Model().ComputeBounds(min, max);
    return;
  }
  min = m.localMin, max = m.localMax;
  if (max.x <= min.x && max.y <= min.y && max.z <= min.z) min = m.loadedMin, max = m.loadedMax;
}

}  // namespace

PreviewScreen CurrentPreviewScreen() {
  PreviewScreen s;
  s.width = float(std::max(1, gRender.screenWidth));
  s.height = float(std::max(1, gRender.screenHeight));
  // The projection holds cot(fov / 2) on its diagonal.
  const float px = gRender.projection.m[0][0], py = gRender.projection.m[1][1];
  if (px > 0 && py > 0 && std::isfinite(px) && std::isfinite(py)) {
    s.fovX = 2 * std::atan(1 / px);
    s.fovY = 2 * std::atan(1 / py);
  }
  return s;
}

PreviewFraming FitPreviewBox(const Vec3& min, const Vec3& max, const Vec3& translation, bool item,
                             const PreviewRect& rect, const PreviewScreen& screen) {
  PreviewFraming f;
  float w = std::fabs(max.x - min.x), h = std::fabs(max.y - min.y), d = std::fabs(max.z - min.z);
  // An item lies with its longer side across the view.
  if (item && d > w) {
    std::swap(w, d);
    f.baseHeading = 1.5707963f;
  }
  const float rw = std::max(1.0f, rect.right - rect.left), rh = std::max(1.0f, rect.bottom - rect.top);
  const float tx = std::tan(screen.fovX / 2), ty = std::tan(screen.fovY / 2);
  // Far enough for the box's widest turn to fill the rectangle, plus its
  // turning radius: the nearest corner of a turning box comes that much
  // nearer, and at the centre's depth alone it would leave the frame.
  const float across = std::sqrt(w * w + d * d);
  f.distance =
      std::max(across * (screen.width / rw) / (2 * tx), std::sqrt(h * h + d * d) * (screen.height / rh) / (2 * ty)) +
      across / 2;
  if (item) {
    if (f.distance < 0.3f) f.distance *= 2;
    f.distance = std::max(f.distance, kItemNearest);
  }
  f.shiftX = (rect.left + rect.right - screen.width) / screen.width;
  f.shiftY = (screen.height - rect.top - rect.bottom) / screen.height;
  f.centre = (min + max) * 0.5f + translation;
  return f;
}

void PreviewMatrices(const PreviewFraming& f, const PreviewScreen& screen, float heading, float zoom, Vec3& eye,
                     Matrix4& view, Matrix4& projection) {
  const float r = f.distance * zoom, a = heading + f.baseHeading;
  eye = f.centre + Vec3(std::sin(a) * r, 0, -std::cos(a) * r);
  MatrixLookAtLH(view, eye, f.centre, Vec3(0, 1, 0));
  const float tx = std::tan(screen.fovX / 2), ty = std::tan(screen.fovY / 2);
  MatrixPerspectiveFovLH(projection, screen.fovY, tx / ty, 0.05f, std::max(10.0f, 4 * r));
  // Moves the picture's middle: x' = x + shift w (w is the view depth).
  for (int i = 0; i < 4; ++i) {
    projection.m[i][0] += f.shiftX * projection.m[i][3];
    projection.m[i][1] += f.shiftY * projection.m[i][3];
  }
}

float StepPreviewHeading(float heading, float rate, float dt) {
  if (!std::isfinite(dt) || !std::isfinite(rate)) return heading;
  float h = std::fmod(heading + rate * dt, kTwoPi);
  if (h < 0) h += kTwoPi;
  return h;
}

void ModelPreview::FitModel(bool item, const PreviewScreen& screen) {
  zoom = 1;
  heading = 0;
  framing_ = PreviewFraming{};
  screen_ = screen;
  SceneModel* m = Model();
  if (!m) return;
  Vec3 min, max;
  ModelBox(*m, min, max);
  const Matrix4& world = m->WorldMatrix();
  framing_ = FitPreviewBox(min, max, Vec3(world.m[3][0], world.m[3][1], world.m[3][2]), item, rect_, screen);
}

void ModelPreview::Draw() {
  d3d::Device* dev = gRender.device;
  SceneModel* m = Model();
  if (!dev || !m) return;
  Vec3 eye;
  Matrix4 view, projection;
  PreviewMatrices(framing_, screen_, heading, zoom, eye, view, projection);
  d3d::D3DMATRIX savedView{}, savedProjection{};
  dev->GetTransform(d3d::D3DTS_VIEW, &savedView);
  dev->GetTransform(d3d::D3DTS_PROJECTION, &savedProjection);
  // Nothing of the level may cover the model.
  dev->Clear(0, nullptr, d3d::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  std::vector<SceneModel*> models;
  Collect(m, models);
  const std::uint8_t shown = m->visible;
  m->visible = 1;
  DrawLitModels(models.data(), int(models.size()), view, projection, eye);
  m->visible = shown;
  dev->SetTransform(d3d::D3DTS_VIEW, &savedView);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &savedProjection);
}

ActorPreview::ActorPreview(const PreviewRect& rect, SceneModel* model) : ModelPreview(rect), model_(model) { Fit(); }

void ActorPreview::Fit(const PreviewScreen& screen) { FitModel(false, screen); }

ItemPreview::ItemPreview(float left, float right, float top, float bottom, Item* item)
    : ModelPreview(PreviewRect{left, right, top, bottom}), item_(item) {
  const std::string name = item && item->This ? item->This->GetModelName(item->AltMode != 0) : std::string();
  if (name.empty() || name == "None") {
    LogMessage(4, "Item preview: %s has no model", item && item->This ? item->This->Name.c_str() : "no item");
    return;
  }
  model_ = std::make_unique<ModelRef>();
  // Hidden: the level's drawing passes it by; the preview shows it itself.
  model_->Load(name, 1, 0, true, false);
  if (!model_->IsLoaded() || model_->IsMissing()) {
    LogMessage(4, "Item preview: no model %s", name.c_str());
    model_.reset();
    return;
  }
  const Matrix4 identity = Matrix4::Identity();
  model_->Model()->SetWorldMatrix(&identity);
  item_->AttachModels(model_.get());
  Fit();
}

ItemPreview::~ItemPreview() {
  if (item_ && model_) item_->DetachModelsFromParent(model_.get(), false);
}

void ItemPreview::Fit(const PreviewScreen& screen) { FitModel(true, screen); }

SceneModel* ItemPreview::Model() const { return model_ ? model_->Model() : nullptr; }
