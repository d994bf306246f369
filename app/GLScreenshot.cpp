// GLScreenshot.cpp — reading the frame back and writing it beside earlier pictures.
#include "app/GLScreenshot.h"

#include "data/DRPngWriter.h"
#include "platform/XdgUserDirs.h"

#include <GL/gl.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Pictures of one second beyond this many are refused rather than searched for.
constexpr int kMaxPerSecond = 100;

// Creates a new file in `folder` named after `when` and writes the picture into it.
// errno-style failures come back in `error`; EEXIST never does, the next name is tried.
bool WriteNewFile(const std::string& folder, std::time_t when, const DRPngWriter::Picture& picture,
                  std::string& path, std::string& error) {
    for (int n = 1; n <= kMaxPerSecond; ++n) {
        const std::string candidate = folder + "/" + GLScreenshot::FileName(when, n);
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        std::FILE* file = fdopen(fd, "wb");
        if (!file) {
            error = std::strerror(errno);
            close(fd);
            unlink(candidate.c_str());
            return false;
        }
        bool written = DRPngWriter::Write(file, picture, &error);
        if (std::fclose(file) != 0 && written) {
            error = std::strerror(errno);
            written = false;
        }
        if (!written) {
            unlink(candidate.c_str());
            return false;
        }
        path = candidate;
        return true;
    }
    error = "too many pictures in one second";
    return false;
}
} // namespace

std::string GLScreenshot::Folder() {
    const std::string pictures = XdgUserDirs::Find("PICTURES");
    struct stat info {};
    if (!pictures.empty() && stat(pictures.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return pictures;
    return ".";
}

std::string GLScreenshot::FileName(std::time_t when, int n) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string name = std::string("brakewater-") + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    return name + ".png";
}

bool GLScreenshot::Save(int width, int height, std::string& path, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "no picture";
        return false;
    }
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    DRPngWriter::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    picture.pixels = pixels.data();
    picture.bottomUp = true;
    const std::time_t now = std::time(nullptr);
    const std::string folder = Folder();
    if (WriteNewFile(folder, now, picture, path, error)) return true;
    // A pictures folder that refuses the file (full, read-only) is no reason to lose it.
    return folder != "." && WriteNewFile(".", now, picture, path, error);
}

std::string GLScreenshot::Shown(const std::string& path) {
    if (path.rfind("./", 0) != 0) return path.substr(path.find_last_of('/') + 1);
    // Not where the player looks for pictures: say where it is.
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    return failed ? path : (here / path.substr(2)).string();
}
