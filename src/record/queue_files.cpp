/*
 * Locks a queue file without waiting, and lists the other queue files in its folder, oldest
 * written first. Take opens the file and takes an exclusive flock on it. It then checks that the
 * path still names the locked file, because a holder that sent and removed the file frees its lock
 * on a file with no name. OtherQueueFiles orders the files by the later write time of each file
 * and its -wal.
 */
#include "record/queue_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace tenlevel::record {

std::unique_ptr<QueueLock> QueueLock::Take(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The object owns the descriptor before flock runs, so every failing return after this point
  // closes it through the destructor.
  std::unique_ptr<QueueLock> lock(new QueueLock(fd));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // With LOCK_NB, EWOULDBLOCK means another open of the file holds the lock.
    error = errno == EWOULDBLOCK ? kQueueInUse : std::strerror(errno);
    return nullptr;
  }
  // A file sent and removed by the lock's last holder is no queue any more.
  struct stat locked {};
  struct stat named {};
  // The lock counts only when the path still names the same device and inode as the descriptor.
  if (fstat(fd, &locked) != 0 || stat(path.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
      locked.st_ino != named.st_ino) {
    error = "sent and removed meanwhile";
    return nullptr;
  }
  return lock;
}

QueueLock::~QueueLock() { close(fd_); }

std::vector<std::string> OtherQueueFiles(const std::string& queuePath) {
  namespace fs = std::filesystem;
  const fs::path own(queuePath);
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code error;
  // A read error ends the walk, and the files found before it are still returned. A folder that
  // cannot be opened gives none.
  for (fs::directory_iterator entry(own.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code ignored;
    if (!name.starts_with("queue-") || !name.ends_with(".sqlite") || entry->path() == own ||
        !entry->is_regular_file(ignored)) {
      continue;
    }
    // Its rounds go to the write-ahead log first: the later of the two tells its last round.
    const fs::file_time_type written =
        std::max(entry->last_write_time(ignored),
                 fs::last_write_time(entry->path().string() + "-wal", ignored));
    found.emplace_back(written, entry->path().string());
  }
  // Pairs sort by time first, and the path breaks ties.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [written, path] : found) paths.push_back(std::move(path));
  return paths;
}

}  // namespace tenlevel::record
