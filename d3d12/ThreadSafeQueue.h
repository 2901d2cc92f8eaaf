/*
 * Hands values from one thread to another in arrival order; TryPop checks and removes under a
 * single lock and returns false at once when nothing is queued, so consumers poll rather than
 * wait.
 */
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

// A first-in first-out queue guarded by its own mutex, held for each whole operation.
template <typename T> class ThreadSafeQueue
{
public:
    void Push(T value)
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(value));
    }

    bool TryPop(T& value)
    {
        std::lock_guard lock(mutex);
        if (queue.empty())
        {
            return false;
        }
        value = std::move(queue.front());
        queue.pop_front();
        return true;
    }

    bool Empty() const
    {
        std::lock_guard lock(mutex);
        return queue.empty();
    }

    // Like Empty, a snapshot that another thread can outdate before the caller acts on it.
    size_t Size() const
    {
        std::lock_guard lock(mutex);
        return queue.size();
    }

private:
    std::deque<T> queue;
    mutable std::mutex mutex;
};
