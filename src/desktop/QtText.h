#pragma once
// A text of both languages as the Qt windows take it: the dialog's language, in UTF-8.

#include <QString>

#include "texts/Texts.h"

namespace desktop {

inline QString Q(const TextPair& text) {
    return QString::fromUtf8(text.Pick());
}

}  // namespace desktop
