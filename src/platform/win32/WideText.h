#pragma once
// UTF-8, the core's text, to and from the UTF-16 of the Windows W calls. Lenient both ways:
// what the system hands over is shown, never dropped; a sequence that is not valid becomes
// the replacement character.

#include <string>
#include <string_view>

namespace platform {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace platform
