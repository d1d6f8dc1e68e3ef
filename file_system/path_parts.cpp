/*
 * Splits lazily: each accessor calls split, which fills the three cached parts once, and returns a
 * copy.
 */
#include "file_system/path_parts.h"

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
    std::size_t separator = path_.rfind(platform::kSeparator);
    // Tried only when the platform's own separator is absent, so the two are never compared by
    // position.
    if (separator == std::string::npos) separator = path_.rfind(platform::kAlternateSeparator);
    std::size_t component = 0;
    if (separator != std::string::npos) {
        folder_ = path_.substr(0, separator);
        component = separator + 1;
    }
    std::size_t dot = path_.rfind('.');
    // In dir.old\file the dot at 3 precedes the component at 8, so it belongs to the folder.
    if (dot == std::string::npos || dot < component) {
        base_ = path_.substr(component);
    } else {
        base_ = path_.substr(component, dot - component);
        extension_ = path_.substr(dot);
    }
}

}  // namespace io
