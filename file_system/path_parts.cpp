#include "file_system/path_parts.h"

#include "file_system/characters.h"
#include "file_system/platform.h"

namespace io {

std::string PathParts::folder() const {
    split();
    return folder_;
}

std::string PathParts::base() const {
    split();
    return base_;
}

std::string PathParts::extension() const {
    split();
    return extension_;
}

void PathParts::split() const {
    if (split_) return;
    split_ = true;
    std::size_t separator = findLastCharacter(path_, platform::kSeparator);
    if (separator == std::string::npos) separator = findLastCharacter(path_, platform::kAlternateSeparator);
    std::size_t component = 0;
    if (separator != std::string::npos) {
        folder_ = path_.substr(0, separator);
        component = separator + 1;
    }
    std::size_t dot = findLastCharacter(path_, '.');
    if (dot == std::string::npos || dot < component) {
        base_ = path_.substr(component);
    } else {
        base_ = path_.substr(component, dot - component);
        extension_ = path_.substr(dot);
    }
}

}  // namespace io
