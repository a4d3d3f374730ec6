#pragma once

#include "PixelStages.h"

#include <cstdint>

// The drawing engine's inner loops, built for the base instruction set of the target (SSE2 on
// x86-64) and, on x86-64, once more for AVX2 and for AVX-512 (its sampler rows; the rest as
// AVX2); the build in use is the fastest of those the processor runs, found by a short trial
// on first use and kept for the run. All builds give the same
// bytes: the arithmetic is the same operation by operation (double sums in the stated order,
// every product and sum rounded on its own; the AVX2 build's one fused multiply-add has an exact
// sum and so rounds only the product), only wider. The AVX2 build needs FMA too.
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

// The column weights of a scaling, one entry per output column: the two columns read, as
// offsets of their first channel (4 x the column) into the rows handed over, and their weights.
struct ColumnTable {
    const std::int64_t* c0 = nullptr;
    const std::int64_t* c1 = nullptr;
    const double* w0 = nullptr;
    const double* w1 = nullptr;
    // What the kernels worked out once for the whole table (Table::planColumns), or null.
    const std::int32_t* plan = nullptr;
    // Null, or each column's weights as w0, w0, w1, w1 (16-byte aligned): the rows made wide are
    // then read with each weight already in both halves of a vector.
    const double* pairs = nullptr;
};

// Whole numbers of a plan per four output columns.
constexpr std::int64_t kPlanInts = 16;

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
    // One row of the two-by-two sampler with the row weights v0 (row0) and v1 (row1), from
    // rows of pixels, or of pixels made wide (doubles) beforehand, for rows that several output
    // rows read. Wide rows, and widenRow's output, are 16-byte aligned. sampleWideRow is also
    // handed the rows of pixels the wide ones were made from (bytes0, bytes1), where it may
    // find clear stretches sooner.
    void (*sampleRow)(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& columns,
                      std::int64_t count, double v0, double v1, std::uint8_t* out);
    void (*widenRow)(const std::uint8_t* pixels, std::int64_t count, double* out);
    void (*sampleWideRow)(const double* row0, const double* row1, const std::uint8_t* bytes0,
                          const std::uint8_t* bytes1, const ColumnTable& columns, std::int64_t count, double v0,
                          double v1, std::uint8_t* out);
    // sampleRow takes groups of output columns at once straight from the bytes when the taps
    // of eight columns lie within this many bytes of a row (0: it never does); such groups
    // gain nothing from rows made wide.
    std::int64_t groupBytes;
    // Rows are made wide beforehand (widenRow, sampleWideRow) only where the source pixels made
    // wide are at most this many times the output pixels that read them; otherwise sampleRow
    // reads the bytes.
    std::int64_t widenUpTo;
    // Null, or works out for `count` output columns of `columns` what sampleRow would work out
    // again on every row: kPlanInts whole numbers per four columns (count / 4 groups) go to plan.
    void (*planColumns)(const ColumnTable& columns, std::int64_t count, std::int32_t* plan);
    // One row of the turned picture: `count` columns starting at (sx, sy); the samples of the
    // columns in [from, to) whose position lies inside the picture go to out[column - from].
    // The positions move monotonically, so those columns are one run.
    // Null, or sampleRow for two output rows from the same rows of bytes, each with both row
    // weights other than 0 (v0, v1 to out; v0b, v1b to outB), in one pass; the same bytes as
    // two calls of sampleRow.
    void (*sampleRowTwice)(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& columns,
                           std::int64_t count, double v0, double v1, std::uint8_t* out, double v0b, double v1b,
                           std::uint8_t* outB);
    // Null, or sampleWideRow for two output rows from the same wide rows, each with both row
    // weights other than 0, in one pass; the same bytes as two calls of sampleWideRow.
    void (*sampleWideRowTwice)(const double* row0, const double* row1, const std::uint8_t* bytes0,
                               const std::uint8_t* bytes1, const ColumnTable& columns, std::int64_t count, double v0,
                               double v1, std::uint8_t* out, double v0b, double v1b, std::uint8_t* outB);
    Span (*turnRowLinear)(const TurnWalk& walk, double sx, double sy, std::int64_t count, std::int64_t from,
                          std::int64_t to, std::uint8_t* out);
    Span (*turnRowNearest)(const TurnWalk& walk, double sx, double sy, std::int64_t count, std::int64_t from,
                           std::int64_t to, std::uint8_t* out);
};

// Whether a two-by-two scaling with `kernels` makes its source rows wide beforehand: `count`
// output columns of `columns` over source columns spanning `span` pixels, `sourceRows` source
// rows read for `rows` output rows.
bool MakesRowsWide(const Table& kernels, const ColumnTable& columns, std::int64_t count, std::int64_t span,
                   std::int64_t sourceRows, std::int64_t rows);

// The kernels in use: the fastest build, unless a test chose another.
const Table& Active();
// The widest instruction set among those built that this processor runs.
Isa Supported();
// The fastest build on this processor among those it runs (Supported() and below): the
// sampler's rows timed with each, once, on the first call. The builds' bytes are the same, so
// the choice changes only the time.
Isa Best();
// For tests: uses the kernels of `isa`; false, changing nothing, when this processor or
// build lacks them.
bool Use(Isa isa);

// The tables of each build (Avx2Table and Avx512Table only on x86-64).
const Table& BaseTable();
const Table& Avx2Table();
const Table& Avx512Table();

} // namespace PixelKernels
