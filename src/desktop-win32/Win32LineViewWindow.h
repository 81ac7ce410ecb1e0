#pragma once
// The line view of the Windows window: a window of its own, owned by the main dialog (it
// stays in front of it and goes with it), that shows the wire trace as the bytes move, from
// the history a WireRecorder keeps (see desktop-common/LineViewFeed for what it shows). It
// pulls the new lines on a short timer while it is shown, never per byte. Scrolled to its end
// it follows the new lines; scrolled up, it stays where the user put it, selection included.
// "Save as…" writes the whole history to a file for this user alone (the trace holds the
// unit's key value). Closing it hides it; the menu entry shows it again.
//
// Window thread only.

#include <functional>
#include <memory>
#include <string>

#include "desktop-common/LineViewFeed.h"
#include "platform/win32/Win32Api.h"
#include "trace/WireRecorder.h"

namespace desktop {

class Win32LineViewWindow {
public:
    // Asks for the file to save to (the path in UTF-8, empty when cancelled).
    using AskPath = std::function<std::string(const std::string& caption, const std::string& filter)>;
    // Writes content whole to path for this user only; false, with error set, when it could not.
    using Save = std::function<bool(const std::string& path, const std::string& content,
                                    std::string& error)>;
    // Tells the user that a file could not be written.
    using Warn = std::function<void(const std::string& text)>;

    Win32LineViewWindow(std::shared_ptr<trace::WireRecorder> recorder, AskPath askPath, Save save,
                        Warn warn);
    ~Win32LineViewWindow();
    Win32LineViewWindow(const Win32LineViewWindow&) = delete;
    Win32LineViewWindow& operator=(const Win32LineViewWindow&) = delete;

    // Shows the view in front of owner, made at the first call (and again after owner went).
    void Open(HWND owner);
    // Shows the lines recorded since the last look (the timer's work).
    void Refresh();
    void SaveAs();

    HWND Handle() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    bool Create(HWND owner);
    void Layout();
    // Takes count lines out of the top of the edit; the number of characters taken.
    int DropTop(int count);
    void Append(const std::vector<std::string>& lines);

    LineViewFeed m_feed;
    const AskPath m_askPath;
    const Save m_save;
    const Warn m_warn;
    HWND m_hwnd = nullptr;
    HWND m_status = nullptr;
    HWND m_edit = nullptr;
    HWND m_saveButton = nullptr;
    HFONT m_fixedFont = nullptr;  // the lines'; the others use the dialog's
    int m_dpi = 96;
};

}  // namespace desktop
