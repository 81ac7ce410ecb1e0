#pragma once
// What each slot's value is, checked before anything is sent: a number (decimal digits of a
// value from 0 to the largest the unit's "%d" commands carry, written without leading zeros, so
// that the text is exactly what goes out), a flag ("0" or "1"), or a text (no control
// characters, at most the room of a stored value). A stored value that the unit did not report
// ("No Exist", or empty before the first report) or that is not of its slot's type is unknown:
// it differs from every value, so a value the user asks for is sent whatever the table holds.

#include <optional>
#include <string>
#include <string_view>

enum class SlotType { Text, Number, Flag };

// The largest number a number-valued command carries (its "%d").
inline constexpr long kSlotNumberMax = 2147483647;

// The type of slot's value (0 to 30); the alarm slots, never written, are texts.
SlotType SlotTypeOf(int slot);

// Empty when text is a value of slot's type; otherwise what the slot takes, in English, for the
// command line ("digits only, 0 to 2147483647, without leading zeros").
std::string SlotValueProblem(int slot, std::string_view text);

// True for the slots that hold a phone number (the SMS centre and the peer phone).
bool IsPhoneSlot(int slot);

// True when stored is a value of slot's type that the unit reported.
bool IsKnownValue(int slot, std::string_view stored);

// True when wanted is not the value stored: numbers and flags by their value, texts byte for
// byte. Always true when stored is unknown or wanted is not of the slot's type ("01" is not 1).
bool ValueDiffers(int slot, std::string_view wanted, std::string_view stored);

// Whether Save writes entry (the form's value of slot) over stored (the table's value as the
// form shows it). wanted: the user named the slot (the command line, a parameter file), so
// entry is written unless the unit is known to hold it. Otherwise shown is what the control
// showed when the form was last filled (nothing: the form was never filled, and the control held
// its blank start, an empty text or an unchecked box, which a change of the user's left). Where
// it showed the stored value, entry is written when it differs from it. Where it could not (the
// value unknown, or one the control cannot show), the control's text says nothing about the
// unit, and only a change the user made to it counts.
bool SlotNeedsWrite(int slot, const std::string& entry, std::string_view stored,
                    const std::optional<std::string>& shown, bool wanted);
