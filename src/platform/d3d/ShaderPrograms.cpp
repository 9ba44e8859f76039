/*
 * Creates, deletes, selects and looks up vertex and pixel shader programs, and reads and writes
 * their constant registers. The create calls hand a program to the backend and file it under a new
 * handle, which the set calls check against the maps before storing it. While a state block is
 * being recorded, the set calls write to that block and leave the live state and its dirty bits
 * alone; the get calls read the live state even then. The maps own the programs, so a pointer from
 * a look-up is good only until that program is deleted.
 */
#include "platform/d3d/DeviceCore.h"

#include <cstring>

namespace plat::d3d {

// The vertex and pixel variants differ only in their tables, so each call
// goes through one template over the bank of constants or the program map.

namespace {

template <std::size_t N>
bool ConstantsInRange(const void* data, std::uint32_t reg, std::uint32_t count) {
  // The sum is taken in 64 bits because in 32 a register of 0xFFFFFFFF with a count of 2 would
  // wrap to 1 and pass. Null data fails even for a count of 0.
  return data && static_cast<std::uint64_t>(reg) + count <= N;
}

template <std::size_t N>
HRESULT GetConstants(const float (&state)[N][4], std::uint32_t reg, void* data, std::uint32_t count) {
  if (!ConstantsInRange<N>(data, reg, count)) return D3DERR_INVALIDCALL;
  // One register is four floats, 16 bytes.
  std::memcpy(data, state[reg], 16u * count);
  return D3D_OK;
}

// The return type is taken from the map's own smart pointer, so const and non-const look-ups share
// this body; an unknown handle gives null.
template <class Map>
auto FindProgram(Map& programs, std::uint32_t handle) -> decltype(programs.begin()->second.get()) {
  auto it = programs.find(handle);
  return it == programs.end() ? nullptr : it->second.get();
}

}  // namespace

// Erasing destroys the program, so a bound handle is reset to 0 and marked dirty in the same call;
// otherwise the live state would go on naming a program that is gone.
template <class Map>
HRESULT DeviceCore::DeleteProgram(const char* call, Map& programs, std::uint32_t handle, std::uint32_t* current,
                                  std::uint64_t dirtyBit) {
  if (tracing) Trace("%s %u", call, handle);
  if (programs.erase(handle) == 0) return Invalid(call, "unknown handle");
  if (*current == handle) {
    *current = 0;
    dirty_ |= dirtyBit;
  }
  return D3D_OK;
}

HRESULT DeviceCore::CreateVertexShader(const std::uint32_t* declaration, const char* glsl, std::uint32_t* handle,
                                       std::uint32_t) {
  if (tracing) Trace("CreateVertexShader");
  if (!declaration || !glsl || !handle) return Invalid("CreateVertexShader", "missing declaration, source or handle");
  *handle = 0;
  auto p = std::make_unique<VertexShaderProgram>();
  if (!LayoutFromDeclaration(declaration, &p->layout, &p->inputMask))
    return Invalid("CreateVertexShader", "malformed vertex declaration");
  p->glsl = glsl;
  // The program enters the map only once the backend has accepted it. On failure it is freed on
  // return, the caller's handle stays 0 and no number is used up.
  HRESULT hr = BackendCreateVertexShader(*p);
  if (Failed(hr)) return hr;
  // Odd handles, so that they never collide with a flexible vertex format.
  const std::uint32_t h = (nextShader_++ << 1) | 1;
  // A counter at 5 gives handle 11 here, and the next shader of either kind starts from 6.
  vertexShaders_[h] = std::move(p);
  *handle = h;
  return D3D_OK;
}

HRESULT DeviceCore::CreatePixelShader(const char* glsl, std::uint32_t* handle) {
  if (tracing) Trace("CreatePixelShader");
  if (!glsl || !handle) return Invalid("CreatePixelShader", "missing source or handle");
  *handle = 0;
  auto p = std::make_unique<PixelShaderProgram>();
  p->glsl = glsl;
  HRESULT hr = BackendCreatePixelShader(*p);
  if (Failed(hr)) return hr;
  // Pixel handles take the shared counter as it is, since no vertex format competes with them. A
  // pixel and a vertex handle may be the same number, as each kind has its own map.
  const std::uint32_t h = nextShader_++;
  pixelShaders_[h] = std::move(p);
  *handle = h;
  return D3D_OK;
}

HRESULT DeviceCore::DeleteVertexShader(std::uint32_t handle) {
  return DeleteProgram("DeleteVertexShader", vertexShaders_, handle, &state_.vertexShader, kDirtyVertexShader);
}

HRESULT DeviceCore::DeletePixelShader(std::uint32_t handle) {
  return DeleteProgram("DeletePixelShader", pixelShaders_, handle, &state_.pixelShader, kDirtyPixelShader);
}

// The member pointers name the same setting in the live state and in the block. An unknown handle
// is refused before either is written, and selecting the current handle again sets no dirty bit.
HRESULT DeviceCore::SelectProgram(const char* call, std::uint32_t handle, bool known, std::uint32_t DeviceState::*field,
                                  bool StateBlock::*flag, std::uint64_t dirtyBit) {
  if (tracing) Trace("%s %u", call, handle);
  if (!known) return Invalid(call, "unknown program handle");
  if (recording_) {
    (*recording_).*flag = true;
    recording_->values.*field = handle;
    return D3D_OK;
  }
  if (state_.*field != handle) {
    state_.*field = handle;
    dirty_ |= dirtyBit;
  }
  return D3D_OK;
}

// A vertex shader handle is a flexible vertex format when even.
HRESULT DeviceCore::SetVertexShader(std::uint32_t handle) {
  return SelectProgram("SetVertexShader", handle, !(handle & 1) || vertexShaders_.count(handle),
                       &DeviceState::vertexShader, &StateBlock::vertexShader, kDirtyVertexShader);
}

HRESULT DeviceCore::SetPixelShader(std::uint32_t handle) {
  return SelectProgram("SetPixelShader", handle, !handle || pixelShaders_.count(handle), &DeviceState::pixelShader,
                       &StateBlock::pixelShader, kDirtyPixelShader);
}

HRESULT DeviceCore::GetVertexShader(std::uint32_t* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = state_.vertexShader;
  return D3D_OK;
}

HRESULT DeviceCore::GetPixelShader(std::uint32_t* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = state_.pixelShader;
  return D3D_OK;
}

// ---------------------------------------------------------------- constants

template <std::size_t N>
HRESULT DeviceCore::SetConstants(const char* call, float (DeviceState::*bank)[N][4], std::bitset<N> StateBlock::*mask,
                                 std::uint64_t dirtyBit, std::uint32_t reg, const void* data, std::uint32_t count) {
  if (!ConstantsInRange<N>(data, reg, count)) return Invalid(call, "registers out of range");
  if (tracing) Trace("%s %u %u", call, reg, count);
  if (recording_) {
    // Each register has its own bit, so that applying the block writes back just the recorded
    // ones: register 4 with a count of 3 sets bits 4, 5 and 6.
    for (std::uint32_t i = 0; i < count; ++i) ((*recording_).*mask).set(reg + i);
    std::memcpy((recording_->values.*bank)[reg], data, 16u * count);
    return D3D_OK;
  }
  std::memcpy((state_.*bank)[reg], data, 16u * count);
  // Constants are not compared with the old values, unlike handles, so an equal write still marks
  // the bank dirty.
  dirty_ |= dirtyBit;
  return D3D_OK;
}

HRESULT DeviceCore::SetVertexShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) {
  return SetConstants("SetVertexShaderConstant", &DeviceState::vsConst, &StateBlock::vsConst, kDirtyVsConst, reg, data,
                      count);
}

HRESULT DeviceCore::SetPixelShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) {
  return SetConstants("SetPixelShaderConstant", &DeviceState::psConst, &StateBlock::psConst, kDirtyPsConst, reg, data,
                      count);
}

HRESULT DeviceCore::GetVertexShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) {
  return GetConstants(state_.vsConst, reg, data, count);
}

HRESULT DeviceCore::GetPixelShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) {
  return GetConstants(state_.psConst, reg, data, count);
}

// ---------------------------------------------------------------- look-ups

const VertexShaderProgram* DeviceCore::FindVertexShader(std::uint32_t handle) const {
  return FindProgram(vertexShaders_, handle);
}
VertexShaderProgram* DeviceCore::FindVertexShader(std::uint32_t handle) { return FindProgram(vertexShaders_, handle); }
const PixelShaderProgram* DeviceCore::FindPixelShader(std::uint32_t handle) const {
  return FindProgram(pixelShaders_, handle);
}
PixelShaderProgram* DeviceCore::FindPixelShader(std::uint32_t handle) { return FindProgram(pixelShaders_, handle); }

}  // namespace plat::d3d
