// DestinationSetting: the default destination folder, from the stub's
// built-in setting.
#pragma once

class DestinationSetting {
public:
    // The folder the built-in setting names (the current folder when there
    // is no setting), with one trailing separator removed.  The text lives
    // in this object.
    const char* folder();

    static constexpr unsigned kFolderSize = 260;

private:
    char folder_[kFolderSize] = {};  // the computed folder, NUL-terminated
};
