// io::PathParts: a path split into folder, base name and extension.
//
//   C:\dir\file.txt  ->  folder C:\dir, base file, extension .txt
//   archive.tar.gz   ->  base archive.tar, extension .gz
//   .profile         ->  base empty, extension .profile
//   dir.old\file     ->  base file, no extension
//
// The split is made once, on first use.
#pragma once

#include <string>

namespace io {

class PathParts {
public:
    explicit PathParts(std::string path) : path_(std::move(path)) {}

    // Everything before the last separator (the platform's own, or failing
    // that the alternate one), without it; empty when there is none.
    std::string folder() const;
    // The last component up to its last dot, or all of it without a dot.
    std::string base() const;
    // From the last dot of the last component to the end, dot included.
    std::string extension() const;

private:
    void split() const;

    std::string path_;                 // the path as given
    mutable std::string folder_;       // see folder()
    mutable std::string base_;         // see base()
    mutable std::string extension_;    // see extension()
    mutable bool split_ = false;       // whether the three parts are set
};

}  // namespace io
