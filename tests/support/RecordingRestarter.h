#pragma once
// A restarter that counts the restarts asked while it is installed (header only: the tests that
// use it link the application shell, where the seam lives).
#include "ProgramRestart.h"

#include <memory>

class ScopedRestartRecorder
{
public:
    ScopedRestartRecorder()
        : m_previous(ProgramRestart::Install(std::make_unique<Counter>(&m_count)))
    {
    }
    ~ScopedRestartRecorder() { ProgramRestart::Install(std::move(m_previous)); }
    ScopedRestartRecorder(const ScopedRestartRecorder&) = delete;
    ScopedRestartRecorder& operator=(const ScopedRestartRecorder&) = delete;

    int Count() const { return m_count; }

private:
    class Counter : public ProgramRestart::Restarter
    {
    public:
        explicit Counter(int* count) : m_count(count) {}
        void Restart() override { ++*m_count; }

    private:
        int* m_count;
    };

    int m_count = 0;
    std::unique_ptr<ProgramRestart::Restarter> m_previous;
};
