// The port list follows the ports as Windows announces them, under wine: a COM port written
// into the serial drivers' registry key and announced with WM_DEVICECHANGE reaches the
// listener, and leaves it when removed and announced, whichever of the notices announces it;
// Stop ends the watcher's wait.

#include "ports/PortWatcher.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>


namespace {

using namespace std::chrono_literals;

// Longer than any change takes; only a fault waits this long.
constexpr auto kPatience = 20s;

constexpr wchar_t kSerialKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// A port of this process in the serial drivers' registry key, gone at the end of the test.
class RegisteredPort {
public:
    RegisteredPort(std::wstring device, std::wstring name)
        : m_device(std::move(device)), m_name(std::move(name)) {}
    ~RegisteredPort() { Remove(); }

    bool Add() {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialKey, 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const auto bytes = static_cast<DWORD>((m_name.size() + 1) * sizeof(wchar_t));
        const LONG result = RegSetValueExW(key, m_device.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(m_name.c_str()), bytes);
        RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }
    void Remove() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSerialKey, m_device.c_str()); }

private:
    const std::wstring m_device;
    const std::wstring m_name;
};

// Sends a WM_DEVICECHANGE to every top-level window, as the system does; returns once each
// has answered.
void Announce(WPARAM event, DEV_BROADCAST_HDR* data) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(data),
                        SMTO_ABORTIFHUNG, 5000, &answer);
}

// The notices Windows sends when a port comes or goes: the port itself (with its name), the
// interface of a COM port's device, or only that the device tree changed.
struct Notice {
    const char* kind;
    WPARAM arrival;  // DBT_DEVNODES_CHANGED stands for both coming and going
    WPARAM removal;
    DWORD deviceType;  // 0: no data
};

constexpr Notice kNotices[] = {
    {"port", DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT},
    {"interface", DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE},
    {"device tree", DBT_DEVNODES_CHANGED, DBT_DEVNODES_CHANGED, 0},
};

// Announces event for port name as notice describes it.
void Announce(const Notice& notice, WPARAM event, const wchar_t* name) {
    if (notice.deviceType == DBT_DEVTYP_PORT) {
        struct {
            DEV_BROADCAST_PORT_W header;
            wchar_t rest[16];  // the name runs on from header.dbcp_name
        } port{};
        port.header.dbcp_size = sizeof port;
        port.header.dbcp_devicetype = DBT_DEVTYP_PORT;
        wcsncpy(port.header.dbcp_name, name, 16);
        Announce(event, reinterpret_cast<DEV_BROADCAST_HDR*>(&port));
    } else if (notice.deviceType == DBT_DEVTYP_DEVICEINTERFACE) {
        DEV_BROADCAST_DEVICEINTERFACE_W device{};
        device.dbcc_size = sizeof device;
        device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        Announce(event, reinterpret_cast<DEV_BROADCAST_HDR*>(&device));
    } else {
        Announce(event, nullptr);
    }
}

// The lists the watcher reports, in order.
class Reports {
public:
    void Add(const std::vector<ports::PortInfo>& list) {
        std::vector<std::string> paths;
        for (const ports::PortInfo& port : list) paths.push_back(port.path);
        const std::lock_guard lock(m_mutex);
        m_lists.push_back(std::move(paths));
        m_changed.notify_all();
    }
    // Waits for a report after the first `after` for which holds(list) is true.
    template <typename Holds>
    bool AwaitLater(size_t after, Holds holds) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] {
            return std::any_of(m_lists.begin() + std::min(after, m_lists.size()), m_lists.end(), holds);
        });
    }
    size_t Count() {
        const std::lock_guard lock(m_mutex);
        return m_lists.size();
    }
    std::vector<std::string> Last() {
        const std::lock_guard lock(m_mutex);
        return m_lists.empty() ? std::vector<std::string>{} : m_lists.back();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::string>> m_lists;
};

bool Lists(const std::vector<std::string>& paths, const std::string& port) {
    return std::find(paths.begin(), paths.end(), port) != paths.end();
}

TEST(PortWatcherTest, FollowsAPortAnnouncedAsItComesAndGoes) {
    for (const Notice& notice : kNotices) {
        SCOPED_TRACE(notice.kind);
        RegisteredPort port(L"\\Device\\QuenloTest97", L"COM97");
        Reports reports;
        ports::PortWatcher watcher;
        ASSERT_TRUE(watcher.Start([&](const std::vector<ports::PortInfo>& list) { reports.Add(list); }));
        ASSERT_TRUE(reports.AwaitLater(0, [](const auto&) { return true; }));
        ASSERT_FALSE(Lists(reports.Last(), "COM97"));

        ASSERT_TRUE(port.Add());
        Announce(notice, notice.arrival, L"COM97");
        EXPECT_TRUE(reports.AwaitLater(1, [](const auto& paths) { return Lists(paths, "COM97"); }));

        const size_t before = reports.Count();
        port.Remove();
        Announce(notice, notice.removal, L"COM97");
        EXPECT_TRUE(
            reports.AwaitLater(before, [](const auto& paths) { return !Lists(paths, "COM97"); }));

        auto stopped = std::async(std::launch::async, [&] { watcher.Stop(); });
        EXPECT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    }
}

}  // namespace
