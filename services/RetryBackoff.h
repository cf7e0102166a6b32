#pragma once

#include <chrono>
#include <functional>
#include <optional>

// How long to wait before the next try at a server that did not answer: each wait twice the one
// before, from `first` up to `cap`, drawn at random between half and all of that so that a room
// of computers started together does not try again in step; none once the waits would pass
// `bound` in all.
class RetryBackoff {
public:
    struct Limits {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds cap{30000};
        std::chrono::milliseconds bound{180000};
    };

    // `random` gives a number in [0, 1); by default the system's generator.
    explicit RetryBackoff(Limits limits, std::function<double()> random = {});

    // The wait before the next try, given how long has passed since the first; nothing when the
    // bound is reached (the last wait ends at the bound at the latest).
    std::optional<std::chrono::milliseconds> nextWait(std::chrono::milliseconds elapsed);

private:
    Limits m_limits;
    std::function<double()> m_random;
    std::chrono::milliseconds m_ceiling;
};
