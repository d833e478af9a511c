#include "WorkerPool.h"

#include <algorithm>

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
    for (std::size_t worker = 1; worker < count; ++worker)
        m_threads.emplace_back([this, worker] { Serve(worker); });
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
        m_busy = m_threads.size() + 1;
        m_error = nullptr;
        ++m_round;
    }
    m_wake.notify_all();
    Work(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_task = nullptr;
    if (m_error)
        std::rethrow_exception(m_error);
}

// Takes tasks until none is left, then reports this worker idle.
void WorkerPool::Work(std::size_t worker)
{
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_next >= m_count || m_error) {
                if (--m_busy == 0)
                    m_done.notify_all();
                return;
            }
            index = m_next++;
        }
        try {
            (*m_task)(index, worker);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
        }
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
