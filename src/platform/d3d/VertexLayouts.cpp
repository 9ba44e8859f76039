/*
 * Turns either description of a vertex, a flexible format code or a list of declaration tokens,
 * into a VertexLayout of elements with stream, location, offset and type. Both builders walk the
 * fields in order and advance a running byte offset by VertexDataSize, so the order of the steps
 * fixes the offsets. A false result may leave the layout partly filled, so callers must check it
 * first.
 */
#include "platform/d3d/DeviceCore.h"

namespace plat::d3d {
// ---------------------------------------------------------------- vertex layouts

std::uint32_t VertexDataSize(VertexDataType type) {
  switch (type) {
    case D3DVSDT_FLOAT1:
      return 4;
    case D3DVSDT_FLOAT2:
      return 8;
    case D3DVSDT_FLOAT3:
      return 12;
    case D3DVSDT_FLOAT4:
      return 16;
    case D3DVSDT_D3DCOLOR:
      return 4;
    case D3DVSDT_UBYTE4:
      return 4;
    case D3DVSDT_SHORT2:
      return 4;
    case D3DVSDT_SHORT4:
      return 8;
  }
  return 0;
}

int FvfTexCoordSize(std::uint32_t fvf, int set) {
  static const int kSizes[4] = {2, 3, 4, 1};
  // Each set has two bits, starting at bit 16, which index the table: 0 means two floats and 3
  // means one. For set 1 the shift is 18.
  return kSizes[(fvf >> (16 + 2 * set)) & 3];
}

bool LayoutFromFvf(std::uint32_t fvf, VertexLayout* layout) {
  *layout = VertexLayout{};
  std::uint32_t offset = 0;
  auto add = [&](std::uint8_t location, VertexDataType type) {
    VertexElement& e = layout->elements[layout->count++];
    e.stream = 0;
    e.location = location;
    e.offset = static_cast<std::uint16_t>(offset);
    e.type = type;
    offset += VertexDataSize(type);
  };
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      add(0, D3DVSDT_FLOAT3);
      break;
    case D3DFVF_XYZRHW:
      add(0, D3DVSDT_FLOAT4);
      break;
    default:
      return false;  // blend weights or no position
  }
  // These tests follow the order of the fields in memory. Position, diffuse colour and one set of
  // two floats give offsets 0, 12 and 16 and a size of 24.
  if (fvf & D3DFVF_NORMAL) add(1, D3DVSDT_FLOAT3);
  if (fvf & D3DFVF_PSIZE) add(8, D3DVSDT_FLOAT1);
  if (fvf & D3DFVF_DIFFUSE) add(2, D3DVSDT_D3DCOLOR);
  if (fvf & D3DFVF_SPECULAR) add(3, D3DVSDT_D3DCOLOR);
  int sets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (sets > 8) return false;
  for (int i = 0; i < sets; ++i) {
    int n = FvfTexCoordSize(fvf, i);
    if (i < 4) {
      add(static_cast<std::uint8_t>(4 + i), static_cast<VertexDataType>(D3DVSDT_FLOAT1 + (n - 1)));
    } else {
      offset += 4u * n;  // sets the device has no stage for are skipped
    }
  }
  layout->streamBytes[0] = offset;
  layout->streamMask = 1;
  layout->valid = true;
  return true;
}

bool LayoutFromDeclaration(const std::uint32_t* tokens, VertexLayout* layout, std::uint32_t* inputMask) {
  *layout = VertexLayout{};
  *inputMask = 0;
  int stream = -1;
  std::uint32_t offset = 0;
  for (int i = 0; i < 64; ++i) {
    std::uint32_t t = tokens[i];
    if (t == D3DVSD_END()) {
      // No stream token follows the last stream, so its size is stored here.
      if (stream >= 0) layout->streamBytes[stream] = offset;
      layout->valid = layout->count > 0;
      return layout->valid;
    }
    switch (t >> 28) {
      case 1: {
        if (stream >= 0) layout->streamBytes[stream] = offset;
        stream = static_cast<int>(t & 0xFF);
        if (stream >= kMaxStreams) return false;
        offset = 0;
        layout->streamMask |= 1u << stream;
        break;
      }
      case 2: {
        std::uint32_t reg = t & 0x1F;
        auto type = static_cast<VertexDataType>((t >> 16) & 0xF);
        if (stream < 0 || reg >= 16 || type > D3DVSDT_SHORT4 || layout->count >= 16) return false;
        // A register can be fed by one element only; a second use rejects the whole declaration.
        if (*inputMask & (1u << reg)) return false;
        VertexElement& e = layout->elements[layout->count++];
        e.stream = static_cast<std::uint8_t>(stream);
        e.location = static_cast<std::uint8_t>(reg);
        e.offset = static_cast<std::uint16_t>(offset);
        e.type = type;
        offset += VertexDataSize(type);
        *inputMask |= 1u << reg;
        break;
      }
      case 3:
        if (stream < 0) return false;
        // The count is in units of 4 bytes, so a skip of 3 moves the offset by 12.
        offset += 4 * (t & 0xFF);
        break;
      default:
        return false;
    }
  }
  return false;  // no end token within 64
}
}  // namespace plat::d3d
