#include "cli/PortWatch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ports/PortScanner.h"

namespace cli {

namespace {

// Reads the port list again once a second and tells it when it changed. Until the port list
// reports its changes itself, this is how a device plugged in is noticed; it runs only while
// a run waits for units.
class RescanningPortWatch final : public PortWatch {
public:
    ~RescanningPortWatch() override { Stop(); }

    bool Start(Listener listener) override {
        Stop();
        m_stopping = false;
        m_thread = std::thread([this, listener = std::move(listener)] { Watch(listener); });
        return true;
    }

    void Stop() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    static bool SameList(const std::vector<ports::PortInfo>& a,
                         const std::vector<ports::PortInfo>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].path != b[i].path) return false;
        }
        return true;
    }

    void Watch(const Listener& listener) {
        std::vector<ports::PortInfo> last = ports::ListPorts();
        listener(last);
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; })) {
            lock.unlock();
            std::vector<ports::PortInfo> now = ports::ListPorts();
            if (!SameList(now, last)) {
                last = std::move(now);
                listener(last);
            }
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;  // guarded by m_mutex
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<PortWatch> MakeSystemPortWatch() {
    return std::make_unique<RescanningPortWatch>();
}

}  // namespace cli
