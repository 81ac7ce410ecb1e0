#pragma once
// The settings a simulated DTU keeps in its non-volatile memory, in the forms the configuration
// tool stores after parsing a report: work mode "SMSCLI", serial mode "8N1", numbers as numbers.

#include <array>
#include <string>

struct SimParameters {
    static constexpr int kAlarmCount = 6;

    std::string smsCenter;  // empty: the SIM card's own centre number is used
    std::string peerPhone;
    std::string workMode;    // "CSD", "SMSCLI", "SMSSER" or "TRNS"
    std::string serialMode;  // data bits, parity letter, stop bits: "8N1"
    int debugLevel = 0;      // 0 to 2
    int baudRate = 0;
    int hexSms = 0;  // 0 or 1
    int byteIntervalMs = 0;
    std::array<std::string, kAlarmCount> alarmPhones;
    std::array<std::string, kAlarmCount> alarmMessages;
    std::array<int, kAlarmCount> alarmEnabled{};
    int retryTimes = 0;
    int encodeHexSms = 0;  // 0 or 1
    int showPhoneNo = 0;   // 0 or 1
    int keyEnable = 0;     // 0 or 1
    std::string keyValue;
    std::string accessPointName;

    // The configuration a unit leaves the factory with, and returns to on "at+factory".
    static SimParameters Factory();

    bool operator==(const SimParameters&) const = default;
};
