// A recording of the emulator's speaker, a square wave of two levels, as a
// sound server played it: raw 16-bit little-endian mono samples at a given
// rate. A server that resamples the wave to a rate of its own leaves it
// ringing at its edges, so that no two samples of a level need be equal: the
// levels are told apart by a threshold halfway between them (taken from the
// 1st and the 99th percentile of the samples, so the tone must sound in at
// least 2 % of the recording), and each edge is placed where the samples cross
// the threshold, between two samples. Silence is the level nearer 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace e2e {

// The samples of a raw recording; nothing when the file cannot be read or
// does not hold whole samples.
inline std::optional<std::vector<std::int16_t>> ReadRawSamples(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(lo | (hi << 8));
    }
    return samples;
}

// Where the wave crosses the threshold, in samples from the recording's start
// (2.5: halfway between samples 2 and 3), and which way.
struct Edge {
    double At;
    bool ToSounding;
};

// A stretch of one level, from one edge (or a cut) to the next.
struct Run {
    double From, To; // in samples
    bool Sounding;
    double Length() const { return To - From; }
};

// A gap: the wave holds one level for more than one and a half half-periods.
inline bool IsGap(const Run& run, double halfPeriod) { return run.Length() > 1.5 * halfPeriod; }

// What a stretch of runs that are not whole half-periods (shorter than a gap)
// holds, set against the tone as it would have played there: the half-periods
// of each level's length, as many as fit between the stretch's two ends (the
// edges of whole runs) and end on its last level, stretched to fill it. The
// tone goes on in phase after it when the stretch is within `tolerance` of
// those half-periods: nothing was skipped or played twice. Then the silent
// level where the tone sounds is sound lost, and the sounding level where it
// is silent a pulse that no sound lost makes.
struct Irregularity {
    double PhaseMovedBy = 0; // samples: the stretch less the half-periods that fit it
    bool InPhase = false;
    double LostSamples = 0;  // in phase: silent where the tone sounds
    double PulseSamples = 0; // in phase: sounding where the tone is silent
};
inline Irregularity ReadIrregularity(const std::vector<Run>& runs, std::size_t first, std::size_t last,
                                     double soundingHalf, double silentHalf, double tolerance) {
    Irregularity i;
    const double from = runs[first].From, length = runs[last].To - from;
    const bool startsSounding = runs[first].Sounding;
    const double own = startsSounding ? soundingHalf : silentHalf,
                 other = startsSounding ? silentHalf : soundingHalf;
    if (own <= 0 || other <= 0) return i;
    // After m half-periods from the first run's level comes that level again
    // when m is even; after the stretch comes the other level than its last
    // run's.
    const bool evenHalves = runs[last].Sounding != startsSounding;
    const auto halves = [&](int m) { return double((m + 1) / 2) * own + double(m / 2) * other; };
    int best = 0;
    for (int m = evenHalves ? 2 : 1; halves(m) <= length + own + other; m += 2)
        if (best == 0 || std::fabs(length - halves(m)) < std::fabs(length - halves(best))) best = m;
    if (best == 0) best = evenHalves ? 2 : 1;
    i.PhaseMovedBy = length - halves(best);
    i.InPhase = std::fabs(i.PhaseMovedBy) <= tolerance;
    if (!i.InPhase) return i;
    const double stretch = length / halves(best);
    double at = from;
    bool sounding = startsSounding;
    for (int h = 0; h < best; ++h) {
        const double to = at + (sounding == startsSounding ? own : other) * stretch;
        for (std::size_t r = first; r <= last; ++r) {
            const double overlap = std::min(to, runs[r].To) - std::max(at, runs[r].From);
            if (overlap > 0 && runs[r].Sounding != sounding)
                (sounding ? i.LostSamples : i.PulseSamples) += overlap;
        }
        at = to;
        sounding = !sounding;
    }
    return i;
}

class SquareWave {
  public:
    SquareWave(const std::vector<std::int16_t>& samples, double rate) : rate_(rate), size_(samples.size()) {
        if (samples.empty()) return;
        std::vector<std::int16_t> sorted = samples;
        const auto percentile = [&sorted](double share) {
            const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(share * double(sorted.size() - 1));
            std::nth_element(sorted.begin(), at, sorted.end());
            return double(*at);
        };
        const double low = percentile(0.01), high = percentile(0.99);
        if (high - low < MinStep) return;
        const double threshold = (low + high) / 2;
        threshold_ = threshold;
        soundingHigh_ = std::fabs(high) > std::fabs(low);
        // A crossing counts once the samples are this far past the threshold,
        // so that ringing near it does not make two edges of one.
        const double hysteresis = (high - low) / 10;
        bool above = samples[0] > threshold;
        initialSounding_ = above == soundingHigh_;
        std::size_t sinceEdge = 0;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            const double s = samples[i];
            if (above ? s >= threshold - hysteresis : s <= threshold + hysteresis) continue;
            // Where it crossed the threshold last, between this edge and the one before.
            std::size_t j = i;
            while (j - 1 > sinceEdge && (above ? samples[j - 1] <= threshold : samples[j - 1] > threshold))
                --j;
            const double a = samples[j - 1], b = samples[j];
            const double fraction = b == a ? 0.5 : std::clamp((threshold - a) / (b - a), 0.0, 1.0);
            above = !above;
            edges_.push_back({double(j - 1) + fraction, above == soundingHigh_});
            sinceEdge = i;
        }
    }

    double Rate() const { return rate_; }
    // The recording's length in samples.
    double Size() const { return double(size_); }
    // Two levels were found: the recording holds a tone.
    bool HasTone() const { return threshold_.has_value(); }
    const std::vector<Edge>& Edges() const { return edges_; }

    // The level at `at` (samples from the start).
    bool SoundingAt(double at) const {
        const auto next = std::upper_bound(edges_.begin(), edges_.end(), at,
                                           [](double x, const Edge& e) { return x < e.At; });
        return next == edges_.begin() ? initialSounding_ : std::prev(next)->ToSounding;
    }
    // Where the sounding level is first reached (the size when never).
    double FirstSounding() const {
        if (!HasTone()) return Size();
        if (initialSounding_) return 0;
        for (const Edge& e : edges_)
            if (e.ToSounding) return e.At;
        return Size();
    }
    // Where the sounding level is last left (the size when it lasts to the
    // end; 0 when never reached).
    double LastSounding() const {
        if (!HasTone()) return 0;
        if (edges_.empty()) return initialSounding_ ? Size() : 0;
        return edges_.back().ToSounding ? Size() : edges_.back().At;
    }

    // The runs of one level from `from` to `to` (samples), the first and the
    // last cut there.
    std::vector<Run> Runs(double from, double to) const {
        std::vector<Run> runs;
        if (!HasTone() || to <= from) return runs;
        auto e = std::upper_bound(edges_.begin(), edges_.end(), from,
                                  [](double x, const Edge& edge) { return x < edge.At; });
        double start = from;
        bool sounding = SoundingAt(from);
        for (; e != edges_.end() && e->At < to; ++e) {
            runs.push_back({start, e->At, sounding});
            start = e->At;
            sounding = e->ToSounding;
        }
        runs.push_back({start, to, sounding});
        return runs;
    }

    // The median distance of the edges from `from` to `to`: the half period of
    // the tone played there; 0 when there are fewer than `fewest` edges.
    double MedianHalfPeriod(double from, double to, std::size_t fewest = 8) const {
        std::vector<double> halves;
        double last = -1;
        for (const Edge& e : edges_) {
            if (e.At < from || e.At > to) continue;
            if (last >= 0) halves.push_back(e.At - last);
            last = e.At;
        }
        if (halves.size() + 1 < fewest) return 0;
        std::nth_element(halves.begin(), halves.begin() + std::ptrdiff_t(halves.size() / 2), halves.end());
        return halves[halves.size() / 2];
    }

  private:
    // Two levels closer than this are noise, not a tone.
    static constexpr double MinStep = 1024;

    double rate_;
    std::size_t size_;
    std::optional<double> threshold_;
    bool soundingHigh_ = false, initialSounding_ = false;
    std::vector<Edge> edges_;
};

} // namespace e2e
