// Pixel formats of the device: sizes, the depth formats, and conversion of
// every colour format to and from B, G, R, A bytes (the formats OpenGL lacks
// are uploaded converted). Internal to platform/d3d.
#pragma once
#include <cstdint>

#include "platform/d3d/D3DTypes.h"
#include "platform/d3d/Texels.h"

namespace plat::d3d {

struct FormatInfo {
  bool valid = false;
  bool compressed = false;  // 4 x 4 blocks
  bool depth = false;
  bool hasAlpha = false;
  bool planar = false;      // D3DFMT_PLANAR420: chroma rows below the luma
  std::uint32_t bytes = 0;  // a pixel, or a block when compressed
};
FormatInfo GetFormatInfo(Format f);
bool IsDepthFormat(Format f);
bool IsColourTextureFormat(Format f);
const char* FormatName(Format f);

// Bytes of one row (one row of blocks for compressed formats) and number of
// rows (a planar picture's chroma rows included).
std::uint32_t RowPitch(Format f, std::uint32_t width);
std::uint32_t RowCount(Format f, std::uint32_t height);

// Converts w x h pixels to B, G, R, A bytes. For compressed formats `src`
// points at the first block row of the area and w, h count pixels of whole blocks.
void ConvertToBgra8(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                    std::uint8_t* dst, std::uint32_t dstPitch);
// The reverse for the uncompressed colour formats; false for the others.
bool ConvertFromBgra8(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                      std::uint8_t* dst, std::uint32_t dstPitch);

}  // namespace plat::d3d
