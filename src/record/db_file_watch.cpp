#include "record/db_file_watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tenlevel::record {

bool DbFileWatch::Take(const std::string& path, std::string& error) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) {
    error = std::strerror(errno);
    return false;
  }
  path_ = path;
  device_ = file.st_dev;
  inode_ = file.st_ino;
  taken_ = true;
  return true;
}

std::string DbFileWatch::Check() const {
  if (!taken_) return "";
  struct stat file {};
  if (stat(path_.c_str(), &file) != 0) {
    // Gone, or no longer reachable (a folder removed or made unreadable): either way nothing
    // written to the open file stays at the path.
    return errno == ENOENT || errno == ENOTDIR
               ? "the file was deleted"
               : std::string("the file can no longer be reached (") + std::strerror(errno) + ")";
  }
  if (file.st_dev != device_ || file.st_ino != inode_) return "another file was put in its place";
  return "";
}

}  // namespace tenlevel::record
