#pragma once
// The local store's faults as a desk meets them: a data folder on a small
// disk of its own (a tmpfs of a few MB) that fills up, a database file that
// cannot be written (read-only mode, and immutable where the test runs with
// the rights that write past a mode), a file held by another program.
// Mounting needs the system's right to mount; without it the test that
// needs it is skipped, saying why.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace nurv::testing {

// A tmpfs of `megabytes` over `folder` (made if missing) for the life of the
// object; mounted() says whether the system let it.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, int megabytes) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0700";
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() { unmount(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    void unmount() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    // Writes a filler file until the disk refuses more bytes.
    void fill() const {
        std::ofstream filler(folder_ / "filler.bin", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
        // A block the stream could not take at the end is refused byte by byte.
        filler.clear();
        for (int i = 0; i < 4096 && filler.put('f'); ++i) filler.flush();
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Sets or clears the file's immutable flag; false when the file system or
// the test's rights do not allow it.
inline bool setImmutable(const std::filesystem::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes the file unwritable for this process: read-only mode, and immutable
// where the mode alone would not stop the process. False when neither holds.
inline bool makeUnwritable(const std::filesystem::path& file) {
    ::chmod(file.c_str(), 0444);
    const int probe = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (probe < 0) return true;
    ::close(probe);
    if (!setImmutable(file, true)) return false;
    const int again = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (again < 0) return true;
    ::close(again);
    return false;
}

// Undoes makeUnwritable, so that the test's folder can be removed.
inline void makeWritableAgain(const std::filesystem::path& file) {
    setImmutable(file, false);
    ::chmod(file.c_str(), 0644);
}

}  // namespace nurv::testing
