#pragma once
// Hands batches of work from the thread that reads the database to one thread that writes them,
// so that a generation's reading and its formatting and writing of records overlap. The reader
// keeps every database call; the writer touches only what the batches carry and the file writer
// it is given.
//
// At most `depth` batches wait at a time (memory stays at a few batches). An exception of the
// writer stops it: the next put() or finish() of the reader rethrows it, and the batches still
// waiting are dropped. The destructor waits for the writer (dropping what waits), so the pipe
// never outlives what its writer uses.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace sped {

template <class Batch>
class BatchPipe {
public:
    BatchPipe(std::function<void(Batch&)> write, size_t depth = 4) : m_write(std::move(write)), m_depth(depth)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~BatchPipe()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            m_queue.clear();
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    BatchPipe(const BatchPipe&) = delete;
    BatchPipe& operator=(const BatchPipe&) = delete;

    // Queues a batch for the writer (waits while `depth` batches wait); rethrows the writer's failure.
    void put(Batch&& batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failure || m_queue.size() < m_depth; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        m_queue.push_back(std::move(batch));
        lock.unlock();
        m_changed.notify_all();
    }

    // Waits until the writer has written every batch; rethrows its failure.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    void run()
    {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_closed || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_changed.notify_all();
            try {
                m_write(batch);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failure = std::current_exception();
                m_queue.clear();
                m_changed.notify_all();
                return;
            }
        }
    }

    std::function<void(Batch&)> m_write;
    size_t m_depth;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;
    bool m_closed = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace sped
