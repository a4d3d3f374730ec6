#pragma once

#include "PixelStages.h"

#include <array>
#include <cstdint>

// The drawing engine's inner loops, built for the base instruction set of the target (SSE2 on
// x86-64) and, on x86-64, once more for AVX2 and for AVX-512 (its sampler passes; the rest as
// AVX2); the build in use is the fastest of those the processor runs, found by a short trial
// on first use and kept for the run; the two-by-two sampler's build is found per width of its
// rows, since a wider build that wins on short rows can lose on long ones. All builds give the
// same bytes: the sampler's arithmetic is in whole numbers (PixelStages::SampleWhole), only wider.
namespace PixelKernels {

// In order: each processor that runs one runs those before it.
enum class Isa { Base, Avx2, Avx512 };

// The sampler's walk along one row of a turned picture. Positions are stored coordinates of
// the source; the picture's rectangle is [left, right) x [bottom, top), whose last column is
// right - 1; each step to the next output column adds stepX to x and takes stepY from y.
struct TurnWalk {
    const std::uint8_t* base = nullptr; // stored row 0 of the source
    std::int64_t rowBytes = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
    double stepX = 0, stepY = 0;
};

// The columns of a scaling across, one entry per output column: the byte offset `at` of its two
// taps, side by side (the second 4 bytes on), into the rows handed over, and their weights in
// whole 2^-14 (PixelStages::SampleWhole) as x0 | x1 << 16, x0 + x1 = 2^14. A column that reads
// one pixel alone reads it with its left or right neighbour weighing 0.
struct AcrossColumns {
    const std::int32_t* at = nullptr;
    const std::uint32_t* weights = nullptr;
};

// Columns [begin, end) of an output row that were written.
struct Span {
    std::int64_t begin = 0, end = 0;
};

struct Table {
    // Composes `count` source pixels over the destination by the composition table without
    // grey-scale: [bitmap destination][opacity 255].
    void (*compose[2][2])(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op);
    // The same with the source colour taken as its grey value.
    void (*composeGrey[2][2])(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op,
                              const PixelStages::GreyFormula& grey);
    // The two-by-two sampler's scaling in two passes, the bytes of PixelStages::SampleWhole.
    // acrossRow: `count` output columns from one source row, four 16-bit sums per column (a
    // source row that several output rows read is taken across once). downRow: `count` output
    // pixels from two such rows, row1 weighing y1 of 2^14 (0 when row0 alone weighs).
    void (*acrossRow)(const std::uint8_t* row, const AcrossColumns& columns, std::int64_t count, std::int16_t* out);
    void (*downRow)(const std::int16_t* row0, const std::int16_t* row1, std::int64_t count, int y1,
                    std::uint8_t* out);
    // One row of the turned picture: `count` columns starting at (sx, sy); the samples of the
    // columns in [from, to) whose position lies inside the picture go to out[column - from].
    // The positions move monotonically, so those columns are one run.
    Span (*turnRowLinear)(const TurnWalk& walk, double sx, double sy, std::int64_t count, std::int64_t from,
                          std::int64_t to, std::uint8_t* out);
    Span (*turnRowNearest)(const TurnWalk& walk, double sx, double sy, std::int64_t count, std::int64_t from,
                           std::int64_t to, std::uint8_t* out);
};

// The kernels in use: the fastest build, unless a test chose another.
const Table& Active();
// The kernels for the two-by-two sampler's rows of `columns` output pixels: the build chosen for
// that width (Best_For_Width), unless a test chose another.
const Table& Sampler(std::int64_t columns);
// The widest instruction set among those built that this processor runs.
Isa Supported();
// The fastest build on this processor among those it runs (Supported() and below): the
// sampler's rows timed with each, once, on the first call. The builds' bytes are the same, so
// the choice changes only the time. Best() is the choice for the narrowest rows, which the
// kernels other than the sampler's follow.
Isa Best();
// The fastest build for the sampler's rows of `columns` output pixels: a strip as wide as the
// widest of the width's class (Width_Class) timed with each build on the first call for the
// class, kept for the run. Thread-safe.
Isa Best_For_Width(std::int64_t columns);
// Whether the pictures of the width's class have settled its build (Picture_Trial).
bool Width_Settled(std::int64_t columns);

// The sampler's build for one picture of `pixels` output pixels in rows of `columns`: its
// table, and whether the picture's time is to be told (Sampler_Took), which it is while the
// width's class is still choosing by whole pictures. A test's build (Use) is never timed.
struct Sampler_Turn {
    const Table* table = nullptr;
    Isa isa = Isa::Base;
    int widthClass = 0;
    bool timed = false;
};
Sampler_Turn Sampler_For_Picture(std::int64_t columns, std::int64_t pixels);
void Sampler_Took(const Sampler_Turn& turn, double seconds, std::int64_t pixels);

// The choice of one class of row widths by whole pictures. The strip's trial is short and
// cache-warm: on long rows of tall pictures it misjudged the builds (AVX-512 ahead of AVX2 on
// the strip, a quarter behind on pictures of 1600 x 1200). So the builds it found within half
// again of its fastest time take turns on the class's pictures themselves, each picture's time per
// pixel kept; once each has drawn kTurns of them, the least time per pixel wins if it is below
// kLead times the strip choice's. Until then, and when no other build is close, the strip's
// choice holds.
// Not thread-safe: PixelKernels holds one per class under a lock.
class Picture_Trial
{
public:
    static constexpr int kTurns = 5;
    static constexpr double kLead = 0.95;
    // `strip`: the strip's least times per build up to `widest`.
    void Open(const double* strip, Isa widest);
    bool Settled() const { return m_settled; }
    Isa Choice() const { return m_choice; }
    // The build for the next picture: the choice once settled, else the candidates in turn.
    Isa Next();
    void Took(Isa build, double secondsPerPixel);

private:
    std::array<bool, 3> m_candidate{};
    std::array<int, 3> m_runs{};
    std::array<double, 3> m_least{};
    int m_turn = 0;
    Isa m_choice = Isa::Base;
    bool m_settled = true;
};

// The classes of row widths timed apart: up to 256 columns, 512, 1024, 2048, and wider (timed
// at 4096).
inline constexpr int kWidthClasses = 5;
inline constexpr std::int64_t kNarrowestClass = 256;
int Width_Class(std::int64_t columns);
// The build of the least time among `least` (seconds per build, Base first, one for each build
// up to `widest`); of equal times the narrower build.
Isa Fastest_Of(const double* least, Isa widest);
// For tests: uses the kernels of `isa` everywhere; false, changing nothing, when this
// processor or build lacks them. Use_Chosen goes back to the builds the trials choose.
bool Use(Isa isa);
void Use_Chosen();

// The tables of each build (Avx2Table and Avx512Table only on x86-64).
const Table& BaseTable();
const Table& Avx2Table();
const Table& Avx512Table();

} // namespace PixelKernels
