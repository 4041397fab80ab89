#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "telemetry/atomic_file.h"

namespace Telemetry {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void failWrite(const fs::path& file, int error) {
    throw std::runtime_error("cannot write file \"" + file.string() +
                             "\": " + std::strerror(error));
}

// Closes and, unless released, removes the temporary file.
class TemporaryFile {
public:
    // `name` is the file the caller asked for, used in messages.
    TemporaryFile(const fs::path& target, const fs::path& name) {
        static std::atomic<unsigned> counter{0};
        const fs::path folder = target.parent_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) +
                              "." + std::to_string(counter++) + ".tmp");
            // 0666 lets the umask decide, as for any newly created file.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            failWrite(name, errno);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        closeFile();
        if (!released_) {
            ::unlink(path_.c_str());
        }
    }

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    int closeFile() {
        int result = 0;
        if (fd_ >= 0) {
            result = ::close(fd_);
            fd_ = -1;
        }
        return result;
    }
    void release() { released_ = true; }

private:
    fs::path path_;
    int fd_ = -1;
    bool released_ = false;
};

// The file a save replaces: the end of a chain of symbolic links, so the
// link itself survives as on a write through it.
fs::path resolveLinks(const fs::path& file) {
    fs::path current = file;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) {
            return current;
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

}  // namespace

void writeFileAtomically(const fs::path& file, std::string_view content) {
    const fs::path target = resolveLinks(file);
    TemporaryFile temporary(target, file);

    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.fd(), data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWrite(file, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }

    // Keep the permissions of the replaced file, but always writable by its
    // owner, like a save that clears a read-only flag.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(temporary.fd(), (old.st_mode & 07777) | S_IWUSR);
    }
    if (::fsync(temporary.fd()) != 0 || temporary.closeFile() != 0) {
        failWrite(file, errno);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        failWrite(file, errno);
    }
    temporary.release();
}

}  // namespace Telemetry
