#include "record/db_file_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tenlevel::record {
namespace {

bool Same(const struct stat& file, dev_t device, ino_t inode) {
  return file.st_dev == device && file.st_ino == inode;
}

}  // namespace

bool DbFileWatch::Take(const std::string& path, std::string& error) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) {
    error = std::strerror(errno);
    return false;
  }
  path_ = path;
  file_ = {file.st_dev, file.st_ino, true};
  for (size_t i = 0; i < kLogSuffixes.size(); ++i) {
    struct stat log {};
    logs_[i] = stat((path + kLogSuffixes[i]).c_str(), &log) == 0
                   ? Identity{log.st_dev, log.st_ino, true}
                   : Identity{};
  }
  return true;
}

std::string DbFileWatch::Check() const {
  if (!file_.taken) return "";
  struct stat file {};
  if (stat(path_.c_str(), &file) != 0) {
    // Gone, or no longer reachable (a folder removed or made unreadable): either way nothing
    // written to the open file stays at the path.
    return errno == ENOENT || errno == ENOTDIR
               ? "the file was deleted"
               : std::string("the file can no longer be reached (") + std::strerror(errno) + ")";
  }
  if (!Same(file, file_.device, file_.inode)) return "another file was put in its place";
  return "";
}

void DbFileWatch::RemoveLostLog() const {
  for (size_t i = 0; i < kLogSuffixes.size(); ++i) {
    const std::string name = path_ + kLogSuffixes[i];
    struct stat log {};
    if (logs_[i].taken && stat(name.c_str(), &log) == 0 &&
        Same(log, logs_[i].device, logs_[i].inode)) {
      unlink(name.c_str());  // a failure leaves it, as SQLite would have
    }
  }
}

}  // namespace tenlevel::record
