// Encoders for the pack-archive methods: 0 stored, 1 (read as 1, 2 or 3)
// LZSS with static Huffman codes, 4 LZSS with unary-prefix codes. Their
// output decodes with PackDecoder to the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Packs `size` bytes with `method` (0, 1, 2, 3 or 4); an unknown method
// leaves `out` empty and returns false.
bool PackEncode(int method, const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

std::vector<std::uint8_t> EncodeUnary(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> EncodeHuffman(const std::uint8_t* data, std::size_t size);
