// The base build of the drawing engine's inner loops (SSE2 on x86-64, plain C++ elsewhere) and
// the choice between the builds.
#include "PixelKernels.h"

#include "PixelKernelBodies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PixelKernels {

namespace {

#if defined(__SSE2__)
struct Sse2 {
    // Blending: four pixels.
    PIXEL_KERNELS_BLENDING_OPS(_mm, 128)
    static I AlphaBytes(I v)
    {
        const I a = _mm_srli_epi32(v, 24);
        return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                            _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
    }
};

// Two output columns at a time: each column's two taps are read together, the bytes of both
// columns' taps paired (blue of both taps, green of both, ...) in two steps, then each pair
// widened, multiplied and added by its column's weights in one step.
void AcrossRowSse2(const std::uint8_t* row, const AcrossColumns& t, std::int64_t count, std::int16_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const std::int32_t* const at = t.at;
    const std::uint32_t* const weights = t.weights;
    auto taps = [&](std::int64_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i])); };
    std::int64_t i = 0;
    for (; i + 2 <= count; i += 2) {
        // Left taps of both columns, then right taps of both; then each left byte beside its right one.
        const __m128i sides = _mm_unpacklo_epi32(taps(i), taps(i + 1));
        const __m128i paired = _mm_unpacklo_epi8(sides, _mm_srli_si128(sides, 8));
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i first = _mm_madd_epi16(_mm_unpacklo_epi8(paired, zero), _mm_shuffle_epi32(w, 0x00));
        const __m128i second = _mm_madd_epi16(_mm_unpackhi_epi8(paired, zero), _mm_shuffle_epi32(w, 0x55));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4),
                         _mm_packs_epi32(_mm_srli_epi32(first, PixelStages::kAcrossShift),
                                         _mm_srli_epi32(second, PixelStages::kAcrossShift)));
    }
    Bodies::AcrossRowFrom(i, row, t, count, out);
}

// Four output pixels at a time, the channels of both rows paired and each pair multiplied and
// added by the row weights in one step.
void DownRowSse2(const std::int16_t* row0, const std::int16_t* row1, std::int64_t count, int y1, std::uint8_t* out)
{
    const __m128i w = _mm_set1_epi32((PixelStages::kWeightOne - y1) | (y1 << 16));
    auto two = [&](std::int64_t i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + i * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + i * 4));
        const __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w), PixelStages::kDownShift);
        const __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), w), PixelStages::kDownShift);
        return _mm_packs_epi32(lo, hi);
    };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packus_epi16(two(i), two(i + 2)));
    Bodies::DownRowFrom(i, row0, row1, count, y1, out);
}
#else
void AcrossRowPlain(const std::uint8_t* row, const AcrossColumns& t, std::int64_t count, std::int16_t* out)
{
    Bodies::AcrossRowFrom(0, row, t, count, out);
}

void DownRowPlain(const std::int16_t* row0, const std::int16_t* row1, std::int64_t count, int y1, std::uint8_t* out)
{
    Bodies::DownRowFrom(0, row0, row1, count, y1, out);
}

template <bool kBitmap, bool kFull>
void ComposePlain(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op)
{
    Bodies::ComposeRow<kBitmap, false, kFull>(d, s, count, op, nullptr);
}
#endif

const Table kBase = {
#if defined(__SSE2__)
    {{Bodies::Compose<Sse2, false, false>, Bodies::Compose<Sse2, false, true>},
     {Bodies::Compose<Sse2, true, false>, Bodies::Compose<Sse2, true, true>}},
#else
    {{ComposePlain<false, false>, ComposePlain<false, true>}, {ComposePlain<true, false>, ComposePlain<true, true>}},
#endif
    {{Bodies::ComposeGrey<false, false>, Bodies::ComposeGrey<false, true>},
     {Bodies::ComposeGrey<true, false>, Bodies::ComposeGrey<true, true>}},
#if defined(__SSE2__)
    AcrossRowSse2,
    DownRowSse2,
#else
    AcrossRowPlain,
    DownRowPlain,
#endif
    Bodies::TurnRowLinear,
    Bodies::TurnRowNearest,
};

// The widest instruction set built that the processor runs.
Isa Widest()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("fma"))
        return Isa::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return Isa::Avx2;
#endif
    return Isa::Base;
}

const Table& TableOf(Isa isa);

// A short trial of a build's two-by-two sampler as the drawing code runs it: a strip of a
// photo-like picture (every pixel a colour of its own, most partly clear) scaled across by 1.6
// and by 0.625 to rows of `columns` pixels, each source row taken across once, both rows
// weighing in every output row and each output row written to a row of its own. A wider build
// is not always faster (some processors split its vectors in halves, and long rows favour
// other builds than short ones), so the builds are timed rather than ranked by their
// instruction sets, at the width they will run.
class Trial {
public:
    static constexpr std::int64_t kRows = 16, kOutRows = 12;

    explicit Trial(std::int64_t columns)
        : m_columns(columns), m_width(static_cast<std::int64_t>(static_cast<double>(columns) * 1.6) + 2),
          m_pixels(static_cast<std::size_t>(m_width * kRows * 4))
    {
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < m_pixels.size(); i += 4) {
            state = state * 1664525u + 1013904223u;
            const unsigned alpha = i % 64 == 0 ? 255 : 96 + (state >> 24) % 160;
            for (int k = 0; k < 3; ++k)
                m_pixels[i + k] = static_cast<std::uint8_t>(((state >> (8 * k)) & 255) * alpha / 255);
            m_pixels[i + 3] = static_cast<std::uint8_t>(alpha);
        }
        const auto n = static_cast<std::size_t>(columns);
        for (int s = 0; s < 2; ++s) {
            Scale& scale = m_scales[s];
            scale.step = s == 0 ? 0.625 : 1.6;
            scale.at.resize(n), scale.weights.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const double x = static_cast<double>(i) * scale.step;
                const auto ix = static_cast<std::int64_t>(x);
                const int x1 = PixelStages::WholeWeight(x - static_cast<double>(ix));
                scale.at[i] = static_cast<std::int32_t>(ix * 4);
                scale.weights[i] = static_cast<std::uint32_t>(PixelStages::kWeightOne - x1)
                    | static_cast<std::uint32_t>(x1) << 16;
            }
        }
        for (auto& across : m_across)
            across.resize(n * 4);
        m_out.resize(n * 4 * kOutRows);
    }

    // Seconds the build took.
    double run(const Table& kernels)
    {
        const auto start = std::chrono::steady_clock::now();
        for (Scale& scale : m_scales) {
            const AcrossColumns columns{scale.at.data(), scale.weights.data()};
            std::int64_t done[2] = {-1, -1};
            for (std::int64_t y = 0; y < kOutRows; ++y) {
                const double at = static_cast<double>(y) * scale.step + 0.3;
                const auto r1 = static_cast<std::int64_t>(at) % (kRows - 1), r0 = r1 + 1;
                const double f = at - static_cast<double>(static_cast<std::int64_t>(at));
                // Each source row is taken across once while output rows read it, as the drawing does.
                auto across = [&](std::int64_t r, std::int64_t keep) -> const std::int16_t* {
                    for (int k = 0; k < 2; ++k)
                        if (done[k] == r)
                            return m_across[k].data();
                    const int k = done[0] == keep ? 1 : 0;
                    kernels.acrossRow(row(r), columns, m_columns, m_across[k].data());
                    done[k] = r;
                    return m_across[k].data();
                };
                const std::int16_t* a0 = across(r0, r1);
                const std::int16_t* a1 = across(r1, r0);
                kernels.downRow(a0, a1, m_columns, PixelStages::WholeWeight(f),
                                m_out.data() + y * m_columns * 4);
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    struct Scale {
        double step = 1;
        std::vector<std::int32_t> at;
        std::vector<std::uint32_t> weights;
    };

    const std::uint8_t* row(std::int64_t r) const { return m_pixels.data() + r * m_width * 4; }

    std::int64_t m_columns, m_width;
    std::vector<std::uint8_t> m_pixels;
    Scale m_scales[2];
    std::vector<std::int16_t> m_across[2];
    std::vector<std::uint8_t> m_out;
};

// The strip's least time of each build for rows of `columns`: each runs the trial in turn,
// seven times; the least of a build's times is what it takes when nothing else runs between.
void Strip_Times(std::int64_t columns, Isa widest, double* least)
{
    for (int b = 0; b < 3; ++b)
        least[b] = 1e300;
    if (widest == Isa::Base) {
        least[0] = 0;
        return;
    }
    Trial trial(columns);
    for (int round = 0; round < 7; ++round)
        for (int b = 0; b <= static_cast<int>(widest); ++b)
            least[b] = std::min(least[b], trial.run(TableOf(static_cast<Isa>(b))));
}

const Table& TableOf(Isa isa)
{
    return isa == Isa::Avx512 ? Avx512Table() : isa == Isa::Avx2 ? Avx2Table() : kBase;
}

std::atomic<const Table*> g_active{nullptr};
// The table a test chose (Use), or null.
std::atomic<const Table*> g_forced{nullptr};
// Per width class: the build chosen, -1 before its trial; the pictures' trial, under its lock,
// and whether it has settled (read without the lock on every picture).
std::atomic<int> g_classBest[kWidthClasses] = {-1, -1, -1, -1, -1};
std::mutex g_classLock[kWidthClasses];
Picture_Trial g_pictures[kWidthClasses];
std::atomic<bool> g_classSettled[kWidthClasses] = {false, false, false, false, false};
// A picture of fewer output pixels is drawn with the class's current build and not timed: its
// time is too short to tell the builds apart.
constexpr std::int64_t kTimedPixels = 16384;

} // namespace

#if !defined(__x86_64__)
const Table& Avx2Table()
{
    return kBase;
}
const Table& Avx512Table()
{
    return kBase;
}
#endif

const Table& BaseTable()
{
    return kBase;
}

Isa Supported()
{
    static const Isa widest = Widest();
    return widest;
}

Isa Best()
{
    return Best_For_Width(kNarrowestClass);
}

int Width_Class(std::int64_t columns)
{
    int k = 0;
    while (k + 1 < kWidthClasses && columns > kNarrowestClass << k)
        ++k;
    return k;
}

Isa Best_For_Width(std::int64_t columns)
{
    const int k = Width_Class(columns);
    int best = g_classBest[k].load(std::memory_order_acquire);
    if (best < 0) {
        // Two threads meeting here both time; either answer is a fastest one, and the first
        // opens the pictures' trial.
        const Isa widest = Widest();
        double least[3];
        Strip_Times(kNarrowestClass << k, widest, least);
        best = static_cast<int>(Fastest_Of(least, widest));
        std::lock_guard lock(g_classLock[k]);
        const int now = g_classBest[k].load(std::memory_order_acquire);
        if (now >= 0)
            return static_cast<Isa>(now);
        g_pictures[k].Open(least, widest);
        g_classSettled[k].store(g_pictures[k].Settled(), std::memory_order_release);
        g_classBest[k].store(best, std::memory_order_release);
    }
    return static_cast<Isa>(best);
}

bool Width_Settled(std::int64_t columns)
{
    const int k = Width_Class(columns);
    Best_For_Width(columns);
    return g_classSettled[k].load(std::memory_order_acquire);
}

Sampler_Turn Sampler_For_Picture(std::int64_t columns, std::int64_t pixels)
{
    Sampler_Turn turn;
    turn.widthClass = Width_Class(columns);
    if (const Table* forced = g_forced.load(std::memory_order_relaxed)) {
        turn.table = forced;
        // The narrowest build of that table: where no wider one is built, theirs is the base's.
        for (Isa isa : {Isa::Avx512, Isa::Avx2, Isa::Base})
            if (&TableOf(isa) == forced)
                turn.isa = isa;
        return turn;
    }
    turn.isa = Best_For_Width(columns);
    if (pixels >= kTimedPixels && !g_classSettled[turn.widthClass].load(std::memory_order_acquire)) {
        std::lock_guard lock(g_classLock[turn.widthClass]);
        Picture_Trial& trial = g_pictures[turn.widthClass];
        if (!trial.Settled()) {
            turn.isa = trial.Next();
            turn.timed = true;
        }
    }
    turn.table = &TableOf(turn.isa);
    return turn;
}

void Sampler_Took(const Sampler_Turn& turn, double seconds, std::int64_t pixels)
{
    if (!turn.timed || pixels < 1)
        return;
    const int k = turn.widthClass;
    std::lock_guard lock(g_classLock[k]);
    Picture_Trial& trial = g_pictures[k];
    if (trial.Settled())
        return;
    trial.Took(turn.isa, seconds / static_cast<double>(pixels));
    if (trial.Settled()) {
        g_classBest[k].store(static_cast<int>(trial.Choice()), std::memory_order_release);
        g_classSettled[k].store(true, std::memory_order_release);
    }
}

void Picture_Trial::Open(const double* strip, Isa widest)
{
    m_choice = Fastest_Of(strip, widest);
    const double fastest = strip[static_cast<int>(m_choice)];
    int candidates = 0;
    for (int b = 0; b < 3; ++b) {
        m_candidate[static_cast<std::size_t>(b)] = b <= static_cast<int>(widest) && strip[b] <= fastest * 1.5;
        candidates += m_candidate[static_cast<std::size_t>(b)] ? 1 : 0;
        m_runs[static_cast<std::size_t>(b)] = 0;
        m_least[static_cast<std::size_t>(b)] = 1e300;
    }
    m_turn = 0;
    m_settled = candidates < 2;
}

Isa Picture_Trial::Next()
{
    if (m_settled)
        return m_choice;
    // The candidate with the fewest pictures, from the one after the last turn.
    int pick = -1;
    for (int i = 0; i < 3; ++i) {
        const int b = (m_turn + i) % 3;
        if (m_candidate[static_cast<std::size_t>(b)]
            && (pick < 0 || m_runs[static_cast<std::size_t>(b)] < m_runs[static_cast<std::size_t>(pick)]))
            pick = b;
    }
    m_turn = (pick + 1) % 3;
    return static_cast<Isa>(pick);
}

void Picture_Trial::Took(Isa build, double secondsPerPixel)
{
    const auto b = static_cast<std::size_t>(build);
    if (m_settled || !m_candidate[b])
        return;
    m_least[b] = std::min(m_least[b], secondsPerPixel);
    ++m_runs[b];
    for (std::size_t i = 0; i < 3; ++i)
        if (m_candidate[i] && m_runs[i] < kTurns)
            return;
    int fastest = -1;
    for (int i = 0; i < 3; ++i)
        if (m_candidate[static_cast<std::size_t>(i)]
            && (fastest < 0 || m_least[static_cast<std::size_t>(i)] < m_least[static_cast<std::size_t>(fastest)]))
            fastest = i;
    // Only a clear lead moves the choice off the strip's: a few pictures on a busy machine can
    // put two builds of nearly equal speed either way round.
    const auto strip = static_cast<std::size_t>(m_choice);
    if (m_least[static_cast<std::size_t>(fastest)] < m_least[strip] * kLead)
        m_choice = static_cast<Isa>(fastest);
    m_settled = true;
}

Isa Fastest_Of(const double* least, Isa widest)
{
    int fastest = 0;
    for (int b = 1; b <= static_cast<int>(widest); ++b)
        if (least[b] < least[fastest])
            fastest = b;
    return static_cast<Isa>(fastest);
}

const Table& Active()
{
    const Table* table = g_active.load(std::memory_order_relaxed);
    if (!table) {
        table = &TableOf(Best());
        g_active.store(table, std::memory_order_relaxed);
    }
    return *table;
}

const Table& Sampler(std::int64_t columns)
{
    if (const Table* forced = g_forced.load(std::memory_order_relaxed))
        return *forced;
    return TableOf(Best_For_Width(columns));
}

bool Use(Isa isa)
{
    if (isa > Supported())
        return false;
    g_active.store(&TableOf(isa), std::memory_order_relaxed);
    g_forced.store(&TableOf(isa), std::memory_order_relaxed);
    return true;
}

void Use_Chosen()
{
    g_forced.store(nullptr, std::memory_order_relaxed);
    g_active.store(&TableOf(Best()), std::memory_order_relaxed);
}

} // namespace PixelKernels
