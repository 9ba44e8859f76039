// Small device chores that drawing code of several folders shares: dynamic
// vertex buffers, state blocks and the camera axes of a view matrix. Every
// call does nothing (or answers null) while no device is bound.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/MathTypes.h"

namespace plat::d3d {
class VertexBuffer;
}

// A write-only dynamic buffer in the default pool, or null.
plat::d3d::VertexBuffer* MakeBuffer(std::uint32_t bytes, std::uint32_t fvf);
// A write-only static buffer (filled once), or null.
plat::d3d::VertexBuffer* MakeStaticBuffer(std::uint32_t bytes, std::uint32_t fvf);
void ReleaseBuffer(plat::d3d::VertexBuffer*& vb);
void DeleteBlock(std::uint32_t& token);
// Replaces the whole content (discarding the old); false when it cannot be locked.
bool FillBuffer(plat::d3d::VertexBuffer* vb, const void* data, std::size_t bytes);
// Column c of a matrix: of a view matrix, 0 right, 1 up, 2 forward.
inline Vec3 Column(const Matrix4& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }
