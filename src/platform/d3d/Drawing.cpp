/*
 * Binds vertex and index buffers and turns the four draw calls into one checked request for the
 * back end. Each draw method fills a DrawCall and hands it to CheckAndDraw, which tests it against
 * the bound state, completes its derived fields and calls BackendDraw only if everything fits.
 * Bound buffers are kept alive by references held in state_, and a change of binding marks the
 * streams dirty. While recording_ is set, bindings go to the recorder and state_ stays unchanged.
 */
#include "platform/d3d/DeviceCore.h"

#include <algorithm>
#include <cstring>

namespace plat::d3d {

// ---------------------------------------------------------------- geometry

HRESULT DeviceCore::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) {
  if (stream >= kMaxStreams) return Invalid("SetStreamSource", "stream out of range");
  auto* b = static_cast<CoreVertexBuffer*>(buffer);
  if (tracing) Trace("SetStreamSource %u %p %u", stream, static_cast<void*>(b), stride);
  if (b && b->device != this) return Invalid("SetStreamSource", "the buffer belongs to no device or another one");
  if (recording_) {
    recording_->SetStream(static_cast<int>(stream), b, stride);
    return D3D_OK;
  }
  StreamSource& s = state_.streams[stream];
  // An identical binding returns early, so repeated calls do not mark the streams dirty.
  if (s.buffer == b && s.stride == stride) return D3D_OK;
  // The new reference is taken before the old one is dropped. When the same buffer is bound again
  // with another stride, releasing first could destroy it.
  if (b) b->AddRef();
  CoreVertexBuffer* old = s.buffer;
  s = StreamSource{b, stride};
  dirty_ |= kDirtyStreams;
  if (old) old->Release();
  return D3D_OK;
}

HRESULT DeviceCore::SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) {
  auto* b = static_cast<CoreIndexBuffer*>(buffer);
  if (tracing) Trace("SetIndices %p %u", static_cast<void*>(b), baseVertexIndex);
  if (b && b->device != this) return Invalid("SetIndices", "the buffer belongs to no device or another one");
  if (recording_) {
    recording_->SetIndices(b, baseVertexIndex);
    return D3D_OK;
  }
  // Same order as in SetStreamSource: add, store, then release, so binding the current buffer
  // again is harmless. A null buffer clears the binding.
  if (b) b->AddRef();
  CoreIndexBuffer* old = state_.indices;
  state_.indices = b;
  state_.baseVertexIndex = baseVertexIndex;
  dirty_ |= kDirtyStreams;
  if (old) old->Release();
  return D3D_OK;
}

// Bit 0 of the vertex shader value tells the two kinds apart: odd values are program handles, even
// ones are vertex format codes. Failures are logged under the name of the calling draw, so callers
// need not log again.
const VertexLayout* DeviceCore::CurrentLayout(const char* call) {
  const std::uint32_t vs = state_.vertexShader;
  if (vs & 1) {
    auto it = vertexShaders_.find(vs);
    if (it == vertexShaders_.end()) {
      LogD3D(5, "%s: the vertex program %u is gone", call, vs);
      return nullptr;
    }
    return &it->second->layout;
  }
  // Format layouts are worked out on first use and cached. Invalid ones are cached too, so an
  // unsupported format is parsed once yet refused on each draw.
  auto it = fvfLayouts_.find(vs);
  if (it == fvfLayouts_.end()) {
    VertexLayout l;
    LayoutFromFvf(vs, &l);
    it = fvfLayouts_.emplace(vs, l).first;
  }
  if (!it->second.valid) {
    LogD3D(5, "%s: vertex format %#x is not drawn by this device", call, vs);
    return nullptr;
  }
  return &it->second;
}

// Checks each stream the layout reads, and ignores the others even if they are bound. lastVertex
// is the highest vertex number fetched, with any base vertex already added.
bool DeviceCore::CheckStreams(const char* call, const VertexLayout& layout, std::uint64_t lastVertex) {
  for (int s = 0; s < kMaxStreams; ++s) {
    if (!(layout.streamMask & (1u << s))) continue;
    const StreamSource& src = state_.streams[s];
    if (!src.buffer || src.stride == 0) {
      LogD3D(5, "%s: stream %d has no vertex buffer", call, s);
      return false;
    }
    if (src.buffer->locked) {
      LogD3D(5, "%s: the vertex buffer of stream %d is locked", call, s);
      return false;
    }
    // The last vertex needs only the bytes the layout reads, not a full stride. With stride 32, 24
    // bytes read and last vertex 3, 3 * 32 + 24 = 120 bytes are enough.
    if (lastVertex * src.stride + layout.streamBytes[s] > src.buffer->data.size()) {
      LogD3D(5, "%s: vertex %llu lies beyond the %u-byte buffer of stream %d", call,
             static_cast<unsigned long long>(lastVertex), static_cast<unsigned>(src.buffer->data.size()), s);
      return false;
    }
  }
  return true;
}

// Order matters here: elementCount is computed before the index and vertex ranges that depend on
// it, and the layout before the stride and stream checks. The element count, layout, base vertex
// and user byte size are written into the call for BackendDraw.
HRESULT DeviceCore::CheckAndDraw(DrawCall& call) {
  const char* name = call.user ? (call.indexed ? "DrawIndexedPrimitiveUP" : "DrawPrimitiveUP")
                               : (call.indexed ? "DrawIndexedPrimitive" : "DrawPrimitive");
  if (tracing)
    Trace("%s type %u count %u start %u min %u num %u", name, call.type, call.primitiveCount,
          call.indexed ? call.startIndex : call.startVertex, call.minIndex, call.numVertices);
  if (call.type < D3DPT_POINTLIST || call.type > D3DPT_TRIANGLEFAN) return Invalid(name, "unknown primitive type");
  // An empty draw succeeds even outside a scene, and returns before any user pointer is read.
  if (call.primitiveCount == 0) return D3D_OK;
  call.elementCount = ElementsForPrimitives(call.type, call.primitiveCount);
  // The limit is 16,777,216 elements, or 5,592,405 triangles at three elements each. Ruling out
  // zero also keeps the "minus one" sums below from wrapping.
  if (call.elementCount == 0 || call.elementCount > (16u << 20)) {
    ++stats_.refusedDraws;
    return Invalid(name, "too many primitives");
  }
  if (!inScene_) {
    ++stats_.refusedDraws;
    return Invalid(name, "drawing outside BeginScene/EndScene");
  }
  // A lost device reports success without drawing, and the call enters neither statistic.
  if (IsLost()) return D3D_OK;
  // Zero means no pixel program is set. Any other handle must still be in the map, since it can
  // outlast its program.
  if ((state_.pixelShader != 0) && !pixelShaders_.count(state_.pixelShader)) {
    ++stats_.refusedDraws;
    return Invalid(name, "the pixel program is gone");
  }
  const VertexLayout* layout = CurrentLayout(name);
  if (!layout) {
    ++stats_.refusedDraws;
    return D3DERR_INVALIDCALL;
  }
  call.layout = layout;
  if (call.user) {
    // User memory supplies a single vertex array, so the layout must read stream 0 and nothing
    // else.
    if (layout->streamMask != 1 || call.userStride < layout->streamBytes[0]) {
      ++stats_.refusedDraws;
      return Invalid(name, "the stride is smaller than the vertex or the layout needs more than one stream");
    }
    std::uint64_t vertices;
    if (call.indexed) {
      // Every index must name one of the vertices the caller promised.
      const std::uint64_t end = static_cast<std::uint64_t>(call.minIndex) + call.numVertices;
      for (std::uint32_t i = 0; i < call.elementCount; ++i) {
        // Anything but INDEX32 is read as 16-bit, which is why DrawIndexedPrimitiveUP checks the
        // format first.
        std::uint32_t v = call.userIndexFormat == D3DFMT_INDEX32
                              ? static_cast<const std::uint32_t*>(call.userIndices)[i]
                              : static_cast<const std::uint16_t*>(call.userIndices)[i];
        // With minIndex 4 and numVertices 8, end is 12 and indices 4 to 11 pass. The 64-bit end
        // cannot wrap.
        if (v < call.minIndex || v >= end) {
          ++stats_.refusedDraws;
          LogD3D(5, "%s: index %u outside the vertex range %u..%llu", name, v, call.minIndex,
                 static_cast<unsigned long long>(end));
          return D3DERR_INVALIDCALL;
        }
      }
      // Indices count from the start of the array, not from minIndex, so the example range needs
      // 12 vertices.
      vertices = end;
    } else {
      vertices = call.elementCount;
    }
    // Those 12 vertices with stride 32 and 24 bytes read take 11 * 32 + 24 = 376 bytes.
    const std::uint64_t bytes = (vertices - 1) * call.userStride + layout->streamBytes[0];
    if (bytes > 0xFFFFFFFFull) {
      ++stats_.refusedDraws;
      return Invalid(name, "vertex data too large");
    }
    call.userVertexBytes = static_cast<std::uint32_t>(bytes);
  } else if (call.indexed) {
    CoreIndexBuffer* ib = state_.indices;
    if (!ib) {
      ++stats_.refusedDraws;
      return Invalid(name, "no index buffer");
    }
    if (ib->locked) {
      ++stats_.refusedDraws;
      return Invalid(name, "the index buffer is locked");
    }
    const std::uint64_t count = ib->data.size() / ib->IndexSize();
    // Summed in 64 bits so that a large startIndex cannot wrap past the test. Start 30 with 6
    // elements just fits a buffer of 36 indices.
    if (static_cast<std::uint64_t>(call.startIndex) + call.elementCount > count) {
      ++stats_.refusedDraws;
      LogD3D(5, "%s: indices %u..%u of a buffer of %llu", name, call.startIndex, call.startIndex + call.elementCount,
             static_cast<unsigned long long>(count));
      return D3DERR_INVALIDCALL;
    }
    call.baseVertex = state_.baseVertexIndex;
    std::uint64_t maxIndex = ib->MaxIndex();
    // Tries the largest index of the whole buffer first; if that fits, the drawn indices need no
    // scan.
    if (!CheckStreams(name, *layout, call.baseVertex + maxIndex)) {
      // The whole buffer reaches further than the streams: look at the drawn range only.
      maxIndex = 0;
      for (std::uint32_t i = 0; i < call.elementCount; ++i) {
        // Turns an index position into a byte offset; the range check above keeps it inside the
        // buffer.
        const std::size_t at = (static_cast<std::size_t>(call.startIndex) + i) * ib->IndexSize();
        std::uint32_t v;
        // The data is a byte array, so a 32-bit index is copied out and a 16-bit one is built low
        // byte first: 0x34, 0x12 gives 0x1234.
        if (ib->IndexSize() == 4)
          std::memcpy(&v, &ib->data[at], 4);
        else
          v = ib->data[at] | (ib->data[at + 1] << 8);
        maxIndex = std::max<std::uint64_t>(maxIndex, v);
      }
      if (!CheckStreams(name, *layout, call.baseVertex + maxIndex)) {
        ++stats_.refusedDraws;
        return D3DERR_INVALIDCALL;
      }
    }
  } else {
    // Start 10 with 6 elements makes 15 the last vertex. The cast comes before the sum so it
    // cannot wrap at 32 bits.
    if (!CheckStreams(name, *layout, static_cast<std::uint64_t>(call.startVertex) + call.elementCount - 1)) {
      ++stats_.refusedDraws;
      return D3DERR_INVALIDCALL;
    }
  }
  // Counted only after the last check, so empty, lost and refused draws are left out.
  ++stats_.draws;
  stats_.primitives += call.primitiveCount;
  BackendDraw(call);
  return D3D_OK;
}

// Leaves indexed and user at their DrawCall defaults, which select the bound vertex streams.
HRESULT DeviceCore::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.startVertex = startVertex;
  return CheckAndDraw(c);
}

// minIndex and numVertices are passed along, but CheckAndDraw takes the vertex range from the
// index buffer itself.
HRESULT DeviceCore::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                         std::uint32_t startIndex, std::uint32_t primitiveCount) {
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.indexed = true;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.startIndex = startIndex;
  return CheckAndDraw(c);
}

HRESULT DeviceCore::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                                    std::uint32_t stride) {
  // Null data is accepted with zero primitives, because CheckAndDraw returns before reading it.
  if (!vertices && primitiveCount) return Invalid("DrawPrimitiveUP", "no vertices");
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.user = true;
  // The caller's memory is referred to, not copied here, so it must stay valid during the call.
  c.userVertices = static_cast<const std::uint8_t*>(vertices);
  c.userStride = stride;
  return CheckAndDraw(c);
}

HRESULT DeviceCore::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                           std::uint32_t primitiveCount, const void* indices, Format indexFormat,
                                           const void* vertices, std::uint32_t stride) {
  if ((!vertices || !indices) && primitiveCount) return Invalid("DrawIndexedPrimitiveUP", "no vertices or indices");
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)
    return Invalid("DrawIndexedPrimitiveUP", "index format");
  // No index could fall inside an empty range, so it is refused before the scan.
  if (numVertices == 0 && primitiveCount) return Invalid("DrawIndexedPrimitiveUP", "no vertex range");
  DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.user = true;
  c.indexed = true;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.userVertices = static_cast<const std::uint8_t*>(vertices);
  c.userStride = stride;
  c.userIndices = indices;
  c.userIndexFormat = indexFormat;
  return CheckAndDraw(c);
}

}  // namespace plat::d3d
