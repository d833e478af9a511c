#pragma once
#include "LongWork.h"

#include <memory>

// The window's progress view as the actions see it: installed, it makes an action live (its
// pieces run on a worker, the listeners are told when it starts and ends); it shows nothing.
class QuietLongWorkView : public LongWork::View
{
public:
    void Show(const QString&, bool) override {}
    void Update(double, const QString&) override {}
    void ShowCancelling() override {}
    void Hide() override {}
};

// A QuietLongWorkView installed while it lives; the view before comes back afterwards.
class LiveLongWork
{
public:
    LiveLongWork() : m_before(LongWork::InstallView(std::make_unique<QuietLongWorkView>())) {}
    ~LiveLongWork() { LongWork::InstallView(std::move(m_before)); }
    LiveLongWork(const LiveLongWork&) = delete;
    LiveLongWork& operator=(const LiveLongWork&) = delete;

private:
    std::unique_ptr<LongWork::View> m_before;
};
