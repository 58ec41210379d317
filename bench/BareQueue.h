#pragma once
// The baseline the queue benchmarks compare with: a bare mutex-and-condition-
// variable queue from the posting threads to one consumer thread, which
// hands each item to `consume` in order. Thread: post from any; consume runs
// on the consumer thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

template <class T>
class TBareQueue {
 public:
  explicit TBareQueue(std::function<void(T&)> consume)
      : consume_(std::move(consume)), consumer_([this] { run(); }) {}
  ~TBareQueue() {
    {
      std::scoped_lock lock(mutex_);
      quit_ = true;
    }
    ready_.notify_one();
    consumer_.join();
  }
  TBareQueue(const TBareQueue&) = delete;
  TBareQueue& operator=(const TBareQueue&) = delete;

  void post(T item) {
    {
      std::scoped_lock lock(mutex_);
      queue_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      T item;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) return;
        item = std::move(queue_.front());
        queue_.pop_front();
      }
      consume_(item);
    }
  }

  std::function<void(T&)> consume_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> queue_;   // guarded by mutex_
  bool quit_ = false;     // guarded by mutex_
  std::thread consumer_;  // last: starts once the rest exists
};
