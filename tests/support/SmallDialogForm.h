#pragma once
// A small dialog template with one control of each kind the views build, for the tests of
// every window backend's dialog view.

#include "platform/dialog/DialogTemplate.h"

namespace apptest::small_form {

// Control IDs besides IDOK and IDCANCEL (push buttons "OK" and "Cancel").
constexpr int kOther = 3;  // a third push button
constexpr int kEdit = 10;
constexpr int kCombo = 20;  // editable, items "COM1" and "/dev/ttyUSB0"
constexpr int kAutoCheck = 30;
constexpr int kPlainCheck = 31;
constexpr int kLabel = 40;  // "&Name && more"

// Every control a tab stop but the label, in the order above after OK and Cancel.
platform::DialogTemplate SmallForm();

}  // namespace apptest::small_form
