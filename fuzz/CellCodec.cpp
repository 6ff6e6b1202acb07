/*
 * Converts between fuzz bytes and a program store. DecodeCells pulls kind bytes and their values
 * through a bounds-checked Reader, gathers the cells in a vector and then builds the store from
 * them. EncodeCells walks a store the other way and writes kind bytes which the decoder's
 * remainder by 12 leads back to the same value kind. A change to a cell's layout has to be made in
 * both functions, or encoded programs decode to something else.
 */
#include "CellCodec.h"

#include <bit>
#include <vector>

namespace nbx::fuzz {
namespace {

// Reads the input front to back without owning it, so the buffer must outlive the reader.
class Reader {
public:
    Reader(const std::uint8_t* pData, std::size_t lSize) : mp(pData), mlLeft(lSize) {}
    bool Empty() const { return mlLeft == 0; }
    // Past the end this yields 0 instead of failing, so a caller can ask for a whole value without
    // checking the length first.
    std::uint8_t Byte() {
        if (mlLeft == 0) return 0;
        --mlLeft;
        return *mp++;
    }
    // Lowest byte first: the bytes 34 12 give 0x1234. iBytes may be 8 at most, since a shift by 64
    // or more is undefined.
    std::uint64_t Little(int iBytes) {
        std::uint64_t u = 0;
        for (int i = 0; i < iBytes; ++i) u |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return u;
    }

private:
    const std::uint8_t* mp;
    std::size_t mlLeft;
};

void PutLittle(std::string& s, std::uint64_t u, int iBytes) {
    for (int i = 0; i < iBytes; ++i) s += static_cast<char>((u >> (8 * i)) & 0xFF);
}

}  // namespace

cByteCode DecodeCells(const std::uint8_t* pData, std::size_t lSize) {
    Reader r(pData, lSize);
    std::vector<Value> tCells;
    // Each pass takes at least the kind byte, so the loop ends on any input.
    while (!r.Empty() && static_cast<std::int32_t>(tCells.size()) < kMaxCells) {
        const std::uint8_t bKind = r.Byte();
        switch (bKind % 12) {
            case 0:
            case 1:
            case 2: tCells.emplace_back(static_cast<std::int32_t>(r.Byte() % kOpCodeCount)); break;
            // The step through a signed byte matters: FF becomes -1 here but 255 in the next case.
            case 3: tCells.emplace_back(static_cast<std::int32_t>(static_cast<std::int8_t>(r.Byte()))); break;
            case 4: tCells.emplace_back(static_cast<std::int32_t>(r.Byte())); break;
            case 5: tCells.emplace_back(static_cast<std::int16_t>(r.Little(2))); break;
            case 6: tCells.emplace_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Little(4)))); break;
            case 7: tCells.emplace_back(std::bit_cast<float>(static_cast<std::uint32_t>(r.Little(4)))); break;
            case 8: tCells.emplace_back(std::bit_cast<double>(r.Little(8))); break;
            case 9: tCells.emplace_back((bKind & 0x80) != 0); break;
            case 10: {
                std::string s;
                for (std::uint8_t n = r.Byte(); n > 0 && !r.Empty(); --n) s += static_cast<char>(r.Byte());
                tCells.emplace_back(std::string_view(s));
                break;
            }
            default: tCells.emplace_back(); break;
        }
    }
    // The store only hands out room through its builders: grow it one INOP per
    // cell, then put each cell in place.
    cByteCode oCode;
    for (std::size_t i = 0; i < tCells.size(); ++i) oCode.Add_INOp();
    for (std::size_t i = 0; i < tCells.size(); ++i) oCode.SetData(tCells[i], static_cast<std::int32_t>(i));
    return oCode;
}

std::string EncodeCells(const cByteCode& oCode) {
    std::string s;
    for (std::int32_t i = 0; i < oCode.Count() && i < kMaxCells; ++i) {
        const Value& v = oCode.Data(i);
        switch (v.Kind()) {
            case eValueKind::Int16:
                s += '\x05';
                PutLittle(s, static_cast<std::uint16_t>(v.AsInt16()), 2);
                break;
            case eValueKind::Int32:
                // The short form takes two bytes instead of five: -1 becomes 03 FF, while 200
                // needs 06 C8 00 00 00. Opcodes in this value kind go the same way, as kinds 0 to
                // 2 are never written.
                if (v.AsInt32() >= -128 && v.AsInt32() <= 127) {
                    s += '\x03';
                    s += static_cast<char>(static_cast<std::int8_t>(v.AsInt32()));
                } else {
                    s += '\x06';
                    PutLittle(s, static_cast<std::uint32_t>(v.AsInt32()), 4);
                }
                break;
            case eValueKind::Single:
                s += '\x07';
                PutLittle(s, std::bit_cast<std::uint32_t>(v.AsSingle()), 4);
                break;
            case eValueKind::Double:
                s += '\x08';
                PutLittle(s, std::bit_cast<std::uint64_t>(v.AsDouble()), 8);
                break;
            case eValueKind::Bool: s += static_cast<char>(v.AsBool() ? 0x81 : 0x09); break;  // 0x81 % 12 == 9
            case eValueKind::String: {
                // The length has to fit in one byte, so a longer text loses what follows its 255th
                // byte.
                const std::string_view t = v.AsString().substr(0, 255);
                s += '\x0A';
                s += static_cast<char>(t.size());
                s += t;
                break;
            }
            case eValueKind::Empty: s += '\x0B'; break;
        }
    }
    return s;
}

}  // namespace nbx::fuzz
