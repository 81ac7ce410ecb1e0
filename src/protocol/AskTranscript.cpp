#include "protocol/AskTranscript.h"

#include "params/DeviceText.h"
#include "protocol/CommandText.h"
#include "texts/AskTexts.h"
#include "trace/Timestamp.h"

const char* AskResultText(AskResult result, bool chinese) {
    switch (result) {
        case AskResult::Ok:
            return txt::kAskResultOk.Pick(chinese);
        case AskResult::Refused:
            return txt::kAskResultRefused.Pick(chinese);
        case AskResult::NoAnswer:
            return txt::kAskResultNoAnswer.Pick(chinese);
        case AskResult::NotSent:
            break;
    }
    return txt::kAskResultNotSent.Pick(chinese);
}

std::string FormatAskAnswer(const AskAnswer& answer, bool chinese) {
    std::string out;
    if (answer.sentAt)
        out += trace::FormatTimestamp(*answer.sentAt, 3) + "  >> " + answer.command + "\n";
    for (const CommandExchange::HeardLine& line : answer.lines)
        out += trace::FormatTimestamp(line.at, 3) + "  << " +
               CommandText::Escaped(DecodeDeviceLines(line.text)) + "\n";
    return out + answer.command + (chinese ? "：" : ": ") + AskResultText(answer.result, chinese) +
           "\n";
}
