#include "cli/PortArrivals.h"

#include <algorithm>

namespace cli {

std::vector<std::string> PortArrivals::Update(const std::vector<std::string>& present,
                                              size_t failed,
                                              const std::function<bool(const std::string&)>& busy) {
    std::vector<std::string> start;
    if (!m_bStarted) {
        if (present.size() >= m_nWanted) {
            m_bStarted = true;
            start.assign(present.begin(), present.begin() + static_cast<long>(m_nWanted));
        }
    } else {
        for (const std::string& port : present) {
            const bool arrived =
                std::find(m_previous.begin(), m_previous.end(), port) == m_previous.end();
            // Units running or done, and those about to start, stay within the number wanted.
            if (arrived && m_nTaken + start.size() < m_nWanted + failed && !busy(port))
                start.push_back(port);
        }
    }
    m_nTaken += start.size();
    m_previous = present;
    return start;
}

}  // namespace cli
