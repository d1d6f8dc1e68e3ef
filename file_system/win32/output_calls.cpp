// The output calls over Win32.  Below a held folder, folders and files are
// made, opened and renamed with the native calls relative to its handle
// (its root directory), so that their names are looked up there and
// nowhere else; the folders are held with DELETE access but without
// FILE_SHARE_DELETE, so that no Windows program can rename or delete them
// meanwhile, and none is opened through a reparse point.  A native call's
// failure is also set as the thread's last error, for the message.
#include <windows.h>
#include <winternl.h>

#include <vector>

#include "file_system/platform.h"
#include "file_system/win32/handles.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"

namespace io::platform {

using win32::fromHandle;
using win32::toHandle;

namespace {

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION
constexpr NTSTATUS kIsAFolder = static_cast<NTSTATUS>(0xC00000BA);      // STATUS_FILE_IS_A_DIRECTORY
constexpr NTSTATUS kNotFound = static_cast<NTSTATUS>(0xC0000034);       // STATUS_OBJECT_NAME_NOT_FOUND
constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003A);   // STATUS_OBJECT_PATH_NOT_FOUND
constexpr ULONG kShareButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kFileAccess = GENERIC_READ | GENERIC_WRITE | DELETE | SYNCHRONIZE;
constexpr ULONG kFolderOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT |
                                 FILE_OPEN_REPARSE_POINT;
constexpr ULONG kFileOptions = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT;

bool succeeded(NTSTATUS status) {
    if (NT_SUCCESS(status)) return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
}

// One NtCreateFile of name relative to the folder root.
NTSTATUS createRelative(HANDLE root, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                        ULONG options, HANDLE& result) {
    std::wstring wide = win32::toWide(name);
    UNICODE_STRING text;
    text.Buffer = wide.data();
    text.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status{};
    result = nullptr;
    const NTSTATUS outcome = NtCreateFile(&result, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                                          share, disposition, options, nullptr, 0);
    succeeded(outcome);
    return outcome;
}

Creation creationOf(NTSTATUS status) {
    if (NT_SUCCESS(status)) return Creation::made;
    return status == kNameCollision || status == kIsAFolder ? Creation::exists : Creation::failed;
}

// Whether name inside folder is a file with the read-only attribute.
bool readOnlyIn(Handle folder, const std::string& name) {
    HANDLE node = nullptr;
    if (!NT_SUCCESS(createRelative(toHandle(folder), name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, FILE_OPEN,
                                   FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, node))) {
        return false;
    }
    FILE_BASIC_INFO information;
    const bool read = GetFileInformationByHandleEx(node, FileBasicInfo, &information, sizeof information) != 0;
    CloseHandle(node);
    return read && (information.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

class SystemCalls : public OutputCalls {
public:
    Handle openFolder(const std::string& path) override {
        // The destination is the user's: it may be renamed meanwhile
        // (writing goes on in it, through its handle).
        HANDLE folder = CreateFileW(win32::systemName(path).c_str(), kFolderAccess, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return fromHandle(folder);
    }

    Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) override {
        HANDLE made = nullptr;
        const Creation result = creationOf(createRelative(toHandle(parent), name, kFolderAccess | DELETE,
                                                          kShareButDelete, FILE_CREATE, kFolderOptions, made));
        folder = result == Creation::made ? fromHandle(made) : kNoHandle;
        return result;
    }

    Handle openFolderIn(Handle parent, const std::string& name) override {
        HANDLE opened = nullptr;
        if (!NT_SUCCESS(createRelative(toHandle(parent), name, kFolderAccess | DELETE, kShareButDelete, FILE_OPEN,
                                       kFolderOptions, opened))) {
            return kNoHandle;
        }
        // A link in the folder's place is refused; the system has no word
        // for that.
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(opened, &information)) {
            const DWORD reason = GetLastError();
            CloseHandle(opened);
            SetLastError(reason);
            return kNoHandle;
        }
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(opened);
            SetLastError(ERROR_SUCCESS);
            return kNoHandle;
        }
        return fromHandle(opened);
    }

    bool closeFolder(Handle folder) override { return CloseHandle(toHandle(folder)) != 0; }

    Creation createFileIn(Handle folder, const std::string& name, std::uint32_t, Handle& file) override {
        HANDLE made = nullptr;
        const Creation result =
            creationOf(createRelative(toHandle(folder), name, kFileAccess, 0, FILE_CREATE, kFileOptions, made));
        file = result == Creation::made ? fromHandle(made) : kNoHandle;
        return result;
    }

    bool deleteFileIn(Handle folder, const std::string& name) override {
        HANDLE file = nullptr;
        if (!NT_SUCCESS(createRelative(toHandle(folder), name, DELETE | SYNCHRONIZE, kShareAll, FILE_OPEN,
                                       kFileOptions, file))) {
            return false;
        }
        FILE_DISPOSITION_INFO disposition{TRUE};
        const bool deleted = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
        CloseHandle(file);
        return deleted;
    }

    NodeKind kindIn(Handle folder, const std::string& name, std::uint64_t& modified) override {
        HANDLE node = nullptr;
        const NTSTATUS opened = createRelative(toHandle(folder), name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                               FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, node);
        if (!NT_SUCCESS(opened)) {
            return opened == kNotFound || opened == kPathNotFound ? NodeKind::missing : NodeKind::other;
        }
        BY_HANDLE_FILE_INFORMATION information;
        const bool read = GetFileInformationByHandle(node, &information) != 0;
        CloseHandle(node);
        if (!read || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NodeKind::other;
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NodeKind::folder;
        modified = win32::fromFileTime(information.ftLastWriteTime);
        return NodeKind::file;
    }

    // Format notes: the file is opened relative to its folder for DELETE
    // access alone and renamed through that handle with the native call,
    // whose new name is relative to the target's held folder (the Win32
    // SetFileInformationByHandle resolves such names against the current
    // folder under Wine).  Without ReplaceIfExists a taken name fails with
    // a collision; with it, a folder of that name, a file in use or a
    // read-only one is refused (access denied) and stays.
    Creation renameFileIn(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to,
                          bool replace) override {
        // Windows refuses to replace a read-only file; Wine does not: it is
        // refused here too, as the system would.
        if (replace && readOnlyIn(toFolder, to)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return Creation::failed;
        }
        HANDLE file = nullptr;
        if (!NT_SUCCESS(createRelative(toHandle(fromFolder), from, DELETE | SYNCHRONIZE, kShareAll, FILE_OPEN,
                                       kFileOptions, file))) {
            return Creation::failed;
        }
        const std::wstring name = win32::toWide(to);
        std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = replace ? TRUE : FALSE;
        rename->RootDirectory = toHandle(toFolder);
        rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::copy(name.begin(), name.end(), rename->FileName);
        IO_STATUS_BLOCK status{};
        const NTSTATUS outcome = NtSetInformationFile(file, &status, rename, static_cast<ULONG>(buffer.size()),
                                                      static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
        succeeded(outcome);
        CloseHandle(file);
        return creationOf(outcome);
    }

    bool writeFile(Handle file, const void* data, std::uint32_t count) override {
        DWORD written = 0;
        return WriteFile(toHandle(file), data, count, &written, nullptr) != 0 && written == count;
    }

    bool closeFile(Handle file) override { return CloseHandle(toHandle(file)) != 0; }

    bool setOpenFileTime(Handle file, TimeKind kind, std::uint64_t time) override {
        const FILETIME value = win32::toFileTime(time);
        return SetFileTime(toHandle(file), kind == TimeKind::creation ? &value : nullptr,
                           kind == TimeKind::access ? &value : nullptr,
                           kind == TimeKind::modification ? &value : nullptr) != 0;
    }

    // Windows keeps no Unix permissions.
    bool setOpenFilePermissions(Handle, std::uint32_t) override { return true; }
};

}  // namespace

OutputCalls& systemOutputCalls() {
    static SystemCalls calls;
    return calls;
}

void setSystemError(SystemError error) {
    switch (error) {
    case SystemError::noSpace:
        SetLastError(ERROR_DISK_FULL);
        break;
    case SystemError::accessDenied:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    case SystemError::ioFailure:
        SetLastError(ERROR_WRITE_FAULT);
        break;
    }
}

}  // namespace io::platform
