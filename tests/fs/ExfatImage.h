#pragma once

#include "RunTool.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva::testing {

// A small exFAT file system, as on the sticks people build onto, made in
// an image and mounted through FUSE (exfat-fuse, on a loop device, which
// it needs as root). Why not, when it cannot be had here.
class ExfatImage {
public:
    explicit ExfatImage(const std::filesystem::path& folder) : folder_(folder)
    {
        namespace fs = std::filesystem;
        const fs::path log = folder_ / "exfat.log";
        if (geteuid() != 0) {
            why_ = "mounting an exFAT image needs root (a loop device)";
            return;
        }
        struct stat st;
        if (stat("/dev/fuse", &st) != 0 || !S_ISCHR(st.st_mode)) {
            why_ = "no /dev/fuse on this machine";
            return;
        }
        const fs::path image = folder_ / "exfat.img";
        {
            std::ofstream(image, std::ios::binary);
        }
        fs::resize_file(image, std::uintmax_t(64) << 20);
        if (RunTool({"mkfs.exfat", image.string()}, log) != 0) {
            why_ = "mkfs.exfat (exfatprogs, see scripts/setup) failed: " + ReadAll(log);
            return;
        }
        const fs::path device = folder_ / "loop.txt";
        if (RunTool({"losetup", "-f", "--show", image.string()}, device, log) != 0) {
            why_ = "no loop device: " + ReadAll(log);
            return;
        }
        device_ = ReadAll(device);
        while (!device_.empty() && device_.back() == '\n')
            device_.pop_back();
        mount_ = folder_ / "exfat";
        fs::create_directories(mount_);
        if (RunTool({"mount.exfat-fuse", device_, mount_.string()}, log) != 0) {
            why_ = "mount.exfat-fuse (exfat-fuse, see scripts/setup) failed: " + ReadAll(log);
            return;
        }
        mounted_ = true;
    }
    ~ExfatImage()
    {
        const std::filesystem::path log = folder_ / "exfat.log";
        if (mounted_)
            RunTool({"umount", mount_.string()}, log);
        if (!device_.empty())
            RunTool({"losetup", "-d", device_}, log);
    }
    ExfatImage(const ExfatImage&) = delete;
    ExfatImage& operator=(const ExfatImage&) = delete;

    // Empty when mounted; else why not.
    [[nodiscard]] const std::string& WhyNot() const { return why_; }
    [[nodiscard]] const std::filesystem::path& Mount() const { return mount_; }
    // The image file, as mkfs.exfat made it.
    [[nodiscard]] std::filesystem::path Image() const { return folder_ / "exfat.img"; }

private:
    std::filesystem::path folder_;
    std::filesystem::path mount_;
    std::string device_;
    std::string why_;
    bool mounted_ = false;
};

} // namespace sortiva::testing
