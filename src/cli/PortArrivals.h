#pragma once
// Which ports a run that waits for units (--wait-ports N) starts, from the lists of candidate
// ports present as they come: nothing until N are present, then the first N. After that, while
// units still run, a port that appears is taken in the place of a unit that failed, so that N
// units can still be done: an operator swaps a unit that did not come up.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cli {

class PortArrivals {
public:
    explicit PortArrivals(size_t wanted) : m_nWanted(wanted) {}

    // The ports to start now, given the ports present and how many units taken so far ended
    // without being done; busy tells a port whose unit still runs (a device that went and came
    // back before its unit ended is not taken twice).
    std::vector<std::string> Update(const std::vector<std::string>& present, size_t failed,
                                    const std::function<bool(const std::string&)>& busy);
    bool Started() const { return m_bStarted; }
    size_t Taken() const { return m_nTaken; }
    size_t Wanted() const { return m_nWanted; }

private:
    const size_t m_nWanted;
    bool m_bStarted = false;
    size_t m_nTaken = 0;
    std::vector<std::string> m_previous;  // the ports present at the last update
};

}  // namespace cli
