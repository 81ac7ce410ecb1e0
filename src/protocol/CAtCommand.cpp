#include "protocol/CAtCommand.h"

#include "protocol/CommandText.h"
#include "serial/CSerial.h"

namespace {

// Clears unsent output and unread input, so an answer left over from an earlier command is not
// mistaken for the next one's. Whoever wants an answer must therefore collect it before sending
// again.
constexpr uint32_t kPurgeQueues = PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr uint32_t kNoEchoPauseMs = 20;
// Ten characters with the closing "\r", which is part of what is typed; the terminating NUL ends
// the loop in AtNoEcho and is not sent.
constexpr char kNoEchoCommand[] = "at+noecho\r";

// The send discipline of every command: purge both queues, refuse a closed port, then purge
// again and write the whole command at once.
bool Send(CSerial& port, std::string_view command) {
    // This purge comes before the open test, so it is requested on a closed port as well.
    port.Purge(kPurgeQueues);
    if (!port.IsOpen()) return false;
    const auto length = static_cast<uint32_t>(command.size());
    // A short count is a failure, yet the device may already have received the beginning of the
    // command.
    return port.PurgeAndWrite(command.data(), length) == length;
}

// A built command is refused before the port is touched when it was spoilt while building.
bool Send(CSerial& port, const CommandText& command) {
    // The parts are chained without looking at each one's outcome, so this single test stands for
    // all of them and has to come before any use of the port.
    if (!command.Valid()) return false;
    // The explicit view selects the overload above. It borrows the command's characters, which is
    // enough because the write finishes before the command goes away.
    return Send(port, std::string_view(command.Data(), command.Length()));
}

// "<prefix><value>\r"
bool SendText(CSerial& port, std::string_view prefix, std::string_view value) {
    // Prefix and line ending are fixed texts; only the caller's part goes through Value. "AT+IPR="
    // with "9600" becomes "AT+IPR=9600\r".
    return Send(port, CommandText().Literal(prefix).Value(value).Literal("\r"));
}

// "<prefix><number>\r"
bool SendNumber(CSerial& port, std::string_view prefix, long value) {
    // Takes long, so the int of each calling method widens without loss. "AT+RETRY=" with 3
    // becomes "AT+RETRY=3\r".
    return Send(port, CommandText().Literal(prefix).Number(value).Literal("\r"));
}

// "<name>=<value>\r" in mode 1, "<name>?\r\n" in any other mode (the value is then ignored).
bool SendSetOrQuery(CSerial& port, std::string_view name, std::string_view value, int mode) {
    // The value never enters a query, so even one that the set form would refuse does not stop it.
    // The two forms also end differently: "\r\n" here, a lone "\r" below.
    if (mode != 1) return Send(port, CommandText().Literal(name).Literal("?\r\n"));
    return Send(port, CommandText().Literal(name).Literal("=").Value(value).Literal("\r"));
}

// "<name><index>=<value>\r", the value already rendered by the caller's rule.
CommandText Indexed(std::string_view name, int index) {
    // Returns an unfinished command: the caller still has to add the value and the "\r". The index
    // is written as given, without a range check.
    CommandText command;
    command.Literal(name).Number(index).Literal("=");
    return command;
}

}  // namespace

bool CAtCommand::AtTyped(CSerial& port, std::string_view line) {
    return SendText(port, "", line);
}
bool CAtCommand::AtCgmr(CSerial& port) {
    return Send(port, "AT+CGMR\r");
}
bool CAtCommand::AtShutdown(CSerial& port) {
    return Send(port, "AT+SHUTDOWN\r");
}
bool CAtCommand::AtTest(CSerial& port) {
    return Send(port, "at\r");
}
bool CAtCommand::AtIdentify(CSerial& port) {
    return Send(port, "ati\r");
}
bool CAtCommand::AtShow(CSerial& port) {
    return Send(port, "at+show\r");
}
bool CAtCommand::AtReset(CSerial& port) {
    return Send(port, "AT+RESET\r");
}
bool CAtCommand::AtActiQuery(CSerial& port) {
    return Send(port, "AT+ACTI?\r\n");
}
bool CAtCommand::AtCfunQuery(CSerial& port) {
    return Send(port, "at+cfun?\r\n");
}
bool CAtCommand::AtCpinQuery(CSerial& port) {
    return Send(port, "at+cpin?\r\n");
}
bool CAtCommand::AtCsq(CSerial& port) {
    return Send(port, "at+csq\r");
}
bool CAtCommand::AtCgatt(CSerial& port) {
    return Send(port, "at+cgatt=1\r");
}
bool CAtCommand::AtVer(CSerial& port) {
    return Send(port, "at+ver\r");
}
bool CAtCommand::AtFactory(CSerial& port) {
    return Send(port, "at+factory\r");
}

bool CAtCommand::AtNoEcho(CSerial& port) {
    // Repeats the opening steps of Send, which cannot be used here because it writes a command in
    // one piece.
    port.Purge(kPurgeQueues);
    if (!port.IsOpen()) return false;
    // One character at a time: the device takes the command only when typed slowly, and the
    // purge before each character puts what it echoes meanwhile in an earlier input epoch.
    // The pauses are the port's, so closing the port ends one at once.
    for (const char* c = kNoEchoCommand; *c != '\0'; ++c) {
        // Giving up here or at the pause leaves the device with part of a command and no closing
        // "\r".
        if (port.PurgeAndWrite(c, 1) != 1) return false;
        // The pause follows the last character too, so a true result takes at least ten pauses of
        // 20 ms, about 200 ms, during which the calling thread is held.
        if (!port.Pause(kNoEchoPauseMs)) return false;
    }
    return true;
}

// With "1234", mode 1 sends "AT+PINCODE=1234\r", while mode 0 sends "AT+PINCODE?\r\n".
bool CAtCommand::AtPinCode(CSerial& port, std::string_view value, int mode) {
    return SendSetOrQuery(port, "AT+PINCODE", value, mode);
}
bool CAtCommand::AtConfPswd(CSerial& port, std::string_view value, int mode) {
    return SendSetOrQuery(port, "AT+CONFPSWD", value, mode);
}
bool CAtCommand::AtGsmTime(CSerial& port, std::string_view value, int mode) {
    return SendSetOrQuery(port, "AT+GSMTIME", value, mode);
}

// The rate travels as text, exactly as the caller wrote it, and is not tested for being a number
// here.
bool CAtCommand::AtIpr(CSerial& port, std::string_view value) {
    return SendText(port, "AT+IPR=", value);
}
bool CAtCommand::AtMode(CSerial& port, std::string_view value) {
    return SendText(port, "AT+MODE=", value);
}
bool CAtCommand::AtIpad(CSerial& port, std::string_view value) {
    return SendText(port, "at+ipad=", value);
}
bool CAtCommand::AtIpSec(CSerial& port, std::string_view value) {
    return SendText(port, "at+ipsec=", value);
}
bool CAtCommand::AtApn(CSerial& port, std::string_view value) {
    return SendText(port, "at+apn=", value);
}
bool CAtCommand::AtUserName(CSerial& port, std::string_view value) {
    return SendText(port, "at+username=", value);
}
bool CAtCommand::AtPassword(CSerial& port, std::string_view value) {
    return SendText(port, "at+password=", value);
}
bool CAtCommand::AtCent(CSerial& port, std::string_view value) {
    return SendText(port, "at+cent=", value);
}
bool CAtCommand::AtSvrCnt(CSerial& port, std::string_view value) {
    return SendText(port, "at+svrcnt=", value);
}
// Differs from AtMode only in the case of the letters sent. AtIprLower and AtIpr form the same
// kind of pair.
bool CAtCommand::AtModeLower(CSerial& port, std::string_view value) {
    return SendText(port, "at+mode=", value);
}
bool CAtCommand::AtActi(CSerial& port, std::string_view value) {
    return SendText(port, "at+acti=", value);
}
bool CAtCommand::AtSerMode(CSerial& port, std::string_view value) {
    return SendText(port, "at+sermode=", value);
}
bool CAtCommand::AtIprLower(CSerial& port, std::string_view value) {
    return SendText(port, "at+ipr=", value);
}
bool CAtCommand::AtIdnt(CSerial& port, std::string_view value) {
    return SendText(port, "at+idnt=", value);
}
bool CAtCommand::AtPhon(CSerial& port, std::string_view value) {
    return SendText(port, "at+phon=", value);
}
bool CAtCommand::AtSmsc(CSerial& port, std::string_view value) {
    return SendText(port, "at+smsc=", value);
}
bool CAtCommand::AtCtrlNo(CSerial& port, std::string_view value) {
    return SendText(port, "at+ctrlno=", value);
}
bool CAtCommand::AtSmsdPswd(CSerial& port, std::string_view value) {
    return SendText(port, "at+smsdpswd=", value);
}
bool CAtCommand::AtConnRgst(CSerial& port, std::string_view value) {
    return SendText(port, "at+connrgst=", value);
}
bool CAtCommand::AtLinkRgst(CSerial& port, std::string_view value) {
    return SendText(port, "at+linkrgst=", value);
}
bool CAtCommand::AtDonPswd(CSerial& port, std::string_view value) {
    return SendText(port, "AT+DONPSWD=", value);
}
bool CAtCommand::AtKeyVal(CSerial& port, std::string_view value) {
    return SendText(port, "AT+KEYVAL=", value);
}
bool CAtCommand::AtPwco(CSerial& port, std::string_view value) {
    return SendText(port, "AT+PWCO=", value);
}
bool CAtCommand::AtDoffPswd(CSerial& port, std::string_view value) {
    return SendText(port, "AT+DOFFPSWD=", value);
}
bool CAtCommand::AtCsca(CSerial& port, std::string_view value) {
    return SendText(port, "AT+CSCA=", value);
}
// Phone numbers are passed as text because a number would lose a leading "+" or zero.
bool CAtCommand::AtPeerPhone(CSerial& port, std::string_view value) {
    return SendText(port, "AT+PEERPHONE=", value);
}

// From here to AtStraight the value is a plain int of any size or sign; whether it makes sense for
// the command is for the caller to decide.
bool CAtCommand::AtHexSms(CSerial& port, int value) {
    return SendNumber(port, "AT+HEXSMS=", value);
}
bool CAtCommand::AtPort(CSerial& port, int value) {
    return SendNumber(port, "at+port=", value);
}
bool CAtCommand::AtPtSec(CSerial& port, int value) {
    return SendNumber(port, "at+ptsec=", value);
}
bool CAtCommand::AtDebug(CSerial& port, int value) {
    return SendNumber(port, "at+debug=", value);
}
bool CAtCommand::AtRetMain(CSerial& port, int value) {
    return SendNumber(port, "at+retmain=", value);
}
bool CAtCommand::AtPollTime(CSerial& port, int value) {
    return SendNumber(port, "at+polltime=", value);
}
bool CAtCommand::AtByteInt(CSerial& port, int value) {
    return SendNumber(port, "at+byteint=", value);
}
bool CAtCommand::AtRetry(CSerial& port, int value) {
    return SendNumber(port, "AT+RETRY=", value);
}
bool CAtCommand::AtEncodeHexSms(CSerial& port, int value) {
    return SendNumber(port, "AT+ENCODEHEXSMS=", value);
}
bool CAtCommand::AtPhoneNoShow(CSerial& port, int value) {
    return SendNumber(port, "AT+PHONENOSHOW=", value);
}
bool CAtCommand::AtRdlwt(CSerial& port, int value) {
    return SendNumber(port, "AT+RDLWT=", value);
}
bool CAtCommand::AtTcpMtu(CSerial& port, int value) {
    return SendNumber(port, "AT+TCPMTU=", value);
}
bool CAtCommand::AtKeyEn(CSerial& port, int value) {
    return SendNumber(port, "AT+KEYEN=", value);
}
bool CAtCommand::AtMconTime(CSerial& port, int value) {
    return SendNumber(port, "AT+MCONTIME=", value);
}
bool CAtCommand::AtStraight(CSerial& port, int value) {
    return SendNumber(port, "AT+STRAIGHT=", value);
}

bool CAtCommand::AtIpadN(CSerial& port, std::string_view value, int index) {
    return Send(port, Indexed("at+ipad", index).Value(value).Literal("\r"));
}
// Both arguments are integers, so swapping them compiles without an error. AtPortN(port, 80, 2)
// sends "at+port2=80\r"; exchanged, it would send "at+port80=2\r".
bool CAtCommand::AtPortN(CSerial& port, long value, int index) {
    return Send(port, Indexed("at+port", index).Number(value).Literal("\r"));
}
// Here the index comes before the value, the reverse of AtIpadN: index 2 with "x" sends
// "AT+EXCAL2=x\r".
bool CAtCommand::AtExCal(CSerial& port, int index, std::string_view value) {
    return Send(port, Indexed("AT+EXCAL", index).Value(value).Literal("\r"));
}
bool CAtCommand::AtDnsSvr(CSerial& port, std::string_view value, int index) {
    // The 2 belongs to this command's name. It is spelled differently from "at+dnssvr2", which
    // index 2 produces below.
    if (index == -1) return SendText(port, "at+dnssv2=", value);
    if (index >= 1 && index <= 4) {
        return Send(port, Indexed("at+dnssvr", index).Value(value).Literal("\r"));
    }
    // An index such as 0 or 5 is not refused: it is dropped and the command goes out without a
    // number.
    return SendText(port, "at+dnssvr=", value);
}

uint32_t CAtCommand::AtBootKey(CSerial& port) {
    // No leading purge; the open test only keeps a closed port untouched.
    if (!port.IsOpen()) return 0;
    // A single key, with no "\r" after it. The result is a count, so 0 stands for a failed write
    // as well as for a closed port.
    return port.PurgeAndWrite("s", 1);
}
