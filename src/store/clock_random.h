#pragma once

#include <QDateTime>

#include <random>

// The program's random numbers: a generator seeded from the clock in milliseconds, drawn
// as single-precision values 0 <= r < 1 the way the list's picks expect. The windows and
// the command line take their numbers from this one rule, so both pick alike.
class ClockRandom {
public:
    void seedFromClock() { m_random.seed(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch())); }
    // 24 random bits fill a float's mantissa exactly, so the result is never 1.
    float next() { return static_cast<float>(m_random() >> 8) / static_cast<float>(1 << 24); }

private:
    std::mt19937 m_random;
};
