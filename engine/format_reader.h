// morva5::FormatReader: the base of every archive reader.
//
// The unpacker makes one reader per scan of an archive of a supported kind
// and hands it the archive input; the reader fills the unpacker's records,
// raises its events and extracts the entries.  The base supplies what every
// reader needs to write its output: turning an entry's name into a path
// below the destination folder, and creating files and folders there
// without ever overwriting anything that exists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_info.h"
#include "engine/output_folders.h"
#include "file_system/name_order.h"

namespace io {
class File;
namespace random {
class File;
}  // namespace random
}  // namespace io

namespace stream {
class RandomInput;
}  // namespace stream

namespace morva5 {

class Unpacker;

class FormatReader {
public:
    // Records startOffset as the unpacker's archive start and
    // startOffset + 1 as where a following archive would begin, until the
    // reader knows better.
    FormatReader(Unpacker& unpacker, std::uint32_t startOffset);
    FormatReader(const FormatReader&) = delete;
    FormatReader& operator=(const FormatReader&) = delete;
    virtual ~FormatReader();

    // Reads the archive's directory.  input is the unpacker's buffered
    // random-access input over the whole archive file; the file itself is
    // passed for readers that need it.  The generic forms fail.
    virtual void scan(stream::RandomInput& input, io::random::File& archiveFile);
    // Extracts every entry below the unpacker's destination folder.
    virtual void decode(stream::RandomInput& input, io::random::File& archiveFile);

    // Starts an extraction pass: forgets which top-level names were chosen
    // and takes the destination folder as it now stands (an empty one is
    // the folder that holds the archive), made absolute.  Readers call it
    // when decoding begins, after the decodeStarting listeners have had
    // their say.
    void beginOutput();
    // The path below the destination folder for an entry's name (UTF-8,
    // "/" or "\\" between components; a folder entry without its final
    // slash); empty when nothing of the name remains to be created.
    std::string resolveOutputName(const std::string& entryName);
    // Creates file at name, or at its first free numbered variant, with the
    // folders above it as needed; name then holds the path created.  Below
    // the destination this goes through held folders (OutputFolders);
    // elsewhere (a listener's choice) by name, tried up to attempts times.
    // mode: the archive's permission bits for the file, which it gets less
    // the process's creation mask, if any.  A path below the destination
    // longer than the system reaches (io::platform::kLongestOutputPath)
    // fails, and nothing of it is made.  Under the unpacker's overwrite
    // policy a file of the name may be replaced instead: file is then made
    // under a temporary name beside it, to take its place with
    // replaceOutputFile once complete (the result says replaced), or, for
    // newer with a file as new as the entry (its time modified), nothing is
    // made (kept).
    ExistingFile createOutputFile(io::File& file, std::string& name, std::uint32_t attempts,
                                  std::optional<std::uint32_t> mode = std::nullopt,
                                  std::optional<std::uint64_t> modified = std::nullopt);
    // Puts file, made to replace the file name (and closed), in its place,
    // in one step; the old file stays when that fails.
    void replaceOutputFile(io::File& file, const std::string& name);
    // Creates the folder name with every missing folder above it, or opens
    // it when this pass made it already (a folder entry after its files, or
    // twice); a numbered variant when it is taken by anything else.  name
    // then holds the path of the folder.  Fails on a path too long as
    // createOutputFile does.
    void createOutputFolder(std::string& name, std::uint32_t attempts);

    // Deletes a file this pass made whose folder may have been let go since
    // (a file handed to another thread): the folder is held again, reached
    // link by link refused, and the file deleted in it.  False when it
    // cannot be deleted.
    bool deleteOutputFile(io::File& file);

    // Gives a folder the permission bits mode (less the process's creation
    // mask) when finishOutput runs: a folder without write permission must
    // not keep its own entries out.
    void deferFolderPermissions(const std::string& path, std::uint32_t mode);
    // Ends an extraction pass that wrote every entry: the deferred folder
    // permissions, deepest folders first.
    void finishOutput();
    // Ends a pass that failed or was cancelled: the held folders are let go
    // (nothing else is done to them).
    void abandonOutput();

protected:
    Unpacker& unpacker() { return *unpacker_; }

private:
    // Cleans, makes unique and shortens name in place, and tells the
    // outputNameChanged listeners when that, or the making safe of the
    // entry's components that produced it, changed it.
    void fixName(std::string& name, bool changedBefore);
    // The components of a path below the destination; false for any other.
    bool componentsBelowDestination(const std::string& path, std::vector<std::string>& components) const;
    OutputFolders& folders();
    // createOutputFile for a name outside the destination: name fixing,
    // the folders made by name, the exclusive creation retried.
    void createOutputFileByName(io::File& file, std::string& name, std::uint32_t attempts, bool madeSafe,
                                std::optional<std::uint32_t> mode);
    // The top-level path to use for top, the destination path of an entry's
    // first component.
    std::string topLevelPath(const std::string& top);
    // Raises the failure of a path below the destination longer than the
    // system reaches, when path is one.
    static void refuseOverLongPath(const std::string& path);
    // Makes file under a fresh temporary name in folder, to replace path.
    void createReplacement(io::File& file, io::platform::Handle folder, const std::string& path,
                           std::optional<std::uint32_t> mode);

    Unpacker* unpacker_;  // the unpacker that made this reader; not owned
    // The destination folder of this pass, absolute and ending in a
    // separator; set by beginOutput.
    std::string destination_;
    // First destination path of each top-level entry component -> the path
    // used for it in this extraction pass.  Compared as the file system
    // compares names: on Windows "app" finds the path chosen for "App".
    std::map<std::string, std::string, io::NameOrder> topLevelNames_;
    // The last path resolveOutputName returned when it had to make the
    // entry's components safe; creating that path counts as a name change.
    std::string madeSafe_;
    // Folders and the permissions they get when the pass ends, in the order
    // they were made (parents first).
    std::vector<std::pair<std::string, std::uint32_t>> folderPermissions_;
    // The replacements' temporary names made so far in this pass.
    std::uint64_t temporaries_ = 0;
    // The held output folders of this pass, made when the first output is.
    std::unique_ptr<OutputFolders> folders_;
};

}  // namespace morva5
