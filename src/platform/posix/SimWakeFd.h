#pragma once
// A file descriptor that another thread can make readable, to end a poll early.

class SimWakeFd {
public:
    SimWakeFd();
    ~SimWakeFd();
    SimWakeFd(const SimWakeFd&) = delete;
    SimWakeFd& operator=(const SimWakeFd&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Safe from any thread and from several at once.
    void Wake();
    // Clears the wake-ups seen so far.
    void Drain();

private:
    int m_fd = -1;
};
