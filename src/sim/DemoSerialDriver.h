#pragma once
// A serial driver that adds the built-in demo unit to another driver: the device path
// ports::kDemoDevicePath opens an in-memory line to a simulated unit running inside the
// program; every other path goes to the wrapped driver unchanged. The port object, the dialog
// and its jobs run over it as over a real port.
//
// The unit starts at the first opening and runs until the driver is destroyed, keeping what
// was written to it from one opening to the next; with power following the host (the
// default) it boots each time the port is opened. Like a pseudo-terminal, the line has no
// modem lines and no error counters. Only one opening at a time: a second one is busy.
//
// Threads: as any SerialDriver; the unit's start is guarded by a lock of its own.

#include <memory>
#include <mutex>

#include "platform/SerialDriver.h"
#include "sim/DtuSimulator.h"
#include "sim/MemoryLine.h"

class DemoSerialDriver : public platform::SerialDriver {
public:
    DemoSerialDriver(std::shared_ptr<platform::SerialDriver> wrapped, SimOptions unitOptions);
    ~DemoSerialDriver() override;  // stops the unit

    // The unit, for a caller that watches it; nullptr until the first opening started it.
    DtuSimulator* Unit();

    platform::SerialPortHandle Open(const std::string& devicePath, OpenFailure& failure) override;
    void Close(platform::SerialPortHandle port) override;
    bool SetLine(platform::SerialPortHandle port, const platform::SerialLineSettings& line) override;
    bool Flush(platform::SerialPortHandle port, bool input, bool output) override;
    bool InputCount(platform::SerialPortHandle port, uint32_t& count) override;
    bool OutputCount(platform::SerialPortHandle port, uint32_t& count) override;
    long Read(platform::SerialPortHandle port, void* buffer, size_t size) override;
    long Write(platform::SerialPortHandle port, const void* data, size_t size) override;
    bool SetControl(platform::SerialPortHandle port, platform::SerialControl line,
                    bool on) override;
    bool ModemStatus(platform::SerialPortHandle port, uint32_t& status) override;
    bool Counters(platform::SerialPortHandle port, platform::SerialCounters& counters) override;
    std::unique_ptr<platform::SerialPortWatcher> WatchPort(
        platform::SerialPortHandle port) override;
    std::unique_ptr<platform::SerialModemWatcher> WatchModem(
        platform::SerialPortHandle port) override;

private:
    bool StartUnit(std::string& error);

    const std::shared_ptr<platform::SerialDriver> m_wrapped;
    const SimOptions m_options;
    const std::shared_ptr<MemoryLine> m_line;
    std::mutex m_unitMutex;
    std::unique_ptr<DtuSimulator> m_unit;  // guarded by m_unitMutex; made once
};
