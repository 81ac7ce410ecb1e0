/*
 * Lets tests add and remove devices that udev then sees, and makes sure the preload library this
 * depends on is loaded. Before main runs, a static initializer restarts the program with
 * LD_PRELOAD set; the second run finds the library named there and carries on to the tests. The
 * plug helpers then build chains of devices through Add, each call taking the path an earlier one
 * returned as its parent, and send an event where a running monitor has to notice.
 */
#include "ports/UdevTestbed.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <umockdev.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// Without a slash in the name, the dynamic loader searches its usual library folders.
constexpr const char* kPreload = "libumockdev-preload.so.0";

// The preload library must be there from the program's start: this program starts itself
// again with it before any test runs (test listing included, so the names stay the same).
[[maybe_unused]] const bool g_inTestbed = [] {
    // This check ends the restarting: the second run finds the name and returns. It looks at the
    // variable, so even a library that failed to load cannot cause an endless loop.
    const char* preload = getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("libumockdev-preload") != std::string::npos) {
        return true;
    }
    // No argc or argv is at hand before main, so the arguments are read back from /proc, where
    // each ends in a zero byte.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(cmdline)), {});
    std::vector<std::string> words;
    for (size_t start = 0; start < all.size();) {
        // For "prog\0--x\0" the first end is 4 and the next start 5; the second end is 8 and start
        // becomes 9, the size, which ends the loop. Empty arguments survive as empty words.
        const size_t end = all.find('\0', start);
        words.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    std::vector<char*> argv;
    // These pointers lead into the strings in words, which must stay unchanged until execv. The
    // closing null tells execv where the list stops.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    setenv("LD_PRELOAD", preload != nullptr && *preload != '\0'
                             ? (std::string(kPreload) + ":" + preload).c_str()
                             : kPreload,
           1);
    // The sanitizers' runtimes otherwise insist on coming first in the list of libraries.
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
    // On success this does not return. If it fails, the program goes on to the tests without the
    // restart.
    execv("/proc/self/exe", argv.data());
    return false;
}();

// Flattens the pairs into key, value, key, value and a closing null: two pairs need five slots,
// and g_new0 leaves the last one null. The caller frees the result with g_strfreev.
GStrv MakeStrv(const UdevTestbed::Pairs& pairs) {
    GStrv strv = g_new0(gchar*, pairs.size() * 2 + 1);
    size_t i = 0;
    for (const auto& [key, value] : pairs) {
        strv[i++] = g_strdup(key.c_str());
        strv[i++] = g_strdup(value.c_str());
    }
    return strv;
}

}  // namespace

UdevTestbed::UdevTestbed() : m_testbed(umockdev_testbed_new()) {}

UdevTestbed::~UdevTestbed() {
    g_object_unref(m_testbed);
}

std::string UdevTestbed::Add(const std::string& subsystem, const std::string& name,
                             const std::string& parent, const Pairs& attributes,
                             const Pairs& properties) {
    GStrv attributeStrv = MakeStrv(attributes);
    GStrv propertyStrv = MakeStrv(properties);
    gchar* path = umockdev_testbed_add_devicev(m_testbed, subsystem.c_str(), name.c_str(),
                                               parent.empty() ? nullptr : parent.c_str(),
                                               attributeStrv, propertyStrv);
    g_strfreev(attributeStrv);
    g_strfreev(propertyStrv);
    // A failure marks the test as failed but does not end it; the caller then gets an empty path.
    // ASSERT_NE would not compile here, as it needs a function returning void.
    EXPECT_NE(path, nullptr) << "cannot add " << name;
    std::string sysPath = path != nullptr ? path : "";
    g_free(path);
    return sysPath;
}

std::string UdevTestbed::PlugUsbAdapter(const std::string& ttyName, const std::string& usbPath,
                                        const std::string& serialNumber) {
    const std::string usb = Add("usb", usbPath, "",
                                {{"idVendor", "0403"},
                                 {"idProduct", "6001"},
                                 {"manufacturer", "FTDI"},
                                 {"product", "FT232R USB UART"},
                                 {"serial", serialNumber}},
                                {{"DEVTYPE", "usb_device"}});
    const std::string usbInterface =
        Add("usb", usbPath + ":1.0", usb, {}, {{"DEVTYPE", "usb_interface"}});
    const std::string tty =
        Add("tty", ttyName, usbInterface, {}, {{"DEVNAME", "/dev/" + ttyName}});
    // The event is sent only once the whole chain stands, so a monitor reacting to it can already
    // read the USB device above the tty.
    umockdev_testbed_uevent(m_testbed, tty.c_str(), "add");
    return tty;
}

// Sends no event, so a monitor already running is not told of the port; add it before watching
// starts.
std::string UdevTestbed::AddPlatformTty(const std::string& ttyName, const std::string& uartType) {
    const std::string platform = Add("platform", "serial-" + ttyName, "", {});
    Pairs attributes;
    if (!uartType.empty()) attributes.push_back({"type", uartType});
    return Add("tty", ttyName, platform, attributes, {{"DEVNAME", "/dev/" + ttyName}});
}

void UdevTestbed::Unplug(const std::string& sysPath) {
    // The kernel announces a removal once the device has left sysfs, but the testbed can only
    // send events for devices it still holds: a virtual terminal's event (never a port)
    // stands in for the announcement.
    umockdev_testbed_remove_device(m_testbed, sysPath.c_str());
    // Made at the first removal and reused for later ones in the same testbed.
    if (m_messenger.empty()) m_messenger = Add("tty", "tty63", "", {});
    umockdev_testbed_uevent(m_testbed, m_messenger.c_str(), "change");
}
