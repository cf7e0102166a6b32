/*
 * Computes doubling waits with random spread, capped by the limits. The ceiling doubles on each
 * call, so each series of tries needs its own object.
 */
#include "services/RetryBackoff.h"

#include <QRandomGenerator>
#include <algorithm>

RetryBackoff::RetryBackoff(Limits limits, std::function<double()> random)
    : m_limits(limits), m_random(std::move(random)), m_ceiling(limits.first) {
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

std::optional<std::chrono::milliseconds> RetryBackoff::nextWait(std::chrono::milliseconds elapsed) {
    const std::chrono::milliseconds left = m_limits.bound - elapsed;
    if (left <= std::chrono::milliseconds(0))
        return std::nullopt;
    // The share lies in [0.5, 1]: with a ceiling of 1000 ms and a random 0.4, the wait is 700 ms.
    const double share = 0.5 + 0.5 * std::clamp(m_random(), 0.0, 1.0);
    auto wait = std::chrono::milliseconds(std::max<long long>(
        1, static_cast<long long>(static_cast<double>(m_ceiling.count()) * share)));
    m_ceiling = std::min(m_limits.cap, m_ceiling * 2);
    // The last wait is cut so it ends at the bound.
    return std::min(wait, left);
}
