#include "desktop/QtTextGaps.h"

#include <cstring>

namespace desktop {

namespace {

struct Gap {
    const char* context;
    const char* source;
    const char* chinese;
};

// The file icon provider's texts, which the file dialog shows in its type column.
constexpr Gap kGaps[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
    {"QAbstractFileIconProvider", "Alias", "替身"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
};

}  // namespace

QString QtTextGaps::translate(const char* context, const char* sourceText,
                              const char* /*disambiguation*/, int /*n*/) const {
    if (context == nullptr || sourceText == nullptr) return {};
    for (const Gap& gap : kGaps) {
        if (std::strcmp(gap.context, context) == 0 && std::strcmp(gap.source, sourceText) == 0)
            return QString::fromUtf8(gap.chinese);
    }
    return {};
}

}  // namespace desktop
