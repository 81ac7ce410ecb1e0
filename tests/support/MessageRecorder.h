#pragma once
// A window's message handler for window-system tests: records each message with the thread
// it arrived on, runs an optional hook, and answers msg + 1.

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Window.h"

namespace apptest {

class MessageRecorder : public platform::MessageHandler {
public:
    intptr_t HandleMessage(const platform::Message& message) override {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_threads.push_back(std::this_thread::get_id());
        if (onMessage) onMessage(message);
        return static_cast<intptr_t>(message.msg) + 1;
    }
    size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_messages.size();
    }
    std::vector<platform::Message> Messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The messages so far, which are then forgotten.
    std::vector<platform::Message> Take() {
        std::lock_guard lock(m_mutex);
        m_threads.clear();
        return std::exchange(m_messages, {});
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

    std::function<void(const platform::Message&)> onMessage;  // set before messages come

private:
    mutable std::mutex m_mutex;
    std::vector<platform::Message> m_messages;
    std::vector<std::thread::id> m_threads;
};

}  // namespace apptest
