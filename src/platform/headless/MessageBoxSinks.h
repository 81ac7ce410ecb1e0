#pragma once
// Where a headless window system's message boxes go instead of standard error: a program that
// runs several dialogs at once tells each one's in that dialog's own log.

#include <functional>
#include <string>

#include "platform/Window.h"

namespace platform {

class MessageBoxSinks {
public:
    virtual ~MessageBoxSinks() = default;
    // The message boxes of owner go to sink, a line each ("caption: text", or the text
    // alone). An empty sink removes it; once that returns, the old sink is no longer being
    // called.
    virtual void SetMessageBoxSink(WindowHandle owner,
                                   std::function<void(const std::string& line)> sink) = 0;
};

}  // namespace platform
