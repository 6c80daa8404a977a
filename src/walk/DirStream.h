#pragma once

#include "UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <utility>

// Owns one directory stream. Made from a descriptor of an open folder, of which
// it takes a duplicate, so the caller's descriptor stays open and usable for
// *at calls while the stream lists the folder.
class DirStream {
public:
    DirStream() = default;
    // Lists the folder open at `folderFd`; invalid (errno set) when it cannot.
    static DirStream fromFolder(int folderFd) noexcept
    {
        UniqueFd copy(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
        if (!copy)
            return {};
        DIR* dir = ::fdopendir(copy.get());
        if (!dir)
            return {};
        (void)copy.release(); // now owned by the stream
        ::rewinddir(dir);     // the duplicate shares its offset with the original
        return DirStream(dir);
    }
    ~DirStream() { reset(); }

    DirStream(DirStream&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
    DirStream& operator=(DirStream&& other) noexcept
    {
        if (this != &other) {
            reset();
            dir_ = std::exchange(other.dir_, nullptr);
        }
        return *this;
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;

    [[nodiscard]] bool valid() const noexcept { return dir_ != nullptr; }
    explicit operator bool() const noexcept { return valid(); }
    [[nodiscard]] DIR* get() const noexcept { return dir_; }

    // The next entry, or nullptr at the end or on an error. A listing is complete
    // only when next() returned nullptr with `failed()` false: a folder whose
    // listing breaks off part-way must not pass for a short folder.
    const struct dirent* next() noexcept
    {
        errno = 0;
        const struct dirent* entry = ::readdir(dir_);
        error_ = entry ? 0 : errno;
        return entry;
    }
    [[nodiscard]] bool failed() const noexcept { return error_ != 0; }
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    explicit DirStream(DIR* dir) noexcept : dir_(dir) {}
    void reset() noexcept
    {
        if (dir_)
            ::closedir(dir_);
        dir_ = nullptr;
    }

    DIR* dir_ = nullptr;
    int error_ = 0;
};
