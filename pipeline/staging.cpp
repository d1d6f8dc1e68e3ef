#include "pipeline/staging.h"

#include "engine/exceptions.h"
#include "file_system/file.h"

namespace morva5 {

namespace {

// Numbered variants tried for a taken folder name.
constexpr int kVariants = 999;

}  // namespace

Staging::Staging(io::platform::Handle destination) : destination_(destination) {
    try {
        for (int number = 0; folder_ == io::platform::kNoHandle; ++number) {
            if (number > kVariants) io::File::cannotCreate("");
            name_ = std::string(kFolderName) + (number == 0 ? "" : "_" + std::to_string(number));
            if (io::platform::makeFolderIn(destination_, name_, folder_) == io::platform::Creation::failed)
                io::File::cannotCreate("");
        }
    } catch (const io::Exception&) {
        failure_ = std::current_exception();
    }
}

Staging::~Staging() {
    if (folder_ == io::platform::kNoHandle) return;
    // A held folder cannot be deleted through another handle on Win32
    // (it is held without FILE_SHARE_DELETE): let go of it first.
    io::platform::closeFolder(folder_);
    io::platform::deleteFolderIn(destination_, name_);
}

void Staging::create(io::File& file, std::size_t index) {
    if (failure_) std::rethrow_exception(failure_);
    if (file.createIn(folder_, std::to_string(index) + ".tmp", "") != io::platform::Creation::made)
        io::File::cannotCreate("");
}

}  // namespace morva5
