#pragma once

// Own code against a reference, measured fairly on a shared and noisy machine: the two sides
// take turns round by round in one process (which goes first alternates), the ratio
// own / reference is taken per round, and the summary is the median with its spread over the
// rounds. A single time proves nothing here; the ratio of neighbouring runs does.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Spread
{
    double median = 0, min = 0, max = 0;
};

inline Spread Summarise(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

// Seconds of wall time of one call.
inline double Time_Once(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Comparison
{
    std::string name;
    std::vector<double> own, reference; // seconds per round
    std::vector<double> ratios;         // own / reference per round

    Spread ratio() const { return Summarise(ratios); }
    Spread ownTime() const { return Summarise(own); }
    Spread referenceTime() const { return Summarise(reference); }
};

// Runs `warmUp` untimed rounds, then `rounds` timed ones. Each side's `setUp` (may be empty)
// runs untimed before its timed call of the round, so both write into memory prepared the
// same way.
inline Comparison Compare(const std::string& name, int rounds, const std::function<void()>& own,
                          const std::function<void()>& reference, int warmUp = 1,
                          const std::function<void()>& setUp = {})
{
    Comparison c;
    c.name = name;
    for (int i = 0; i < warmUp; ++i) {
        if (setUp) setUp();
        own();
        if (setUp) setUp();
        reference();
    }
    for (int i = 0; i < rounds; ++i) {
        double o = 0, r = 0;
        if (i % 2 == 0) {
            if (setUp) setUp();
            o = Time_Once(own);
            if (setUp) setUp();
            r = Time_Once(reference);
        } else {
            if (setUp) setUp();
            r = Time_Once(reference);
            if (setUp) setUp();
            o = Time_Once(own);
        }
        c.own.push_back(o);
        c.reference.push_back(r);
        c.ratios.push_back(r > 0 ? o / r : 0);
    }
    return c;
}

// Keeps every comparison of a program and prints the closing table of ratios.
class RatioTable
{
public:
    const Comparison& add(Comparison c)
    {
        m_rows.push_back(std::move(c));
        const Comparison& row = m_rows.back();
        printRow(row);
        return row;
    }
    const std::vector<Comparison>& rows() const { return m_rows; }

    void print(const char* title, const char* ownName = "own", const char* referenceName = "reference") const
    {
        std::printf("\n%s: time ratio %s / %s, median [min-max] over interleaved rounds\n", title, ownName,
                    referenceName);
        for (const Comparison& row : m_rows)
            printRow(row);
        std::fflush(stdout);
    }

private:
    static void printRow(const Comparison& row)
    {
        const Spread r = row.ratio(), o = row.ownTime(), f = row.referenceTime();
        std::printf("  %-44s %6.3f [%6.3f-%6.3f]  (%zu rounds; own %.3f ms, reference %.3f ms median)\n",
                    row.name.c_str(), r.median, r.min, r.max, row.ratios.size(), o.median * 1e3, f.median * 1e3);
        std::fflush(stdout);
    }

    std::vector<Comparison> m_rows;
};

// Pins the calling thread to one core (the lowest one it may run on); false when not possible.
inline bool Pin_To_One_Core()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return sched_setaffinity(0, sizeof one, &one) == 0;
        }
    return false;
}

} // namespace bench
