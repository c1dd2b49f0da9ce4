// Encoder of the bit-level LZ77 scheme: hash chains over three-byte prefixes, one step of lazy
// matching, and a bit cost model that takes a copy only when it is cheaper than literals.

#include "acs/Compression.h"

#include <algorithm>
#include <cstring>

namespace acs {
namespace {

constexpr uint32_t MinMatch = 2;
constexpr uint32_t MaxLengthValue = 4094; // 2^11 - 1 + 2^11 - 1: eleven length bits
// Largest distance the 20-bit far class can carry: the payload peaks at 0xFFFFE, one below the
// 0xFFFFF that finish writes as the end marker.
constexpr uint32_t MaxDistance = 4673 + 0xFFFFE;
constexpr uint32_t FarDistance = 4673; // from here the length carries one extra
constexpr int HashBits = 15;
// Caps how many hash-chain candidates best tries per position; GoodEnough ends both the search and
// the lazy step once a copy reaches that length.
constexpr int MaxChain = 48;
constexpr uint32_t GoodEnough = 256;
constexpr int32_t NoPosition = -1;

class BitWriter
{
public:
    // The leading zero byte is the container's first byte, which decompress requires.
    BitWriter() { m_bytes.push_back(0); }

    void put(uint32_t value, int bits)
    {
        // Bits go in least significant first; fewer than 8 bits stay pending between calls, so a
        // value of up to 32 bits still fits the 64-bit buffer. The value must not have bits above
        // `bits`, since it is ORed in.
        m_buffer |= static_cast<uint64_t>(value) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_buffer));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    void ones(int count) { put((1u << count) - 1, count); }

    std::vector<uint8_t> finish()
    {
        // End marker, 1-bits up to the byte boundary, then the six 0xFF bytes of the container.
        put(1, 1);
        ones(3);
        put(0xFFFFF, 20);
        // Pads the last partial byte with 1-bits, e.g. 3 pending bits get 5 ones.
        if (m_count > 0)
            put((1u << (8 - m_count)) - 1, 8 - m_count);
        m_bytes.insert(m_bytes.end(), 6, 0xFF);
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

int lengthBits(uint32_t lengthValue)
{
    // lengthValue = (2^n - 1) + v with v < 2^n: n ones, a zero and n bits.
    int n = 0;
    // Example: lengthValue 5 stops at n = 2 (1 ≤ 5 and 3 ≤ 5, but 7 > 5), giving 5 bits: "11", a
    // zero, then 5 - 3 = 2 in two bits.
    while ((2u << n) - 1 <= lengthValue)
        ++n;
    return 2 * n + 1;
}

int distanceBits(uint32_t distance)
{
    if (distance <= 64)
        return 2 + 6;
    if (distance <= 576)
        return 3 + 9;
    if (distance <= 4672)
        return 4 + 12;
    return 4 + 20;
}

uint32_t minLength(uint32_t distance)
{
    // Far copies carry one implicit extra length, so their shortest copy is 3; the decoder adds
    // the same 1 in its far case.
    return distance >= FarDistance ? MinMatch + 1 : MinMatch;
}

int copyBits(uint32_t distance, uint32_t length)
{
    return 1 + distanceBits(distance) + lengthBits(length - minLength(distance));
}

// Bits saved by a copy compared with literals; positive means the copy is worth it.
int saving(uint32_t distance, uint32_t length)
{
    if (length < minLength(distance))
        return 0;
    // A literal costs 9 bits, so a copy of length L replaces 9·L bits. Example: distance 10,
    // length 2 gives copyBits 1 + 8 + 1 = 10 and a saving of 18 - 10 = 8.
    return static_cast<int>(length) * 9 - copyBits(distance, length);
}

void writeCopy(BitWriter& out, uint32_t distance, uint32_t length)
{
    out.put(1, 1);
    if (distance <= 64) {
        out.put(0, 1);
        out.put(distance - 1, 6);
    } else if (distance <= 576) {
        out.put(0b01, 2);
        out.put(distance - 65, 9);
    } else if (distance <= 4672) {
        out.put(0b011, 3);
        out.put(distance - 577, 12);
    } else {
        // Three 1-bits select the far class; MaxDistance keeps the payload below the 0xFFFFF end
        // marker.
        out.ones(3);
        out.put(distance - 4673, 20);
    }
    // Example: length 7 at distance 10 gives value 5, so n = 2 and the code is "11", a zero, then
    // 2 in two bits.
    const uint32_t value = length - minLength(distance);
    int n = 0;
    while ((2u << n) - 1 <= value)
        ++n;
    out.ones(n);
    out.put(0, 1);
    out.put(value - ((1u << n) - 1), n);
}

struct Match
{
    uint32_t distance = 0;
    uint32_t length = 0;
};

class MatchFinder
{
public:
    explicit MatchFinder(std::span<const uint8_t> data)
        : m_data(data), m_head(size_t{1} << HashBits, NoPosition),
          m_previous(data.size(), NoPosition)
    {
    }

    void insert(size_t pos)
    {
        // hash reads three bytes, so the last two positions are never chained; m_previous links
        // each position to the previous one in its bucket.
        if (pos + 3 > m_data.size())
            return;
        const uint32_t h = hash(pos);
        m_previous[pos] = m_head[h];
        m_head[h] = static_cast<int32_t>(pos);
    }

    Match best(size_t pos) const
    {
        Match best;
        const size_t left = m_data.size() - pos;
        if (left < MinMatch)
            return best;
        // Two-byte copies from close by are worth it too; look one step back for runs.
        if (pos >= 1 && left >= 2 && m_data[pos - 1] == m_data[pos] &&
            m_data[pos] == m_data[pos + 1]) {
            best = {1, matchLength(pos - 1, pos, maxLength(1, left))};
        }
        if (left < 3)
            return best;
        // Chain candidates must beat this saving, so the run copy stays unless a cheaper copy
        // turns up.
        int bestSaving = best.length ? saving(best.distance, best.length) : 0;
        int chain = MaxChain;
        // Candidates come newest first, so distances only grow and the first one past MaxDistance
        // ends the search.
        for (int32_t candidate = m_head[hash(pos)]; candidate != NoPosition && chain-- > 0;
             candidate = m_previous[static_cast<size_t>(candidate)]) {
            const auto distance = static_cast<uint32_t>(pos - static_cast<size_t>(candidate));
            if (distance > MaxDistance)
                break;
            const uint32_t limit = maxLength(distance, left);
            // Cheap rejection: a candidate that differs at offset best.length cannot be longer
            // than the current best.
            if (best.length >= limit ||
                m_data[static_cast<size_t>(candidate) + best.length] != m_data[pos + best.length])
                continue;
            const uint32_t length = matchLength(static_cast<size_t>(candidate), pos, limit);
            const int s = saving(distance, length);
            if (s > bestSaving) {
                bestSaving = s;
                best = {distance, length};
                if (length >= GoodEnough || length == limit)
                    break;
            }
        }
        // An empty Match means literals are cheaper, e.g. a two-byte copy that saves nothing.
        return bestSaving > 0 ? best : Match{};
    }

private:
    static uint32_t maxLength(uint32_t distance, size_t left)
    {
        // Lengths are capped at MaxLengthValue plus the class minimum (4096 near, 4097 far) and at
        // the bytes left.
        return static_cast<uint32_t>(std::min<size_t>(left, MaxLengthValue + minLength(distance)));
    }

    uint32_t hash(size_t pos) const
    {
        const uint32_t v = m_data[pos] | m_data[pos + 1] << 8 | m_data[pos + 2] << 16;
        return (v * 2654435761u) >> (32 - HashBits);
    }

    uint32_t matchLength(size_t from, size_t pos, uint32_t limit) const
    {
        uint32_t length = 0;
        // `from` may overlap `pos`; the decoder copies forward too, so overlapping runs decode
        // correctly.
        while (length < limit && m_data[from + length] == m_data[pos + length])
            ++length;
        return length;
    }

    std::span<const uint8_t> m_data;
    std::vector<int32_t> m_head;
    std::vector<int32_t> m_previous;
};

} // namespace

std::vector<uint8_t> compress(std::span<const uint8_t> data)
{
    BitWriter out;
    MatchFinder finder(data);
    size_t pos = 0;
    // pending is found before pos is inserted, so a position never matches itself.
    Match pending = data.empty() ? Match{} : finder.best(0);
    while (pos < data.size()) {
        Match match = pending;
        finder.insert(pos);
        if (match.length > 0 && match.length < GoodEnough && pos + 1 < data.size()) {
            // Lazy step: a better copy starting one byte later wins over this one.
            const Match next = finder.best(pos + 1);
            // The margin of 9 bits pays for the literal that deferring the copy costs.
            if (saving(next.distance, next.length) > saving(match.distance, match.length) + 9) {
                // A literal is a 0 flag bit followed by the byte, hence the shift by one within 9
                // bits.
                out.put(static_cast<uint32_t>(data[pos]) << 1, 9);
                ++pos;
                pending = next;
                continue;
            }
        }
        if (match.length == 0) {
            out.put(static_cast<uint32_t>(data[pos]) << 1, 9);
            ++pos;
        } else {
            writeCopy(out, match.distance, match.length);
            // Positions inside the copy are hashed so that later searches can reach them; pos
            // itself was inserted above.
            for (size_t i = 1; i < match.length; ++i)
                finder.insert(pos + i);
            pos += match.length;
        }
        pending = pos < data.size() ? finder.best(pos) : Match{};
    }
    return out.finish();
}

} // namespace acs
