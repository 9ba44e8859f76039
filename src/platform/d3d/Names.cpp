#include "platform/d3d/DeviceCore.h"

#include <cstdio>

namespace plat::d3d {

// Names of the states, for logs and traces, and the logging every file of
// the device uses.

// ---------------------------------------------------------------- logging

namespace {
void DefaultLog(int level, const char* text) {
  if (level >= 5) std::fprintf(stderr, "d3d: %s\n", text);
}
LogHook g_logHook = DefaultLog;
}  // namespace

void SetLogHook(LogHook hook) { g_logHook = hook ? hook : DefaultLog; }
LogHook LogHookInUse() { return g_logHook; }

void LogD3D(int level, const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_logHook(level, buf);
}

// ---------------------------------------------------------------- names

namespace {
const char* const kRenderStateNames[D3DRS_COUNT] = {
    "ZENABLE",
    "FILLMODE",
    "SHADEMODE",
    "LINEPATTERN",
    "ZWRITEENABLE",
    "ALPHATESTENABLE",
    "LASTPIXEL",
    "SRCBLEND",
    "DESTBLEND",
    "CULLMODE",
    "ZFUNC",
    "ALPHAREF",
    "ALPHAFUNC",
    "DITHERENABLE",
    "ALPHABLENDENABLE",
    "FOGENABLE",
    "SPECULARENABLE",
    "FOGCOLOR",
    "FOGTABLEMODE",
    "FOGSTART",
    "FOGEND",
    "FOGDENSITY",
    "EDGEANTIALIAS",
    "ZBIAS",
    "RANGEFOGENABLE",
    "STENCILENABLE",
    "STENCILFAIL",
    "STENCILZFAIL",
    "STENCILPASS",
    "STENCILFUNC",
    "STENCILREF",
    "STENCILMASK",
    "STENCILWRITEMASK",
    "TEXTUREFACTOR",
    "WRAP0",
    "WRAP1",
    "WRAP2",
    "WRAP3",
    "WRAP4",
    "WRAP5",
    "WRAP6",
    "WRAP7",
    "CLIPPING",
    "LIGHTING",
    "AMBIENT",
    "FOGVERTEXMODE",
    "COLORVERTEX",
    "LOCALVIEWER",
    "NORMALIZENORMALS",
    "DIFFUSEMATERIALSOURCE",
    "SPECULARMATERIALSOURCE",
    "AMBIENTMATERIALSOURCE",
    "EMISSIVEMATERIALSOURCE",
    "VERTEXBLEND",
    "CLIPPLANEENABLE",
    "SOFTWAREVERTEXPROCESSING",
    "POINTSIZE",
    "POINTSIZE_MIN",
    "POINTSPRITEENABLE",
    "POINTSCALEENABLE",
    "POINTSCALE_A",
    "POINTSCALE_B",
    "POINTSCALE_C",
    "MULTISAMPLEANTIALIAS",
    "MULTISAMPLEMASK",
    "PATCHEDGESTYLE",
    "PATCHSEGMENTS",
    "DEBUGMONITORTOKEN",
    "POINTSIZE_MAX",
    "INDEXEDVERTEXBLENDENABLE",
    "COLORWRITEENABLE",
    "TWEENFACTOR",
    "BLENDOP",
};
const char* const kStageStateNames[D3DTSS_COUNT] = {
    "COLOROP",
    "COLORARG1",
    "COLORARG2",
    "ALPHAOP",
    "ALPHAARG1",
    "ALPHAARG2",
    "BUMPENVMAT00",
    "BUMPENVMAT01",
    "BUMPENVMAT10",
    "BUMPENVMAT11",
    "TEXCOORDINDEX",
    "ADDRESSU",
    "ADDRESSV",
    "BORDERCOLOR",
    "MAGFILTER",
    "MINFILTER",
    "MIPFILTER",
    "MIPMAPLODBIAS",
    "MAXMIPLEVEL",
    "MAXANISOTROPY",
    "BUMPENVLSCALE",
    "BUMPENVLOFFSET",
    "TEXTURETRANSFORMFLAGS",
    "ADDRESSW",
    "COLORARG0",
    "ALPHAARG0",
    "RESULTARG",
};
const char* const kTransformNames[D3DTS_COUNT] = {"WORLD",    "VIEW",     "PROJECTION", "TEXTURE0",
                                                  "TEXTURE1", "TEXTURE2", "TEXTURE3"};

}  // namespace

const char* RenderStateName(RenderState s) { return s < D3DRS_COUNT ? kRenderStateNames[s] : "?"; }
const char* StageStateName(TextureStageState s) { return s < D3DTSS_COUNT ? kStageStateNames[s] : "?"; }
const char* TransformName(TransformState s) { return s < D3DTS_COUNT ? kTransformNames[s] : "?"; }

std::uint32_t ElementsForPrimitives(PrimitiveType type, std::uint32_t n) {
  std::uint64_t e;
  switch (type) {
    case D3DPT_POINTLIST:
      e = n;
      break;
    case D3DPT_LINELIST:
      e = 2ull * n;
      break;
    case D3DPT_LINESTRIP:
      e = n + 1ull;
      break;
    case D3DPT_TRIANGLELIST:
      e = 3ull * n;
      break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      e = n + 2ull;
      break;
    default:
      return 0;
  }
  return e > 0x7FFFFFFFull ? 0 : static_cast<std::uint32_t>(e);
}

}  // namespace plat::d3d
