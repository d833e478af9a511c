#pragma once
// A few worker threads that run numbered tasks: Run(count, task) calls task(index, worker) for
// every index below count, spread over the workers, and returns when all are done. The calling
// thread is worker 0; `worker` tells a task which scratch space is its own. Whoever owns the pool
// keeps it for as long as it runs tasks; the threads end with it.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace KMX {

class WorkerPool
{
public:
    // `workers` counts the calling thread too; 0 takes one per hardware thread. Where the
    // system gives fewer threads, the pool has fewer workers (see Workers).
    explicit WorkerPool(std::size_t workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::size_t Workers() const { return m_threads.size() + 1; }
    // Rethrows the first exception a task threw, once every task has ended.
    void Run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& task);

    // The number of workers asked for, where 0 means the hardware's.
    static std::size_t Resolve(std::size_t workers);

private:
    void Serve(std::size_t worker);
    void Work(std::size_t worker);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(std::size_t, std::size_t)>* m_task = nullptr;
    std::size_t m_count = 0, m_next = 0, m_finished = 0;
    std::size_t m_round = 0;
    bool m_stop = false;
    std::exception_ptr m_error;
};

} // namespace KMX
