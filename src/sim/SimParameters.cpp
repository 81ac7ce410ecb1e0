/*
 * Fills a fresh SimParameters with the factory values, in the same stored forms the command
 * setters produce.
 */
#include "sim/SimParameters.h"

SimParameters SimParameters::Factory() {
    SimParameters p;
    p.smsCenter = "+15550100100";
    p.peerPhone = "+15550100199";
    p.workMode = "SMSCLI";
    p.serialMode = "8N1";
    p.debugLevel = 1;
    p.baudRate = 115200;
    p.hexSms = 0;
    p.byteIntervalMs = 100;
    // Messages count from 1; alarm phones stay empty and the enable flags 0.
    for (int i = 0; i < kAlarmCount; ++i) {
        p.alarmMessages[static_cast<size_t>(i)] = "Alarm input " + std::to_string(i + 1);
    }
    p.retryTimes = 3;
    p.encodeHexSms = 0;
    p.showPhoneNo = 1;
    p.keyEnable = 0;
    p.keyValue = "123456";
    p.accessPointName = "internet";
    return p;
}
