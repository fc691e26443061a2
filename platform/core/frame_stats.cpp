/*
 * Turns recorded frame times into a summary, and a summary into one line of text. Percentiles come
 * from a sorted copy, while the figures after loading walk the times in recorded order, because
 * the loading mark is an index into that order. Negative values in a summary mean not measured,
 * and the formatter leaves those parts out.
 */
#include "platform/core/frame_stats.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

FrameSummary FrameStats::summary(std::size_t skip) const {
    FrameSummary s;
    s.firstFrameMs = firstFrameMs_;
    s.peakRssKb = peakRssKb();
    // A skip that would leave no frames is dropped, so a short run still gets figures.
    if (skip >= times_.size()) skip = 0;
    std::vector<float> t(times_.begin() + std::ptrdiff_t(skip), times_.end());
    s.frames = t.size();
    if (t.empty()) return s;
    std::sort(t.begin(), t.end());
    auto at = [&](double q) {
        // Nearest rank: the smallest time with at least q of the frames at or below it.
        std::size_t rank = std::size_t(std::ceil(q * double(t.size())));
        // With 10 frames, q = 0.95 gives ceil(9.5) = 10, so t[9], the slowest. The clamp keeps
        // rank - 1 inside the vector.
        rank = std::clamp<std::size_t>(rank, 1, t.size());
        return double(t[rank - 1]);
    };
    s.medianMs = at(0.5);
    s.p95Ms = at(0.95);
    s.maxMs = t.back();
    // upper_bound lands past times equal to 100, so a frame of exactly 100 ms is not counted.
    s.over100Ms = std::size_t(t.end() - std::upper_bound(t.begin(), t.end(), 100.f));
    if (loadedAt_ >= 0) {
        // Leaving -1 marks the figure as measured, even when no frame follows the mark.
        s.maxAfterLoadingMs = 0;
        for (std::size_t i = std::max(std::size_t(loadedAt_), skip); i < times_.size(); ++i) {
            s.maxAfterLoadingMs = std::max(s.maxAfterLoadingMs, double(times_[i]));
            if (times_[i] > 100.f) ++s.over100MsAfterLoading;
        }
    }
    return s;
}

std::string FrameStats::format(const FrameSummary& s) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "frames %zu: median %.2f ms, p95 %.2f ms, max %.2f ms, %zu over 100 ms; ", s.frames,
                  s.medianMs, s.p95Ms, s.maxMs, s.over100Ms);
    std::string out = buf;
    if (s.maxAfterLoadingMs >= 0) {
        std::snprintf(buf, sizeof buf, "after loading: max %.2f ms, %zu over 100 ms; ", s.maxAfterLoadingMs,
                      s.over100MsAfterLoading);
        out += buf;
    }
    if (s.firstFrameMs >= 0) {
        std::snprintf(buf, sizeof buf, "first frame %.0f ms; ", s.firstFrameMs);
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "peak memory %.1f MB", double(s.peakRssKb) / 1024.0);
    return out + buf;
}

long FrameStats::peakRssKb() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
    return u.ru_maxrss; // KiB on Linux
}

} // namespace platform
