// Types and constants of the Direct3D-8-shaped device: only those the game
// uses. Values that the game stores or passes as plain numbers (formats,
// blend factors, texture operations, primitive types, vertex format bits)
// keep the numbers the game's data and code rely on; state names are the
// device's own dense numbering.
#pragma once
#include <cstdint>
#include <cstring>

struct SDL_Window;

namespace plat::d3d {

using HRESULT = std::int32_t;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

inline bool Failed(HRESULT hr) { return hr < 0; }
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// The version number the game passes when it creates the Direct3D object.
constexpr std::uint32_t D3D_SDK_VERSION = 120;

// Colours are 32-bit ARGB words; in memory (little-endian) the bytes are B, G, R, A.
using D3DCOLOR = std::uint32_t;
constexpr D3DCOLOR MakeArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return ((a & 255u) << 24) | ((r & 255u) << 16) | ((g & 255u) << 8) | (b & 255u);
}

// Float render states travel as the bits of the float.
inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float BitsFloat(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// ---- Formats ----
enum Format : std::uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_DXT1 = 0x31545844u,  // 'DXT1'
  D3DFMT_DXT2 = 0x32545844u,  // 'DXT2'
  // Ours: a 4:2:0 picture (video frames) in one 8-bit plane, converted to
  // colour when drawn. Even sizes, one level. Level 0 holds `height` rows
  // of luma (Y), then height / 2 rows each of a U row (width / 2 bytes)
  // followed by a V row (width / 2 bytes); the pitch covers every row.
  // Limited-range BT.601, the video decoder's default.
  D3DFMT_PLANAR420 = 0x30323450u,  // 'P420'
};

enum DevType : std::uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };
enum ResourceType : std::uint32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7
};
enum Pool : std::uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

// Usage bits.
constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr std::uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr std::uint32_t D3DUSAGE_POINTS = 0x40;
constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x200;

// Lock flags.
constexpr std::uint32_t D3DLOCK_READONLY = 0x10;
constexpr std::uint32_t D3DLOCK_NOSYSLOCK = 0x800;
constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;

// Clear flags.
constexpr std::uint32_t D3DCLEAR_TARGET = 1;
constexpr std::uint32_t D3DCLEAR_ZBUFFER = 2;
constexpr std::uint32_t D3DCLEAR_STENCIL = 4;

// Creation behaviour and caps bits.
constexpr std::uint32_t D3DCREATE_PUREDEVICE = 0x10;
constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr std::uint32_t D3DCAPS2_CANRENDERWINDOWED = 0x00080000;
constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr std::uint32_t D3DDEVCAPS_PUREDEVICE = 0x00100000;
constexpr std::uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;
constexpr std::uint32_t D3DSGR_NO_CALIBRATION = 0;
constexpr std::uint32_t D3DSGR_CALIBRATE = 1;

constexpr std::uint32_t D3DVS_VERSION(unsigned major, unsigned minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr std::uint32_t D3DPS_VERSION(unsigned major, unsigned minor) { return 0xFFFF0000u | (major << 8) | minor; }

enum SwapEffect : std::uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 1;
constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr std::uint32_t D3DPRESENT_RATE_DEFAULT = 0;
enum BackBufferType : std::uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum StateBlockType : std::uint32_t { D3DSBT_ALL = 1, D3DSBT_PIXELSTATE = 2, D3DSBT_VERTEXSTATE = 3 };

// ---- Flexible vertex format bits ----
constexpr std::uint32_t D3DFVF_XYZ = 0x002;
constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x00E;
constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
constexpr std::uint32_t D3DFVF_PSIZE = 0x020;
constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr std::uint32_t D3DFVF_TEX0 = 0x000;
constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
constexpr std::uint32_t D3DFVF_TEX2 = 0x200;
constexpr std::uint32_t D3DFVF_TEX3 = 0x300;
constexpr std::uint32_t D3DFVF_TEX4 = 0x400;

enum PrimitiveType : std::uint32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6
};

// ---- Render states (the device's own numbering) ----
enum RenderState : std::uint32_t {
  D3DRS_ZENABLE,
  D3DRS_FILLMODE,
  D3DRS_SHADEMODE,
  D3DRS_LINEPATTERN,
  D3DRS_ZWRITEENABLE,
  D3DRS_ALPHATESTENABLE,
  D3DRS_LASTPIXEL,
  D3DRS_SRCBLEND,
  D3DRS_DESTBLEND,
  D3DRS_CULLMODE,
  D3DRS_ZFUNC,
  D3DRS_ALPHAREF,
  D3DRS_ALPHAFUNC,
  D3DRS_DITHERENABLE,
  D3DRS_ALPHABLENDENABLE,
  D3DRS_FOGENABLE,
  D3DRS_SPECULARENABLE,
  D3DRS_FOGCOLOR,
  D3DRS_FOGTABLEMODE,
  D3DRS_FOGSTART,
  D3DRS_FOGEND,
  D3DRS_FOGDENSITY,
  D3DRS_EDGEANTIALIAS,
  D3DRS_ZBIAS,
  D3DRS_RANGEFOGENABLE,
  D3DRS_STENCILENABLE,
  D3DRS_STENCILFAIL,
  D3DRS_STENCILZFAIL,
  D3DRS_STENCILPASS,
  D3DRS_STENCILFUNC,
  D3DRS_STENCILREF,
  D3DRS_STENCILMASK,
  D3DRS_STENCILWRITEMASK,
  D3DRS_TEXTUREFACTOR,
  D3DRS_WRAP0,
  D3DRS_WRAP1,
  D3DRS_WRAP2,
  D3DRS_WRAP3,
  D3DRS_WRAP4,
  D3DRS_WRAP5,
  D3DRS_WRAP6,
  D3DRS_WRAP7,
  D3DRS_CLIPPING,
  D3DRS_LIGHTING,
  D3DRS_AMBIENT,
  D3DRS_FOGVERTEXMODE,
  D3DRS_COLORVERTEX,
  D3DRS_LOCALVIEWER,
  D3DRS_NORMALIZENORMALS,
  D3DRS_DIFFUSEMATERIALSOURCE,
  D3DRS_SPECULARMATERIALSOURCE,
  D3DRS_AMBIENTMATERIALSOURCE,
  D3DRS_EMISSIVEMATERIALSOURCE,
  D3DRS_VERTEXBLEND,
  D3DRS_CLIPPLANEENABLE,
  D3DRS_SOFTWAREVERTEXPROCESSING,
  D3DRS_POINTSIZE,
  D3DRS_POINTSIZE_MIN,
  D3DRS_POINTSPRITEENABLE,
  D3DRS_POINTSCALEENABLE,
  D3DRS_POINTSCALE_A,
  D3DRS_POINTSCALE_B,
  D3DRS_POINTSCALE_C,
  D3DRS_MULTISAMPLEANTIALIAS,
  D3DRS_MULTISAMPLEMASK,
  D3DRS_PATCHEDGESTYLE,
  D3DRS_PATCHSEGMENTS,
  D3DRS_DEBUGMONITORTOKEN,
  D3DRS_POINTSIZE_MAX,
  D3DRS_INDEXEDVERTEXBLENDENABLE,
  D3DRS_COLORWRITEENABLE,
  D3DRS_TWEENFACTOR,
  D3DRS_BLENDOP,
  D3DRS_COUNT
};

// Values of render states.
enum : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : std::uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : std::uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11
};
enum : std::uint32_t {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5
};
enum : std::uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8
};
enum : std::uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8
};
enum : std::uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum : std::uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum : std::uint32_t { D3DPATCHEDGE_DISCRETE = 0, D3DPATCHEDGE_CONTINUOUS = 1 };
enum : std::uint32_t { D3DVBF_DISABLE = 0 };
constexpr std::uint32_t D3DCOLORWRITEENABLE_RED = 1;
constexpr std::uint32_t D3DCOLORWRITEENABLE_GREEN = 2;
constexpr std::uint32_t D3DCOLORWRITEENABLE_BLUE = 4;
constexpr std::uint32_t D3DCOLORWRITEENABLE_ALPHA = 8;
constexpr std::uint32_t D3DCLIPPLANE0 = 1;

// ---- Texture stage states (the device's own numbering) ----
constexpr int kMaxTextureStages = 4;

enum TextureStageState : std::uint32_t {
  D3DTSS_COLOROP,
  D3DTSS_COLORARG1,
  D3DTSS_COLORARG2,
  D3DTSS_ALPHAOP,
  D3DTSS_ALPHAARG1,
  D3DTSS_ALPHAARG2,
  D3DTSS_BUMPENVMAT00,
  D3DTSS_BUMPENVMAT01,
  D3DTSS_BUMPENVMAT10,
  D3DTSS_BUMPENVMAT11,
  D3DTSS_TEXCOORDINDEX,
  D3DTSS_ADDRESSU,
  D3DTSS_ADDRESSV,
  D3DTSS_BORDERCOLOR,
  D3DTSS_MAGFILTER,
  D3DTSS_MINFILTER,
  D3DTSS_MIPFILTER,
  D3DTSS_MIPMAPLODBIAS,
  D3DTSS_MAXMIPLEVEL,
  D3DTSS_MAXANISOTROPY,
  D3DTSS_BUMPENVLSCALE,
  D3DTSS_BUMPENVLOFFSET,
  D3DTSS_TEXTURETRANSFORMFLAGS,
  D3DTSS_ADDRESSW,
  D3DTSS_COLORARG0,
  D3DTSS_ALPHAARG0,
  D3DTSS_RESULTARG,
  D3DTSS_COUNT
};

enum : std::uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11,
  D3DTOP_BLENDDIFFUSEALPHA = 12,
  D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14,
  D3DTOP_BLENDTEXTUREALPHAPM = 15,
  D3DTOP_BLENDCURRENTALPHA = 16,
  D3DTOP_PREMODULATE = 17,
  D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
  D3DTOP_MODULATECOLOR_ADDALPHA = 19,
  D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
  D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
  D3DTOP_BUMPENVMAP = 22,
  D3DTOP_BUMPENVMAPLUMINANCE = 23,
  D3DTOP_DOTPRODUCT3 = 24,
  D3DTOP_MULTIPLYADD = 25,
  D3DTOP_LERP = 26
};
// Stage arguments, with the two modifier bits.
enum : std::uint32_t {
  D3DTA_DIFFUSE = 0,
  D3DTA_CURRENT = 1,
  D3DTA_TEXTURE = 2,
  D3DTA_TFACTOR = 3,
  D3DTA_SPECULAR = 4,
  D3DTA_TEMP = 5,
  D3DTA_SELECTMASK = 0xF,
  D3DTA_COMPLEMENT = 0x10,
  D3DTA_ALPHAREPLICATE = 0x20
};
enum : std::uint32_t {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};
enum : std::uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5
};
enum : std::uint32_t {
  D3DTTFF_DISABLE = 0,
  D3DTTFF_COUNT1 = 1,
  D3DTTFF_COUNT2 = 2,
  D3DTTFF_COUNT3 = 3,
  D3DTTFF_COUNT4 = 4,
  D3DTTFF_PROJECTED = 256
};
// Texture coordinate index: the low bits name the vertex's coordinate set,
// the high bits ask for generated coordinates instead.
enum : std::uint32_t {
  D3DTSS_TCI_PASSTHRU = 0x00000,
  D3DTSS_TCI_CAMERASPACENORMAL = 0x10000,
  D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
  D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000
};

// ---- Transforms ----
enum TransformState : std::uint32_t {
  D3DTS_WORLD,
  D3DTS_VIEW,
  D3DTS_PROJECTION,
  D3DTS_TEXTURE0,
  D3DTS_TEXTURE1,
  D3DTS_TEXTURE2,
  D3DTS_TEXTURE3,
  D3DTS_COUNT
};

// ---- Plain records ----

// m[row][col]; a point p is transformed as p x M (row vectors).
struct D3DMATRIX {
  float m[4][4];
};
constexpr D3DMATRIX IdentityMatrix() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

struct D3DVECTOR {
  float x, y, z;
};
struct D3DCOLORVALUE {
  float r, g, b, a;
};
struct D3DRECT {
  std::int32_t x1, y1, x2, y2;
};
// A surface rectangle: right and bottom are exclusive.
struct RECT {
  std::int32_t left, top, right, bottom;
};
struct POINT {
  std::int32_t x, y;
};

enum LightType : std::uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DLIGHT8 {
  LightType Type;
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Ambient;
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float Range;
  float Falloff;
  float Attenuation0;
  float Attenuation1;
  float Attenuation2;
  float Theta;  // full inner cone angle, radians
  float Phi;    // full outer cone angle, radians
};
constexpr int kMaxLights = 8;

struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse;
  D3DCOLORVALUE Ambient;
  D3DCOLORVALUE Specular;
  D3DCOLORVALUE Emissive;
  float Power;
};

struct D3DVIEWPORT8 {
  std::uint32_t X, Y, Width, Height;
  float MinZ, MaxZ;
};

struct D3DGAMMARAMP {
  std::uint16_t red[256];
  std::uint16_t green[256];
  std::uint16_t blue[256];
};

struct D3DDISPLAYMODE {
  std::uint32_t Width, Height, RefreshRate;
  ::plat::d3d::Format Format;
};

struct D3DADAPTER_IDENTIFIER8 {
  char Driver[512];
  char Description[512];
  std::uint64_t DriverVersion;
  std::uint32_t VendorId, DeviceId, SubSysId, Revision;
  std::uint8_t DeviceIdentifier[16];
  std::uint32_t WHQLLevel;
};

struct D3DCAPS8 {
  DevType DeviceType;
  std::uint32_t AdapterOrdinal;
  std::uint32_t Caps2;
  std::uint32_t DevCaps;
  std::uint32_t MaxTextureWidth, MaxTextureHeight;
  std::uint32_t MaxTextureBlendStages;
  std::uint32_t MaxSimultaneousTextures;
  std::uint32_t MaxActiveLights;
  std::uint32_t MaxUserClipPlanes;
  std::uint32_t MaxStreams;
  std::uint32_t MaxAnisotropy;
  float MaxPointSize;
  std::uint32_t MaxPrimitiveCount;
  std::uint32_t MaxVertexIndex;
  std::uint32_t VertexShaderVersion;
  std::uint32_t MaxVertexShaderConst;
  std::uint32_t PixelShaderVersion;
};

// The window the device presents into (the game's SDL window).
using WindowHandle = SDL_Window*;

struct D3DPRESENT_PARAMETERS {
  std::uint32_t BackBufferWidth;
  std::uint32_t BackBufferHeight;
  Format BackBufferFormat;
  std::uint32_t BackBufferCount;
  std::uint32_t MultiSampleType;  // 0: none (the only one offered)
  ::plat::d3d::SwapEffect SwapEffect;
  WindowHandle hDeviceWindow;
  bool Windowed;
  bool EnableAutoDepthStencil;
  Format AutoDepthStencilFormat;
  std::uint32_t Flags;
  std::uint32_t FullScreen_RefreshRateInHz;
  std::uint32_t FullScreen_PresentationInterval;
};

struct D3DSURFACE_DESC {
  ::plat::d3d::Format Format;
  ResourceType Type;
  std::uint32_t Usage;
  ::plat::d3d::Pool Pool;
  std::uint32_t Size;
  std::uint32_t MultiSampleType;
  std::uint32_t Width;
  std::uint32_t Height;
};

struct D3DVERTEXBUFFER_DESC {
  ::plat::d3d::Format Format;
  ResourceType Type;
  std::uint32_t Usage;
  ::plat::d3d::Pool Pool;
  std::uint32_t Size;
  std::uint32_t FVF;
};

struct D3DINDEXBUFFER_DESC {
  ::plat::d3d::Format Format;
  ResourceType Type;
  std::uint32_t Usage;
  ::plat::d3d::Pool Pool;
  std::uint32_t Size;
};

struct D3DLOCKED_RECT {
  std::int32_t Pitch;
  void* pBits;
};

// ---- Vertex declarations for shader programs ----
// A declaration is a list of 32-bit tokens: a stream token, then one token
// per input register (register number and data type), ... ending with the
// end token. Build them with these helpers.
enum VertexDataType : std::uint32_t {
  D3DVSDT_FLOAT1 = 0,
  D3DVSDT_FLOAT2 = 1,
  D3DVSDT_FLOAT3 = 2,
  D3DVSDT_FLOAT4 = 3,
  D3DVSDT_D3DCOLOR = 4,  // 4 bytes B, G, R, A; read as (R, G, B, A) 0..1
  D3DVSDT_UBYTE4 = 5,
  D3DVSDT_SHORT2 = 6,
  D3DVSDT_SHORT4 = 7
};
constexpr std::uint32_t D3DVSD_END() { return 0xFFFFFFFFu; }
constexpr std::uint32_t D3DVSD_STREAM(unsigned stream) { return 0x10000000u | (stream & 0xFFu); }
constexpr std::uint32_t D3DVSD_REG(unsigned reg, VertexDataType type) {
  return 0x20000000u | ((static_cast<std::uint32_t>(type) & 0xFu) << 16) | (reg & 0x1Fu);
}
// Skips `dwords` 32-bit words of the stream's vertex.
constexpr std::uint32_t D3DVSD_SKIP(unsigned dwords) { return 0x30000000u | (dwords & 0xFFu); }

constexpr int kMaxVertexShaderConstants = 96;
constexpr int kMaxPixelShaderConstants = 8;
constexpr int kMaxStreams = 4;
constexpr int kMaxClipPlanes = 6;

}  // namespace plat::d3d
