// Area averaging in two passes: the source rows that fall on one target row are summed,
// each with its weight, into one row of 16-bit sums (four pixels at a time); that row is
// then summed across, with the weights of the columns, into the target row.
#include "platform/qt/area_shrink.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::qt {

namespace {

// A weight of 256 is a whole source pixel: 255 x 256 fits an unsigned 16-bit sum, and two
// such weights multiplied, 65536, keep a target pixel's sums within 32 bits.
constexpr uint32_t kOne = 256;
constexpr int kShift = 16; // two weights of kOne multiplied

// Which source pixels one target pixel of an axis covers: `count` pixels from `first`,
// their weights starting at `weight` in the axis's weight list.
struct Taps {
    int first = 0;
    int count = 0;
    size_t weight = 0;
};

// The taps of an axis of `from` source pixels shrunk to `to` target pixels (to <= from).
// In units of 1/to of a source pixel, target pixel t covers [t*from, (t+1)*from), source
// pixel s lies at [s*to, (s+1)*to). A pixel's weight is the rounded share of the covered
// length up to its end minus that up to its start, so the weights of each target pixel add
// up to exactly kOne however they round.
struct Axis {
    std::vector<Taps> taps;
    std::vector<uint16_t> weights;

    Axis(int from, int to) : taps(size_t(to)) {
        const int64_t span = from; // each target pixel covers `from` units
        for (int t = 0; t < to; ++t) {
            const int64_t begin = int64_t(t) * from, end = begin + span;
            const int first = int(begin / to);
            const int last = int((end - 1) / to);
            Taps& tap = taps[size_t(t)];
            tap.first = first;
            tap.count = last - first + 1;
            tap.weight = weights.size();
            uint32_t before = 0;
            for (int s = first; s <= last; ++s) {
                const int64_t covered = std::min<int64_t>(int64_t(s + 1) * to, end) - begin;
                const auto upTo = uint32_t((covered * kOne * 2 + span) / (span * 2));
                weights.push_back(uint16_t(upTo - before));
                before = upTo;
            }
        }
    }
};

// sums[i] += byte i of `row` x weight, for the 4 x `width` bytes of the row; the first row
// of a target row (`first`) sets the sums instead.
template <bool first> void addRow(uint16_t* sums, const uint32_t* row, int width, uint16_t weight) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(row);
    const int n = 4 * width;
    int i = 0;
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi16(int16_t(weight));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        auto* at = reinterpret_cast<__m128i*>(sums + i);
        const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w);
        const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w);
        if constexpr (first) {
            _mm_storeu_si128(at, lo);
            _mm_storeu_si128(at + 1, hi);
        } else {
            _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), lo));
            _mm_storeu_si128(at + 1, _mm_add_epi16(_mm_loadu_si128(at + 1), hi));
        }
    }
#endif
    for (; i < n; ++i)
        sums[i] = uint16_t((first ? 0 : sums[i]) + bytes[i] * weight);
}

// The columns of every target pixel as the pairs the pairwise multiply takes: each target
// pixel gets the same number of pairs, with weights of 0 where it covers fewer columns, so
// that the sum across runs with no branch that depends on the pixel.
struct ColumnPairs {
    int pairs = 0;
    std::vector<int32_t> first; // the first column of each target pixel
    // `pairs` per target pixel, each w0 | w1 << 16 four times over: ready to be loaded as
    // the multiplier of four channels.
    std::vector<uint32_t> weights;

    explicit ColumnPairs(const Axis& axis) : first(axis.taps.size()) {
        int most = 0;
        for (const Taps& t : axis.taps)
            most = std::max(most, t.count);
        pairs = (most + 1) / 2;
        weights.assign(axis.taps.size() * size_t(pairs) * 4, 0);
        for (size_t i = 0; i < axis.taps.size(); ++i) {
            const Taps& t = axis.taps[i];
            first[i] = t.first;
            for (int k = 0; k < t.count; ++k)
                for (size_t copy = 0; copy < 4; ++copy)
                    weights[(i * size_t(pairs) + size_t(k / 2)) * 4 + copy] |=
                        uint32_t(axis.weights[t.weight + size_t(k)]) << (16 * (k % 2));
        }
    }
};

// One target pixel: the sums of its columns, each times its weight, added and scaled back to
// bytes, opaque. `px` has the sums of 2 x `pairs` columns (zeros past the row's end).
uint32_t sumAcross(const uint16_t* px, const uint32_t* pairWeights, int pairs) {
    constexpr uint32_t kHalf = 1u << (kShift - 1);
#if defined(__SSE2__)
    // Two columns at a time: their sums interleaved channel by channel (b0 b1 g0 g1 ...),
    // multiplied by (w0 w1) and added pairwise, which leaves one 32-bit sum per channel.
    // The multiply is signed: the unsigned sums go in less 32768, which the weights, adding
    // up to kOne, give back as 32768 x kOne.
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    __m128i total = _mm_set1_epi32(int32_t(kHalf + 32768 * kOne));
    for (int j = 0; j < pairs; ++j, px += 8, pairWeights += 4) {
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i paired = _mm_xor_si128(_mm_unpacklo_epi16(two, _mm_srli_si128(two, 8)), bias);
        const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairWeights));
        total = _mm_add_epi32(total, _mm_madd_epi16(paired, weights));
    }
    const __m128i words = _mm_packs_epi32(_mm_srli_epi32(total, kShift), _mm_setzero_si128());
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | 0xFF000000u;
#else
    uint32_t b = kHalf, g = kHalf, r = kHalf;
    for (int j = 0; j < 2 * pairs; ++j, px += 4) {
        const uint32_t w = (pairWeights[4 * (j / 2)] >> (16 * (j % 2))) & 0xFFFF;
        b += uint32_t(px[0]) * w;
        g += uint32_t(px[1]) * w;
        r += uint32_t(px[2]) * w;
    }
    return 0xFF000000u | (r >> kShift) << 16 | (g >> kShift) << 8 | (b >> kShift);
#endif
}

} // namespace

bool canShrinkByArea(const PixelRows& source, int width, int height) {
    return source.top && width > 0 && height > 0 && width <= source.width &&
           height <= source.height;
}

void shrinkByArea(const PixelRows& source, uint32_t* target, ptrdiff_t targetStride, int width,
                  int height) {
    if (!target || !canShrinkByArea(source, width, height))
        return;
    const Axis down(source.height, height);
    const ColumnPairs across(Axis(source.width, width));
    // Room for the pairs of the last target pixel past the row's end; that part stays 0.
    const size_t rowSums = 4 * size_t(source.width);
    std::vector<uint16_t> sums(rowSums + 8 * size_t(across.pairs));
    for (int y = 0; y < height; ++y) {
        const Taps& rows = down.taps[size_t(y)];
        bool first = true;
        for (int k = 0; k < rows.count; ++k) {
            const uint16_t w = down.weights[rows.weight + size_t(k)];
            if (w == 0)
                continue;
            const uint32_t* row = source.top + (rows.first + k) * source.stride;
            if (first)
                addRow<true>(sums.data(), row, source.width, w);
            else
                addRow<false>(sums.data(), row, source.width, w);
            first = false;
        }
        uint32_t* out = target + y * targetStride;
        const uint32_t* pairWeights = across.weights.data();
        for (int x = 0; x < width; ++x, pairWeights += 4 * across.pairs)
            out[x] = sumAcross(sums.data() + 4 * size_t(across.first[size_t(x)]), pairWeights,
                               across.pairs);
    }
}

} // namespace platform::qt
