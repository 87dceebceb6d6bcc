#include "platform/FileRetire.h"

#if defined(_WIN32)

bool RetireFile(const std::filesystem::path&) { return false; }
std::string HoldForRetirement(const std::filesystem::path&) { return {}; }
void DeleteInBackground(std::string) {}
void WaitForRetiredFiles() {}

#else

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The background thread and its queue of hidden names to delete. The
// thread is started with the first name queued and ends once the queue has
// stayed empty for a moment (a process copied by fork() must run a single
// thread, see ChildProcess::Fork); the destructor, at the end of the
// process, lets it delete what is left and joins it.
class Reaper {
 public:
  ~Reaper() { Finish(); }

  void Add(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(path));
    if (!running_) {
      if (thread_.joinable()) thread_.join();  // ended already
      running_ = true;
      thread_ = std::thread([this] { Loop(); });
    }
    changed_.notify_all();
  }

  // Deletes everything queued and ends the thread.
  void Finish() {
    std::thread ending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
      ending = std::move(thread_);
    }
    changed_.notify_all();
    if (ending.joinable()) ending.join();
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = false;
  }

 private:
  static constexpr std::chrono::milliseconds kLinger{2};

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (queue_.empty() &&
          !changed_.wait_for(lock, kLinger, [this] { return finishing_ || !queue_.empty(); }))
        break;  // nothing more came
      if (queue_.empty()) break;  // finishing, nothing left
      const std::string path = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      ::unlink(path.c_str());  // already gone is as good
      lock.lock();
    }
    running_ = false;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool running_ = false, finishing_ = false;
  std::thread thread_;
};

Reaper& TheReaper() {
  static Reaper reaper;
  return reaper;
}

// A name beside path that no other file, process or earlier call uses:
// ".NAME.vexa-old-PID-N".
std::string HiddenName(const std::filesystem::path& path) {
  static std::atomic<unsigned long> counter{0};
  const unsigned long n = ++counter;
  std::filesystem::path hidden = path.parent_path();
  hidden /= "." + path.filename().string() + ".vexa-old-" + std::to_string(getpid()) + "-" +
            std::to_string(n);
  return hidden.string();
}

// Whether path is a regular, non-empty file with one link (never followed).
bool Retirable(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
         st.st_nlink == 1;
}

}  // namespace

bool RetireFile(const std::filesystem::path& path) {
  if (!Retirable(path)) return false;
  std::string hidden = HiddenName(path);
  if (::rename(path.c_str(), hidden.c_str()) != 0) return false;
  TheReaper().Add(std::move(hidden));
  return true;
}

std::string HoldForRetirement(const std::filesystem::path& path) {
  if (!Retirable(path)) return {};
  std::string hidden = HiddenName(path);
  if (::link(path.c_str(), hidden.c_str()) != 0) return {};
  return hidden;
}

void DeleteInBackground(std::string hidden) {
  if (!hidden.empty()) TheReaper().Add(std::move(hidden));
}

void WaitForRetiredFiles() { TheReaper().Finish(); }

#endif
