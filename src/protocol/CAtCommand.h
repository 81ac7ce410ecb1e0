#pragma once
// The device's AT command vocabulary and its configuration-report parser. Stateless: any
// thread may call it, one writer at a time per port.
//
// Every builder purges both directions of the port, checks that the port is open, formats its
// command and writes it with PurgeAndWrite; it returns true when every byte went out. It never
// reads the answer (that is the session's business). A closed port gives false and nothing is
// written. Text values that hold a control character (CR, LF, ...) or more than 100 characters,
// and commands longer than 255 bytes, are refused before the port is touched: a value could
// otherwise carry a second command to the device.

#include <cstdint>
#include <string_view>

#include "params/ParamTable.h"

class CSerial;

class CAtCommand {
public:
    CAtCommand() = default;
    virtual ~CAtCommand() = default;

    // Commands without arguments.
    bool AtCgmr(CSerial& port);       // "AT+CGMR\r"
    bool AtShutdown(CSerial& port);   // "AT+SHUTDOWN\r"
    bool AtTest(CSerial& port);       // "at\r"
    bool AtIdentify(CSerial& port);   // "ati\r"
    bool AtShow(CSerial& port);       // "at+show\r"
    bool AtReset(CSerial& port);      // "AT+RESET\r"
    bool AtActiQuery(CSerial& port);  // "AT+ACTI?\r\n"
    bool AtCfunQuery(CSerial& port);  // "at+cfun?\r\n"
    bool AtCpinQuery(CSerial& port);  // "at+cpin?\r\n"
    bool AtCsq(CSerial& port);        // "at+csq\r"
    bool AtCgatt(CSerial& port);      // "at+cgatt=1\r"
    bool AtVer(CSerial& port);        // "at+ver\r"
    bool AtFactory(CSerial& port);    // "at+factory\r"
    // "at+noecho\r" one character at a time, each purged and written alone and followed by a
    // 20 ms pause on the port; false at the first character not written or pause cut short by
    // the closing of the port.
    bool AtNoEcho(CSerial& port);

    // Mode 1: the set form with the value; any other mode: the query form "...?\r\n".
    bool AtPinCode(CSerial& port, std::string_view value, int mode);   // "AT+PINCODE=%s\r"
    bool AtConfPswd(CSerial& port, std::string_view value, int mode);  // "AT+CONFPSWD=%s\r"
    bool AtGsmTime(CSerial& port, std::string_view value, int mode);   // "AT+GSMTIME=%s\r"

    // Commands with one text value.
    bool AtIpr(CSerial& port, std::string_view value);        // "AT+IPR=%s\r"
    bool AtMode(CSerial& port, std::string_view value);       // "AT+MODE=%s\r"
    bool AtIpad(CSerial& port, std::string_view value);       // "at+ipad=%s\r"
    bool AtIpSec(CSerial& port, std::string_view value);      // "at+ipsec=%s\r"
    bool AtApn(CSerial& port, std::string_view value);        // "at+apn=%s\r"
    bool AtUserName(CSerial& port, std::string_view value);   // "at+username=%s\r"
    bool AtPassword(CSerial& port, std::string_view value);   // "at+password=%s\r"
    bool AtCent(CSerial& port, std::string_view value);       // "at+cent=%s\r"
    bool AtSvrCnt(CSerial& port, std::string_view value);     // "at+svrcnt=%s\r"
    bool AtModeLower(CSerial& port, std::string_view value);  // "at+mode=%s\r"
    bool AtActi(CSerial& port, std::string_view value);       // "at+acti=%s\r"
    bool AtSerMode(CSerial& port, std::string_view value);    // "at+sermode=%s\r"
    bool AtIprLower(CSerial& port, std::string_view value);   // "at+ipr=%s\r"
    bool AtIdnt(CSerial& port, std::string_view value);       // "at+idnt=%s\r"
    bool AtPhon(CSerial& port, std::string_view value);       // "at+phon=%s\r"
    bool AtSmsc(CSerial& port, std::string_view value);       // "at+smsc=%s\r"
    bool AtCtrlNo(CSerial& port, std::string_view value);     // "at+ctrlno=%s\r"
    bool AtSmsdPswd(CSerial& port, std::string_view value);   // "at+smsdpswd=%s\r"
    bool AtConnRgst(CSerial& port, std::string_view value);   // "at+connrgst=%s\r"
    bool AtLinkRgst(CSerial& port, std::string_view value);   // "at+linkrgst=%s\r"
    bool AtDonPswd(CSerial& port, std::string_view value);    // "AT+DONPSWD=%s\r"
    bool AtKeyVal(CSerial& port, std::string_view value);     // "AT+KEYVAL=%s\r"
    bool AtPwco(CSerial& port, std::string_view value);       // "AT+PWCO=%s\r"
    bool AtDoffPswd(CSerial& port, std::string_view value);   // "AT+DOFFPSWD=%s\r"
    bool AtCsca(CSerial& port, std::string_view value);       // "AT+CSCA=%s\r"
    bool AtPeerPhone(CSerial& port, std::string_view value);  // "AT+PEERPHONE=%s\r"

    // Commands with one signed decimal value.
    bool AtHexSms(CSerial& port, int value);        // "AT+HEXSMS=%d\r"
    bool AtPort(CSerial& port, int value);          // "at+port=%d\r"
    bool AtPtSec(CSerial& port, int value);         // "at+ptsec=%d\r"
    bool AtDebug(CSerial& port, int value);         // "at+debug=%d\r"
    bool AtRetMain(CSerial& port, int value);       // "at+retmain=%d\r"
    bool AtPollTime(CSerial& port, int value);      // "at+polltime=%d\r"
    bool AtByteInt(CSerial& port, int value);       // "at+byteint=%d\r"
    bool AtRetry(CSerial& port, int value);         // "AT+RETRY=%d\r"
    bool AtEncodeHexSms(CSerial& port, int value);  // "AT+ENCODEHEXSMS=%d\r"
    bool AtPhoneNoShow(CSerial& port, int value);   // "AT+PHONENOSHOW=%d\r"
    bool AtRdlwt(CSerial& port, int value);         // "AT+RDLWT=%d\r"
    bool AtTcpMtu(CSerial& port, int value);        // "AT+TCPMTU=%d\r"
    bool AtKeyEn(CSerial& port, int value);         // "AT+KEYEN=%d\r"
    bool AtMconTime(CSerial& port, int value);      // "AT+MCONTIME=%d\r"
    bool AtStraight(CSerial& port, int value);      // "AT+STRAIGHT=%d\r"

    // Indexed commands; note the argument orders.
    bool AtIpadN(CSerial& port, std::string_view value, int index);  // "at+ipad%d=%s\r"
    bool AtPortN(CSerial& port, long value, int index);              // "at+port%d=%ld\r"
    bool AtExCal(CSerial& port, int index, std::string_view value);  // "AT+EXCAL%d=%s\r"
    // Index -1: "at+dnssv2=%s\r"; 1 to 4: "at+dnssvr%d=%s\r"; any other: "at+dnssvr=%s\r".
    bool AtDnsSvr(CSerial& port, std::string_view value, int index);

    // A command line a user typed, followed by "\r": refused, like a value, when it holds a
    // control character or ";" or more than 100 characters (UnitQueries.h tells why).
    bool AtTyped(CSerial& port, std::string_view line);

    // Writes "s" with PurgeAndWrite, without the leading purge; returns the count written
    // (0 on a closed port, where nothing is written).
    uint32_t AtBootKey(CSerial& port);

    // Resets every slot of table (value "No Exist", tag 31) and fills slots 0 to 30 from the
    // NUL-terminated report. False, at once, at the first value of more than 100 characters;
    // that slot and every later one keep "No Exist".
    bool ParseReport(const char* report, ParamEntry (&table)[PARAM_SLOTS]);
    // The value after the label of index at labelPos; span counts the characters from there to
    // the line's CR LF. Writes at most 100 characters to out and the full length (three less for
    // indexes 6 and 7; possibly 0 or below) to *length. Does nothing for an index above 30.
    // Always true.
    bool ExtractParam(const char* labelPos, int span, char* out, int* length, ParamIndex index);
};
