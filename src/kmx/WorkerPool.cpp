#include "WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace KMX {

std::size_t WorkerPool::Resolve(std::size_t workers)
{
    if (workers > 0)
        return workers;
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(std::size_t workers)
{
    const std::size_t count = Resolve(workers);
    m_threads.reserve(count - 1);
    try {
        for (std::size_t worker = 1; worker < count; ++worker)
            m_threads.emplace_back([this, worker] { Serve(worker); });
    } catch (const std::system_error&) {
        // No more threads to be had: the pool works with those it has (at least the caller).
    }
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& task)
{
    if (count == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_next = 0;
        m_finished = 0;
        m_error = nullptr;
        ++m_round;
    }
    m_wake.notify_all();
    Work(0);
    // Done when every task is: a worker that has not woken by then finds nothing left to take.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_finished == m_count; });
    m_task = nullptr;
    if (m_error)
        std::rethrow_exception(m_error);
}

// Takes tasks of the current round until none is left.
void WorkerPool::Work(std::size_t worker)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_next < m_count) {
        const std::size_t index = m_next++;
        const std::function<void(std::size_t, std::size_t)>& task = *m_task;
        lock.unlock();
        std::exception_ptr error;
        try {
            task(index, worker);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !m_error) {
            // The tasks not taken yet are dropped.
            m_error = error;
            m_finished += m_count - m_next;
            m_next = m_count;
        }
        if (++m_finished == m_count)
            m_done.notify_all();
    }
}

void WorkerPool::Serve(std::size_t worker)
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop)
                return;
            seen = m_round;
        }
        Work(worker);
    }
}

} // namespace KMX
