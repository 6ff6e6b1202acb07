#pragma once
// The byte form in which the machine's fuzz target receives a program: a sequence
// of cells, each a kind byte followed by the bytes of its value. Any byte string
// decodes to some program (a value cut off by the end of the input reads as if
// padded with zeros), so the fuzzer reaches every opcode, operand and value kind,
// and jump targets in and beyond the code. EncodeCells writes a store in the same
// form: the seed corpus is made of compiled example programs.
//
//  kind byte % 12   cell
//   0, 1, 2         opcode: next byte % kOpCodeCount as a 32-bit integer (weighted up so that
//                   random input is mostly instructions)
//   3               32-bit integer -128..127 (one signed byte)
//   4               32-bit integer 0..255 (one byte), an address near the code
//   5               16-bit integer (two bytes, little-endian)
//   6               32-bit integer (four bytes)
//   7               single (four bytes of its bit pattern: NaN, infinities too)
//   8               double (eight bytes of its bit pattern)
//   9               boolean: the kind byte's top bit
//   10              string: a length byte, then that many bytes
//   11              empty

#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/cByteCode.h"

namespace nbx::fuzz {

// Most cells a decoded program holds; the rest of the input is ignored.
inline constexpr std::int32_t kMaxCells = 4096;

cByteCode DecodeCells(const std::uint8_t* pData, std::size_t lSize);
std::string EncodeCells(const cByteCode& oCode);

}  // namespace nbx::fuzz
