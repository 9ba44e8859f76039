#include "platform/d3d/DeviceCore.h"

namespace plat::d3d {

HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS&, const D3DCAPS8&, const D3DDISPLAYMODE&, Device** out) {
  *out = nullptr;
  return D3DERR_NOTAVAILABLE;
}

}  // namespace plat::d3d
