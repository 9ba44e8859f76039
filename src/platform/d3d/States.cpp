/*
 * Keeps the device's render, texture, transform, light and clip plane state, and the state blocks
 * that record, capture and replay it. A setter checks its arguments, then writes either to the
 * block being recorded, with a mask bit for the setting, or to the live state, with a dirty bit
 * for its group. The getters read the live state only. A block comes from BeginStateBlock and
 * EndStateBlock, or from CreateStateBlock, which picks the masks by type and then copies the live
 * values; applying it sends the masked values back through the setters. Textures and buffers are
 * reference counted, and a block holds references of its own.
 */
#include "platform/d3d/DeviceCore.h"

#include <cstring>

namespace plat::d3d {

namespace {

// Render states that belong to the vertex part of the pipeline (for vertex
// and pixel state blocks); a few belong to both.
bool IsVertexRenderState(RenderState s) {
  switch (s) {
    case D3DRS_SHADEMODE:
    case D3DRS_CULLMODE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_PATCHEDGESTYLE:
    case D3DRS_PATCHSEGMENTS:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_TWEENFACTOR:
      return true;
    default:
      return false;
  }
}
// A state missing from the vertex list counts as pixel state, so none is left out of both kinds of
// block. The five cases named here are in the vertex list too and need their own entry, since the
// default would turn them down.
bool IsPixelRenderState(RenderState s) {
  switch (s) {
    case D3DRS_SHADEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_FOGTABLEMODE:
      return true;
    default:
      return !IsVertexRenderState(s);
  }
}
bool IsVertexStageState(TextureStageState s) { return s == D3DTSS_TEXCOORDINDEX || s == D3DTSS_TEXTURETRANSFORMFLAGS; }

}  // namespace

// ---------------------------------------------------------------- state blocks

StateBlock::StateBlock() { std::memset(&values, 0, sizeof values); }

// The block owns one reference for each non-null pointer in values and gives them back here. The
// constructor zeroes values, so slots that were not written are null and skipped.
StateBlock::~StateBlock() {
  for (CoreTexture* t : values.textures)
    if (t) t->Release();
  for (StreamSource& s : values.streams)
    if (s.buffer) s.buffer->Release();
  if (values.indices) values.indices->Release();
}

// The new texture is referenced before the old one is released: if both are the same object and
// the block holds its last reference, the other order would destroy it. The mask bit is set for
// null too, so a block can record the unbinding of a stage.
void StateBlock::SetTexture(int stage, CoreTexture* t) {
  if (t) t->AddRef();
  CoreTexture* old = values.textures[stage];
  values.textures[stage] = t;
  textures.set(stage);
  if (old) old->Release();
}

void StateBlock::SetStream(int stream, CoreVertexBuffer* b, std::uint32_t stride) {
  if (b) b->AddRef();
  CoreVertexBuffer* old = values.streams[stream].buffer;
  values.streams[stream] = StreamSource{b, stride};
  streams.set(stream);
  if (old) old->Release();
}

// The base vertex index shares the buffer's flag, so applying the block restores both together.
void StateBlock::SetIndices(CoreIndexBuffer* b, std::uint32_t base) {
  if (b) b->AddRef();
  CoreIndexBuffer* old = values.indices;
  values.indices = b;
  values.baseVertexIndex = base;
  indices = true;
  if (old) old->Release();
}

// Counts mask bits, with each bool adding 0 or 1: two render states, one stream and a material
// give 4. A light and its enable switch count separately.
std::size_t StateBlock::Count() const {
  std::size_t n = rs.count() + textures.count() + transforms.count() + lights.count() + lightEnable.count() +
                  clipPlanes.count() + streams.count() + vsConst.count() + psConst.count() + material + viewport +
                  indices + vertexShader + pixelShader;
  for (const auto& t : tss) n += t.count();
  return n;
}

// ---------------------------------------------------------------- states

HRESULT DeviceCore::SetRenderState(RenderState s, std::uint32_t value) {
  if (s >= D3DRS_COUNT) return Invalid("SetRenderState", "unknown state");
  if (tracing) Trace("SetRenderState %s %u", RenderStateName(s), value);
  if (recording_) {
    recording_->rs.set(s);
    recording_->values.rs[s] = value;
    return D3D_OK;
  }
  // Setting the value already held does not mark the group as changed.
  if (state_.rs[s] != value) {
    state_.rs[s] = value;
    dirty_ |= kDirtyRenderStates;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetRenderState(RenderState s, std::uint32_t* value) {
  if (s >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.rs[s];
  return D3D_OK;
}

HRESULT DeviceCore::SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) {
  if (!CheckStage("SetTextureStageState", stage) || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  if (tracing) Trace("SetTextureStageState %u %s %u", stage, StageStateName(type), value);
  if (recording_) {
    recording_->tss[stage].set(type);
    recording_->values.tss[stage][type] = value;
    return D3D_OK;
  }
  if (state_.tss[stage][type] != value) {
    state_.tss[stage][type] = value;
    dirty_ |= kDirtyStageStates;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t* value) {
  if (stage >= kMaxTextureStages || type >= D3DTSS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.tss[stage][type];
  return D3D_OK;
}

HRESULT DeviceCore::SetTexture(std::uint32_t stage, Texture* texture) {
  if (!CheckStage("SetTexture", stage)) return D3DERR_INVALIDCALL;
  auto* t = static_cast<CoreTexture*>(texture);
  if (tracing) Trace("SetTexture %u %p", stage, static_cast<void*>(t));
  // Tested before the recording branch, so a block cannot take in another device's texture either.
  // Null passes and unbinds the stage.
  if (t && t->device != this) return Invalid("SetTexture", "the texture belongs to no device or another one");
  if (recording_) {
    recording_->SetTexture(static_cast<int>(stage), t);
    return D3D_OK;
  }
  if (state_.textures[stage] == t) return D3D_OK;
  // The device holds its own reference to a bound texture, so the caller may release theirs. The
  // old texture is released last, when the slot no longer points to it, because that release may
  // destroy it.
  if (t) t->AddRef();
  CoreTexture* old = state_.textures[stage];
  state_.textures[stage] = t;
  dirty_ |= kDirtyTextures;
  if (old) old->Release();
  return D3D_OK;
}

HRESULT DeviceCore::GetTexture(std::uint32_t stage, Texture** texture) {
  if (stage >= kMaxTextureStages || !texture) return D3DERR_INVALIDCALL;
  *texture = state_.textures[stage];
  // The caller gets a reference of its own and must release it; an empty stage gives null with
  // D3D_OK.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT DeviceCore::SetTransform(TransformState s, const D3DMATRIX* m) {
  if (s >= D3DTS_COUNT || !m) return Invalid("SetTransform", "unknown transform or no matrix");
  if (tracing) Trace("SetTransform %s", TransformName(s));
  if (recording_) {
    recording_->transforms.set(s);
    recording_->values.transforms[s] = *m;
    return D3D_OK;
  }
  state_.transforms[s] = *m;
  // World, view and projection have a bit each. Whatever else passes the range check is treated as
  // a texture matrix, so a new kind of transform would need its own case here.
  dirty_ |= s == D3DTS_WORLD        ? kDirtyWorld
            : s == D3DTS_VIEW       ? kDirtyView
            : s == D3DTS_PROJECTION ? kDirtyProjection
                                    : kDirtyTextureTransforms;
  return D3D_OK;
}

HRESULT DeviceCore::GetTransform(TransformState s, D3DMATRIX* m) {
  if (s >= D3DTS_COUNT || !m) return D3DERR_INVALIDCALL;
  *m = state_.transforms[s];
  return D3D_OK;
}

HRESULT DeviceCore::SetLight(std::uint32_t index, const D3DLIGHT8* light) {
  if (index >= kMaxLights || !light) return Invalid("SetLight", "light index out of range or no light");
  if (tracing) Trace("SetLight %u type %u", index, light->Type);
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return Invalid("SetLight", "light type");
  if (recording_) {
    recording_->lights.set(index);
    recording_->values.lights[index] = *light;
    return D3D_OK;
  }
  // The light is stored without a comparison, so setting an equal one still marks the lights
  // dirty.
  state_.lights[index] = *light;
  dirty_ |= kDirtyLights;
  return D3D_OK;
}

HRESULT DeviceCore::GetLight(std::uint32_t index, D3DLIGHT8* light) {
  if (index >= kMaxLights || !light) return D3DERR_INVALIDCALL;
  *light = state_.lights[index];
  return D3D_OK;
}

HRESULT DeviceCore::LightEnable(std::uint32_t index, bool enable) {
  if (index >= kMaxLights) return Invalid("LightEnable", "light index out of range");
  if (tracing) Trace("LightEnable %u %d", index, enable ? 1 : 0);
  if (recording_) {
    recording_->lightEnable.set(index);
    recording_->values.lightEnabled[index] = enable;
    return D3D_OK;
  }
  if (state_.lightEnabled[index] != enable) {
    state_.lightEnabled[index] = enable;
    dirty_ |= kDirtyLights;
  }
  return D3D_OK;
}

HRESULT DeviceCore::GetLightEnable(std::uint32_t index, bool* enable) {
  if (index >= kMaxLights || !enable) return D3DERR_INVALIDCALL;
  *enable = state_.lightEnabled[index];
  return D3D_OK;
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return Invalid("SetMaterial", "no material");
  if (tracing) Trace("SetMaterial");
  if (recording_) {
    recording_->material = true;
    recording_->values.material = *material;
    return D3D_OK;
  }
  state_.material = *material;
  dirty_ |= kDirtyMaterial;
  return D3D_OK;
}

HRESULT DeviceCore::GetMaterial(D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT DeviceCore::SetClipPlane(std::uint32_t index, const float* plane) {
  if (index >= kMaxClipPlanes || !plane) return Invalid("SetClipPlane", "plane index out of range or no plane");
  // The plane must point to four floats; their 16 bytes are copied, so the caller's array need not
  // outlive the call.
  if (tracing) Trace("SetClipPlane %u %g %g %g %g", index, plane[0], plane[1], plane[2], plane[3]);
  if (recording_) {
    recording_->clipPlanes.set(index);
    std::memcpy(recording_->values.clipPlanes[index], plane, 16);
    return D3D_OK;
  }
  std::memcpy(state_.clipPlanes[index], plane, 16);
  dirty_ |= kDirtyClipPlanes;
  return D3D_OK;
}

HRESULT DeviceCore::GetClipPlane(std::uint32_t index, float* plane) {
  if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(plane, state_.clipPlanes[index], 16);
  return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

HRESULT DeviceCore::BeginStateBlock() {
  if (tracing) Trace("BeginStateBlock");
  // Blocks do not nest: recording_ holds the one open block, and replacing it would drop what has
  // been recorded so far.
  if (recording_) return Invalid("BeginStateBlock", "a block is being recorded already");
  recording_ = std::make_unique<StateBlock>();
  return D3D_OK;
}

HRESULT DeviceCore::EndStateBlock(std::uint32_t* token) {
  if (tracing) Trace("EndStateBlock");
  if (!token) return D3DERR_INVALIDCALL;
  *token = 0;
  if (!recording_) return Invalid("EndStateBlock", "no block is being recorded");
  const std::uint32_t t = nextBlock_++;
  // Moving the pointer out leaves recording_ null, and that alone ends the recording: the next
  // setter call writes to the live state again.
  blocks_[t] = std::move(recording_);
  *token = t;
  return D3D_OK;
}

// Sets only the masks; CaptureInto supplies the values. The vertex and pixel types take their
// share of the render and stage states plus their shader and its constants, and the vertex type
// the lights as well. Textures, transforms, streams and the other shared settings go into the full
// type alone.
void DeviceCore::FillBlock(StateBlock& b, StateBlockType type) {
  const bool all = type == D3DSBT_ALL;
  const bool pixel = all || type == D3DSBT_PIXELSTATE;
  const bool vertex = all || type == D3DSBT_VERTEXSTATE;
  for (int s = 0; s < static_cast<int>(D3DRS_COUNT); ++s) {
    auto rs = static_cast<RenderState>(s);
    if ((pixel && IsPixelRenderState(rs)) || (vertex && IsVertexRenderState(rs))) b.rs.set(s);
  }
  for (int st = 0; st < kMaxTextureStages; ++st)
    for (int s = 0; s < static_cast<int>(D3DTSS_COUNT); ++s) {
      const bool v = IsVertexStageState(static_cast<TextureStageState>(s));
      // The two texture coordinate states go to vertex blocks and the rest to pixel blocks; the
      // full type has both flags set and takes them all.
      if ((pixel && !v) || (vertex && v)) b.tss[st].set(s);
    }
  if (pixel) {
    b.pixelShader = true;
    b.psConst.set();
  }
  if (vertex) {
    b.lights.set();
    b.lightEnable.set();
    b.vertexShader = true;
    b.vsConst.set();
  }
  if (all) {
    b.textures.set();
    b.transforms.set();
    b.material = true;
    b.viewport = true;
    b.clipPlanes.set();
    b.streams.set();
    b.indices = true;
  }
}

// Copies the live value for each mask bit that is set and leaves the masks and the other values as
// they are, so it serves both to fill a new block and to refresh an old one.
void DeviceCore::CaptureInto(StateBlock& b) {
  DeviceState& v = b.values;
  for (int s = 0; s < static_cast<int>(D3DRS_COUNT); ++s)
    if (b.rs[s]) v.rs[s] = state_.rs[s];
  for (int st = 0; st < kMaxTextureStages; ++st) {
    for (int s = 0; s < static_cast<int>(D3DTSS_COUNT); ++s)
      if (b.tss[st][s]) v.tss[st][s] = state_.tss[st][s];
    // Textures and buffers go through the block's own setters so that it takes a reference to the
    // new object and drops the one it held. With a plain pointer copy the destructor would release
    // a reference the block had not taken.
    if (b.textures[st]) b.SetTexture(st, state_.textures[st]);
  }
  for (int s = 0; s < static_cast<int>(D3DTS_COUNT); ++s)
    if (b.transforms[s]) v.transforms[s] = state_.transforms[s];
  for (int i = 0; i < kMaxLights; ++i) {
    if (b.lights[i]) v.lights[i] = state_.lights[i];
    if (b.lightEnable[i]) v.lightEnabled[i] = state_.lightEnabled[i];
  }
  if (b.material) v.material = state_.material;
  if (b.viewport) v.viewport = state_.viewport;
  for (int i = 0; i < kMaxClipPlanes; ++i)
    if (b.clipPlanes[i]) std::memcpy(v.clipPlanes[i], state_.clipPlanes[i], 16);
  for (int i = 0; i < kMaxStreams; ++i)
    if (b.streams[i]) b.SetStream(i, state_.streams[i].buffer, state_.streams[i].stride);
  if (b.indices) b.SetIndices(state_.indices, state_.baseVertexIndex);
  if (b.vertexShader) v.vertexShader = state_.vertexShader;
  if (b.pixelShader) v.pixelShader = state_.pixelShader;
  for (int i = 0; i < kMaxVertexShaderConstants; ++i)
    if (b.vsConst[i]) std::memcpy(v.vsConst[i], state_.vsConst[i], 16);
  for (int i = 0; i < kMaxPixelShaderConstants; ++i)
    if (b.psConst[i]) std::memcpy(v.psConst[i], state_.psConst[i], 16);
}

// Goes through the ordinary setters, so that their checks, reference counting and dirty bits apply
// here as well. Their results are not looked at: if one refuses a value, such as the handle of a
// shader deleted since, that live setting stays as it was and the rest of the block still applies.
void DeviceCore::ApplyBlock(const StateBlock& b) {
  const DeviceState& v = b.values;
  for (int s = 0; s < static_cast<int>(D3DRS_COUNT); ++s)
    if (b.rs[s]) SetRenderState(static_cast<RenderState>(s), v.rs[s]);
  for (std::uint32_t st = 0; st < kMaxTextureStages; ++st) {
    for (int s = 0; s < static_cast<int>(D3DTSS_COUNT); ++s)
      if (b.tss[st][s]) SetTextureStageState(st, static_cast<TextureStageState>(s), v.tss[st][s]);
    if (b.textures[st]) SetTexture(st, v.textures[st]);
  }
  for (int s = 0; s < static_cast<int>(D3DTS_COUNT); ++s)
    if (b.transforms[s]) SetTransform(static_cast<TransformState>(s), &v.transforms[s]);
  for (std::uint32_t i = 0; i < kMaxLights; ++i) {
    if (b.lights[i]) SetLight(i, &v.lights[i]);
    if (b.lightEnable[i]) LightEnable(i, v.lightEnabled[i]);
  }
  if (b.material) SetMaterial(&v.material);
  if (b.viewport) {
    // A viewport larger than the current target (a block captured on another
    // target) is cut to the target rather than refused.
    D3DVIEWPORT8 vp = v.viewport;
    // The origin is clamped first because the size limits depend on it. On a 640 by 480 target, X
    // 100 with width 640 becomes width 540, and X 700 becomes 639 with a width of at most 1. With
    // no target the viewport is passed on as it is.
    if (target_) {
      vp.X = std::min(vp.X, target_->width - 1);
      vp.Y = std::min(vp.Y, target_->height - 1);
      vp.Width = std::min(vp.Width, target_->width - vp.X);
      vp.Height = std::min(vp.Height, target_->height - vp.Y);
    }
    SetViewport(&vp);
  }
  for (std::uint32_t i = 0; i < kMaxClipPlanes; ++i)
    if (b.clipPlanes[i]) SetClipPlane(i, v.clipPlanes[i]);
  for (std::uint32_t i = 0; i < kMaxStreams; ++i)
    if (b.streams[i]) SetStreamSource(i, v.streams[i].buffer, v.streams[i].stride);
  if (b.indices) SetIndices(v.indices, v.baseVertexIndex);
  if (b.vertexShader) SetVertexShader(v.vertexShader);
  if (b.pixelShader) SetPixelShader(v.pixelShader);
  // Constants are sent one register at a time, since the mask may have gaps.
  for (std::uint32_t i = 0; i < kMaxVertexShaderConstants; ++i)
    if (b.vsConst[i]) SetVertexShaderConstant(i, v.vsConst[i], 1);
  for (std::uint32_t i = 0; i < kMaxPixelShaderConstants; ++i)
    if (b.psConst[i]) SetPixelShaderConstant(i, v.psConst[i], 1);
}

HRESULT DeviceCore::CreateStateBlock(StateBlockType type, std::uint32_t* token) {
  if (tracing) Trace("CreateStateBlock %u", type);
  if (!token) return D3DERR_INVALIDCALL;
  *token = 0;
  if (type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return Invalid("CreateStateBlock", "unknown block type");
  if (recording_) return Invalid("CreateStateBlock", "a block is being recorded");
  auto b = std::make_unique<StateBlock>();
  // The order matters: CaptureInto copies only what FillBlock has marked, so the other way round
  // the block would hold marks over zeroed values.
  FillBlock(*b, type);
  CaptureInto(*b);
  const std::uint32_t t = nextBlock_++;
  blocks_[t] = std::move(b);
  *token = t;
  return D3D_OK;
}

HRESULT DeviceCore::ApplyStateBlock(std::uint32_t token) {
  if (tracing) Trace("ApplyStateBlock %u", token);
  auto it = blocks_.find(token);
  if (it == blocks_.end()) {
    LogD3D(5, "ApplyStateBlock: no block %u", token);
    return D3DERR_INVALIDCALL;
  }
  // The old setting is saved and put back, so tracing that was off stays off.
  const bool was = tracing;
  tracing = false;  // the block's own Set calls are not logged one by one
  ApplyBlock(*it->second);
  tracing = was;
  return D3D_OK;
}

HRESULT DeviceCore::CaptureStateBlock(std::uint32_t token) {
  if (tracing) Trace("CaptureStateBlock %u", token);
  auto it = blocks_.find(token);
  if (it == blocks_.end()) {
    LogD3D(5, "CaptureStateBlock: no block %u", token);
    return D3DERR_INVALIDCALL;
  }
  if (recording_) return Invalid("CaptureStateBlock", "a block is being recorded");
  // Refreshes the settings the block already covers; it does not gain or lose any.
  CaptureInto(*it->second);
  return D3D_OK;
}

HRESULT DeviceCore::DeleteStateBlock(std::uint32_t token) {
  if (tracing) Trace("DeleteStateBlock %u", token);
  // Erasing runs the block's destructor, which releases its textures and buffers. Settings it
  // applied earlier stay in force.
  if (blocks_.erase(token) == 0) {
    LogD3D(5, "DeleteStateBlock: no block %u", token);
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// The block stays owned by blocks_, so the pointer is good until the block is deleted. One still
// being recorded has no token yet and cannot be found here.
const StateBlock* DeviceCore::FindStateBlock(std::uint32_t token) const {
  auto it = blocks_.find(token);
  return it == blocks_.end() ? nullptr : it->second.get();
}

}  // namespace plat::d3d
