#pragma once
// Every message the program shows, as a Chinese/English pair (UTF-8). The code that logs a
// message picks its language with Pick(), which reads g_bChinese at that moment. Texts are kept
// byte for byte as the device's users know them, odd spellings and full-width commas included.

#include <atomic>
#include <cstdint>
#include <string>

// True when the system's default language is Chinese; set once by the main dialog's
// OnInitDialog before any job runs, only read afterwards.
extern std::atomic<bool> g_bChinese;

// True for the language IDs that select the Chinese texts: 2052, 1028 and 3076.
bool IsChineseLangId(uint16_t langId);

// A text with one %s, text in its place.
std::string FormatText(const char* format, const std::string& text);

struct TextPair {
    const char* chinese;
    const char* english;

    const char* Pick() const { return g_bChinese.load() ? chinese : english; }
    // In the language given rather than the dialog's (a command line's run).
    const char* Pick(bool inChinese) const { return inChinese ? chinese : english; }
};

namespace txt {

// Open/close button captions.
inline constexpr TextPair kOpenCom{"打开串口", "Open COM"};
inline constexpr TextPair kCloseCom{"关闭串口", "Close COM"};

// The window's title while the unit's boot prompt is awaited: format with the usual title in
// place of %s and the whole seconds waited so far in place of %u. Shown in the title only,
// never logged.
// The title's waiting status stays short, so that a title bar shows it whole: what to do is
// in the log's opening lines.
inline constexpr TextPair kWaitingForUnit{"%s - 已等待设备 %u 秒", "%s - Waiting for the DTU for %u s"};

// Opening and closing the port.
inline constexpr char kComClosed[] = ">>> COM Closed \r\n";
inline constexpr TextPair kOpenFailed{">>>串口打开失败，请检查串口...\r\n",
                                      ">>>Open COM failed,pls check COM...\r\n"};
// Format with the port box's text as typed in place of %s.
inline constexpr TextPair kPortOpened{
    "串口(%s)已打开，请重新上电设备\r\n正在等待设备上电后进入配置状态...\r\n",
    "Port(%s)Opened，please repower device\r\nwaitting for repower...\r\n"};
// Why an open failed, logged after kOpenFailed after the device that was tried and ": "
// ("COM12 → /dev/ttyS11: "). kOpenNoPermission takes the name of the group that owns the
// device in place of %s.
inline constexpr TextPair kOpenNoPermission{
    "没有访问该串口的权限：设备属于用户组 %s，当前用户不在该组中\r\n",
    "No permission to use the port: the device belongs to group %s and the user is not in "
    "it\r\n"};
inline constexpr TextPair kOpenBusy{
    "串口正被其他程序占用（例如 ModemManager）\r\n",
    "The port is held by another program (for instance ModemManager)\r\n"};
inline constexpr TextPair kOpenNotPresent{"串口不存在\r\n", "The port does not exist\r\n"};
inline constexpr TextPair kOpenNotSerial{"该设备不是串口\r\n", "The device is not a serial port\r\n"};
inline constexpr TextPair kOpenTooManyFiles{"打开的文件过多（ulimit -n）\r\n",
                                           "too many open files (ulimit -n)\r\n"};
inline constexpr TextPair kOpenOtherFailure{"无法打开该设备\r\n", "The device could not be opened\r\n"};
inline constexpr TextPair kDeviceGone{"设备已断开连接，请关闭串口\r\n",
                                      "Device disconnected, please close the port\r\n"};
// The port went away while the unit's boot prompt was awaited (a unit with its own USB port
// switched off): it is opened again as soon as it is back. Format with the port box's text in
// place of %s.
inline constexpr TextPair kUnitAwayWaiting{
    "设备已断开（%s），正在等待设备重新连接...\r\n",
    "The DTU went away (%s); waiting for it to come back...\r\n"};
// A final result ("OK", "ERROR") that no command sent was owed: it confirms nothing. Format
// with the line in place of %s.
inline constexpr TextPair kUnexpectedAnswer{"设备发来了未请求的应答：%s\r\n",
                                            "unexpected answer from the DTU: %s\r\n"};
// The unit's boot prompt came while the port was open: it is brought into configuration
// mode again.
inline constexpr TextPair kUnitRestarted{"设备已重新启动\r\n", "the unit restarted\r\n"};
// A Save that stopped before every changed value was sent: format with their number in place
// of %d and the commands, separated by commas, in place of %s.
inline constexpr TextPair kValuesNotSent{"有 %d 个参数未发送：%s\r\n",
                                         "%d value(s) not sent: %s\r\n"};

// Entering configuration mode.
inline constexpr TextPair kEnteredConfig{"          成功进入配置状态\r\n",
                                         "          Enter configure status sucessfully\r\n"};
inline constexpr TextPair kTestAt{"测试AT\r\n", "Test AT\r\n"};
inline constexpr TextPair kTestAtFailed{"测试AT失败\r\n", "Test AT failed\r\n"};
inline constexpr TextPair kTestAtOk{"测试AT成功\r\n", "Test AT sucessfully\r\n"};
inline constexpr TextPair kLoadingConfig{"正在装载设备的配置参数 ...\r\n\r\n\r\n",
                                         "loading ...\r\n\r\n\r\n"};
inline constexpr TextPair kEnterLoadFailed{"装载DTU设备的配置参数失败\r\n", "loading failed\r\n"};

// The Load job's failure line (the Chinese one ends with an empty line).
inline constexpr TextPair kLoadFailed{"装载DTU设备的配置参数失败\r\n\r\n", "loading failed\r\n"};

// Factory reset.
inline constexpr TextPair kFactoryStart{"正在恢复出厂配置 AT+FACTORY...\r\n\r\n",
                                        "AT+FACTORY...\r\n"};
inline constexpr TextPair kFactoryDone{"恢复出厂配置成功,开始加载参数..\r\n\r\n",
                                       "Factory Success ，Now Loading ..[AT+SHOW]...\r\n"};

// Save, Load or Factory pressed with the port closed: nothing is sent.
inline constexpr TextPair kOpenPortFirst{"串口未打开：请先打开串口，未发送任何命令\r\n",
                                         "The port is not open: open the port first; nothing "
                                         "was sent\r\n"};
// Save found no entry that differs from what the unit holds.
inline constexpr TextPair kNothingToSave{"参数没有改动，无需保存\r\n",
                                         "Nothing to save: the form holds the unit's values\r\n"};

// The question before a factory reset; format with the port box's text in place of %s. The
// safe answer (No) is the default.
inline constexpr TextPair kFactoryQuestion{
    "恢复 %s 上设备的出厂配置？\n\n设备的全部参数都将被出厂值替换，包括短信中心号码、"
    "对端手机号码、报警号码与报警短信、工作模式、串口参数和 Key 值。现场设备可能因此失去连接。",
    "Restore the factory configuration of the unit on %s?\n\nAll its parameters are replaced "
    "by the factory values, including the SMS center and peer phone numbers, the alarm phones "
    "and messages, the work mode, the serial settings and the key value. A unit in the field "
    "may lose its link."};
// The question before quitting with entries not yet saved to the unit.
inline constexpr TextPair kUnsavedQuestion{
    "表单中有尚未保存到设备的参数修改。退出前是否保存？",
    "The form holds changes not yet saved to the unit. Save them before quitting?"};
// Shown in the title when Esc or the close box is pressed while a job runs.
// Quit, Esc or the close box while a job runs: the log says why, the title says it short.
inline constexpr TextPair kNoQuitWhileBusy{"正在执行操作，无法退出：关闭串口可停止操作\r\n",
                                           "A job is running and Quit waits for it: close the "
                                           "port to stop the job\r\n"};
inline constexpr TextPair kBusyTitle{"正在执行操作", "Busy"};

// The tool tips of the marks a Save leaves at the controls it wrote, one per outcome.
inline constexpr TextPair kMarkConfirmed{"已保存：设备确认了该值", "Saved: the unit confirmed this value"};
inline constexpr TextPair kMarkConfirmedByReadBack{
    "已保存：重新读取的设备参数中有该值", "Saved: the unit's parameters, read again, hold this value"};
inline constexpr TextPair kMarkRefused{
    "未保存：设备拒绝了该值（ERROR），仍保存原来的值",
    "Not saved: the unit refused this value (ERROR) and keeps its old one"};
inline constexpr TextPair kMarkUnconfirmed{
    "未确认：设备没有应答这次写入，可能保存了新值，也可能仍是原值；请按“加载参数”读取",
    "Not confirmed: the unit did not answer this write; it may hold the new value or the old "
    "one. Press Load to read it"};
inline constexpr TextPair kMarkNotSent{"未发送：该值没有发送到设备，设备仍保存原来的值",
                                       "Not sent: this value never went to the unit, which keeps "
                                       "its old one"};

// The unit stays silent. The title's text, short enough for a title bar: format with the
// usual title in place of %s and the whole seconds waited in place of %u.
inline constexpr TextPair kNoPromptTitle{"%s - %u 秒无开机提示：查线缆/串口/电源/占用",
                                         "%s - No boot prompt for %u s: check cable, port, power, other programs"};
inline constexpr TextPair kNoAtAnswerTitle{"%s - %u 秒未应答 AT：查线缆/串口/电源/占用",
                                           "%s - No answer to AT for %u s: check cable, port, power, other programs"};
// The same advice whole, logged once per wait: format with the seconds waited in place of %u.
inline constexpr TextPair kNoPromptAdvice{
    "已等待 %u 秒，设备仍未发出开机提示。请检查：串口线两端是否插好；所选串口是否为设备所接的串口；"
    "设备是否通电（断电后重新上电）；是否有其他程序（终端程序、ModemManager）占用该串口\r\n",
    "No boot prompt from the unit in %u s. Check that the cable is plugged in at both ends, "
    "that the port chosen is the one the unit is on, that the unit has power (switch it off "
    "and on again), and that no other program (a terminal, ModemManager) has the port open\r\n"};
inline constexpr TextPair kNoAtAnswerAdvice{
    "设备已进入配置状态，但 %u 秒内未应答 AT。请检查：串口线两端是否插好（发送线）；所选串口是否为设备所接的串口；"
    "设备电源是否稳定；是否有其他程序（终端程序、ModemManager）占用该串口\r\n",
    "The unit entered configuration mode but has not answered AT in %u s. Check that the cable "
    "is plugged in at both ends (its send wire), that the port chosen is the one the unit is "
    "on, that the unit's power is steady, and that no other program (a terminal, ModemManager) "
    "has the port open\r\n"};

// A form entry that cannot be sent as a command value (logged before the slot's failure line).
inline constexpr TextPair kValueRefused{
    "参数值含有控制字符或过长，未发送\r\n",
    "Value not sent: it contains control characters or is too long\r\n"};

// Result lines of writing one parameter slot.
struct WriteResultTexts {
    int slot;
    TextPair success;
    TextPair failure;
};

inline constexpr WriteResultTexts kWriteResults[] = {
    {0,
     {"设置短信中心号码成功\r\n\r\n", "set center phone sucessfully\r\n\r\n"},
     {"设置短信中心号码失败\r\n\r\n", "set center phone failed\r\n\r\n"}},
    {1,
     {"设置电话号码成功\r\n\r\n", "set peer phone sucessfully\r\n\r\n"},
     {"设置电话号码失败\r\n\r\n", "set peer phone failed\r\n\r\n"}},
    {2,
     {"设置工作模式成功\r\n\r\n", "set work mode sucessfully\r\n\r\n"},
     {"设置工作模式失败\r\n\r\n", "set work mode failed\r\n\r\n"}},
    {3,
     {"设置串口控制参数成功\r\n\r\n", "set com parameter sucessfully\r\n\r\n"},
     {"设置串口控制参数失败\r\n\r\n", "set com parameter failed\r\n\r\n"}},
    {4,
     {"设置调试等级成功\r\n\r\n", "set debug sucessfully\r\n\r\n"},
     {"设置调试等级失败\r\n\r\n", "set debug failed\r\n\r\n"}},
    {5,
     {"设置拨特率成功\r\n\r\n", "set baud rate sucessfully\r\n\r\n"},
     {"设置拨特率失败\r\n\r\n", "set baud rate failed\r\n\r\n"}},
    {6,
     {"设置短信格式成功\r\n\r\n", "set sms hex sucessfully\r\n\r\n"},
     {"设置短信格式失败\r\n\r\n", "set sms hex failed\r\n\r\n"}},
    {7,
     {"设置时间间隔成功\r\n\r\n", "set bytes interval sucessfully\r\n\r\n"},
     {"设置时间间隔失败\r\n\r\n", "set bytes interval failed\r\n\r\n"}},
    {26,
     {"设置重试次数成功\r\n\r\n", "set retry times sucessfully\r\n\r\n"},
     {"设置重试次数失败\r\n\r\n", "set retry times failed\r\n\r\n"}},
    {27,
     {"设置对HEX短信进行编码与解码成功\r\n\r\n",
      "set encode and decode HEX SMS sucessfully\r\n\r\n"},
     {"设置对HEX短信进行编码与解码失败\r\n\r\n", "set encode and decode HEX SMS failed\r\n\r\n"}},
    {28,
     {"设置收到短信后是否显示短信号码成功\r\n\r\n", "set show SMS phone No sucessfully\r\n\r\n"},
     {"设置收到短信后是否显示短信号码失败\r\n\r\n", "set show SMS phone No failed\r\n\r\n"}},
    {29,
     {"设置是否允许KEY值读取成功\r\n\r\n",
      "set whether to enable reading key value sucessfully\r\n\r\n"},
     {"设置是否允许KEY值读取失败\r\n\r\n",
      "set whether to enable reading key value failed\r\n\r\n"}},
    {30,
     {"设置KEY值成功\r\n\r\n", "set key value sucessfully\r\n\r\n"},
     {"设置KEY值失败\r\n\r\n", "set key value failed\r\n\r\n"}},
};

// The result lines of slot, or nullptr for a slot that is never written.
inline constexpr const WriteResultTexts* FindWriteResult(int slot) {
    for (const auto& entry : kWriteResults) {
        if (entry.slot == slot) return &entry;
    }
    return nullptr;
}

// The form's English relabelling, in the order it is applied; the Chinese texts are the
// template's own.
struct ControlLabel {
    int id;
    const char* english;
};

inline constexpr ControlLabel kEnglishLabels[] = {
    {1014, "Serial Operation"},
    {1015, "COM:"},
    {1016, "Parameters:"},
    {1017, "Baud Rate:"},
    {1018, "Work Mode:"},
    {1019, "Peer Phone:"},
    {1020, "Debug Level:"},
    {1021, "Databits,Parity,Stopbits:"},
    {1022, "SMS Center(if empty set value as the SIM's center number)"},
    {1023, "Retry Times"},
    {1024, "Bytes Interval:"},
    {1025, "Configure State:"},
    {1005, "HEX SMS:"},
    {1001, "Open"},
    {1, "Save"},
    {3, "Clear"},
    {2, "Quit"},
    {1026, "Factory"},
    {4, "Load"},
    {1027, "Encode and decode HEX SMS"},
    {1028, "Show SMS Phone Number"},
    {1031, "Read Key Value:"},
    {1032, "Key Value:"},
};

// The About box and its system-menu entry; the Chinese texts are the resources' own.
inline constexpr TextPair kAboutMenu{"关于 Quenlo(&A)...", "&About Quenlo..."};
inline constexpr TextPair kAboutCaption{"关于 Quenlo", "About Quenlo"};
inline constexpr ControlLabel kAboutEnglishLabels[] = {
    {1101, "Quenlo version 1.2.1"},
    {1102, "(C) 2026 Quenlo developers"},
    {1, "OK"},
};

// The port box's tool tips: what the system knows of each device, one "label: value" a line.
inline constexpr TextPair kPortTipDevice{"设备", "Device"};
inline constexpr TextPair kPortTipMaker{"厂商", "Maker"};
inline constexpr TextPair kPortTipProduct{"产品", "Product"};
inline constexpr TextPair kPortTipSerialNumber{"序列号", "Serial number"};
inline constexpr TextPair kPortTipUsbPath{"USB 位置", "USB path"};
inline constexpr TextPair kPortTipProcess{"进程号", "Process id"};
inline constexpr TextPair kPortTipLink{"链接", "Link"};
inline constexpr TextPair kPortTipStateFile{"状态文件", "State file"};

// Items of the key-read combo box: index 0 disabled, index 1 enabled.
inline constexpr TextPair kKeyReadDisabled{"不允许", "Disable"};
inline constexpr TextPair kKeyReadEnabled{"允许", "Enable"};

}  // namespace txt
