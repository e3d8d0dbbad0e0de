#pragma once
// Tells whether a database path still names the file a recorder opened. SQLite keeps writing to
// the file it opened whatever happens to its name: a file deleted, or another renamed over it,
// goes on taking every round while nothing of them stays at the path. The watch takes the file's
// identity (device and inode) once it is open and compares the path's with it.

#include <sys/types.h>

#include <string>

namespace tenlevel::record {

class DbFileWatch {
 public:
  // Takes the identity of the file at `path` (UTF-8). False with `error` set (the reason, without
  // the path) when the path names no file. Not thread-safe against a concurrent Check.
  bool Take(const std::string& path, std::string& error);

  // "" while `path` names the file Take saw; otherwise why it does not ("the file was deleted",
  // "another file was put in its place"). A watch that took nothing reports nothing. Thread-safe:
  // it only reads.
  std::string Check() const;

 private:
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool taken_ = false;
};

}  // namespace tenlevel::record
