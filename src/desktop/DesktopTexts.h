#pragma once
// The desktop window's own texts: its menu entries, file dialogs and messages, each in
// Chinese and English, picked with the dialog's language like every other text (TextPair).

#include "texts/Texts.h"

namespace desktop::txt {

using ::TextPair;

// The log pane's context menu.
inline constexpr TextPair kSaveLogAs{"日志另存为…", "Save log as…"};
inline constexpr TextPair kOpenLogFolder{"打开日志文件夹", "Open log folder"};
inline constexpr TextPair kLogFiles{"日志文件 (*.log *.txt)", "Log files (*.log *.txt)"};
inline constexpr TextPair kNoSessionLog{"本次运行没有日志文件：无法创建日志文件夹。",
                                        "This run has no log file: the log folder could not "
                                        "be made."};

// The window's context menu.
inline constexpr TextPair kExportParams{"导出参数…", "Export parameters…"};
inline constexpr TextPair kImportParams{"导入参数…", "Import parameters…"};
inline constexpr TextPair kParamFiles{"参数文件 (*.json)", "Parameter files (*.json)"};
inline constexpr TextPair kLanguage{"语言", "Language"};
inline constexpr TextPair kLanguageSystem{"跟随系统", "System language"};
inline constexpr TextPair kLanguageChanged{"新的语言将在下次启动时生效。",
                                           "The new language applies from the next start."};

// Messages of the profiles.
inline constexpr TextPair kBusy{"请等待当前操作结束。", "Wait until the current job has ended."};
inline constexpr TextPair kNothingToExport{"还没有读取设备参数：请先打开串口并读取参数。",
                                           "No parameters have been read yet: open the port "
                                           "and load the unit's parameters first."};
inline constexpr TextPair kParamsStaleExport{
    "设备已恢复出厂配置，但参数未能重新加载，表中的参数已不是设备的参数：请先加载参数再导出。",
    "The unit restored its factory configuration and its parameters could not be read again, "
    "so the values held are no longer the unit's: load its parameters before exporting."};
inline constexpr TextPair kWriteUnknownExport{
    "有参数已发送但设备未确认，表中的参数可能已不是设备的参数：请先加载参数再导出。",
    "A value was sent but the unit never confirmed it, so the values held may no longer be the "
    "unit's: load its parameters before exporting."};
inline constexpr TextPair kCommandSentExport{
    "已向设备发送过可能更改参数的命令，表中的参数可能已不是设备的参数：请先加载参数再导出。",
    "A command sent to the unit may have changed its values, so the values held may no longer "
    "be the unit's: load its parameters before exporting."};
inline constexpr TextPair kNotReadExport{
    "表中的参数不是当前设备完整读取的参数：请等待设备的参数报告或先加载参数再导出。",
    "The values held are no whole reading of the unit on the port: wait for its report or load "
    "its parameters before exporting."};
inline constexpr TextPair kCannotWrite{"无法写入文件：", "The file could not be written: "};
inline constexpr TextPair kCannotRead{"无法读取文件：", "The file could not be read: "};
inline constexpr TextPair kNotImported{"参数未导入，界面未作任何更改。\n",
                                       "Nothing was imported; the form is unchanged.\n"};

// Buttons of the window's message boxes, so that they follow the dialog's language whatever
// Qt's own texts are.
inline constexpr TextPair kButtonOk{"确定", "OK"};
inline constexpr TextPair kButtonYes{"是(&Y)", "&Yes"};
inline constexpr TextPair kButtonNo{"否(&N)", "&No"};
inline constexpr TextPair kButtonSave{"保存(&S)", "&Save"};
inline constexpr TextPair kButtonDiscard{"不保存(&D)", "&Discard"};
inline constexpr TextPair kButtonCancel{"取消", "Cancel"};

// No program could show the log folder: its path, to copy.
inline constexpr TextPair kLogFolderIs{"无法打开文件管理器。日志文件夹位于：\n",
                                       "No file manager could be started. The log folder is:\n"};

// Log lines of the parameter files; each ends with the file's path and a line end.
inline constexpr TextPair kExportedTo{"参数已导出到文件：", "Parameters exported to "};
inline constexpr TextPair kImportedFrom{"已从文件导入参数（按“保存配置”写入设备）：",
                                        "Parameters imported (press Save to write them) from "};

}  // namespace desktop::txt
