// A top item's regeneration of its items: every request made during one user action runs once,
// in row order, when the action's outermost request ends.
#include "UserTopItem.h"

#include "CodeManagerItem.h"

#include <algorithm>
#include <limits>

using VESK::CodeManagerItem;

namespace {

QSet<UserTopItem*>& liveTopItems()
{
    static QSet<UserTopItem*> items;
    return items;
}

qint64& totalRegenerations()
{
    static qint64 total = 0;
    return total;
}

} // namespace

void UserTopItem::BeginRegeneration()
{
    if (m_regeneration.depth++ == 0) {
        liveTopItems().insert(this);
        m_regeneration.count = 0;
    }
}

void UserTopItem::EndRegeneration()
{
    if (m_regeneration.depth == 1 && !m_regeneration.running)
        runPendingRegenerations();
    if (m_regeneration.depth == 1)
        showPendingLimitStates();
    if (--m_regeneration.depth > 0)
        return;
    m_regeneration.requested.clear();
    m_regeneration.followers.clear();
    m_regeneration.done.clear();
    m_regeneration.again.clear();
    m_regeneration.doneAgain.clear();
    m_regeneration.limitStates.clear();
    liveTopItems().remove(this);
}

void UserTopItem::RequestRegeneration(CodeManagerItem* item)
{
    if (!item)
        return;
    const RegenerationBatch batch(this);
    m_regeneration.requested.insert(item);
}

void UserTopItem::RegenerateNow(CodeManagerItem* item)
{
    if (!item)
        return;
    const RegenerationBatch batch(this);
    if (m_regeneration.done.contains(item))
        return;
    m_regeneration.done.insert(item);
    ++m_regeneration.count;
    ++totalRegenerations();
    item->doIt();
}

void UserTopItem::RequestRegenerationAgain(CodeManagerItem* item)
{
    if (!item)
        return;
    const RegenerationBatch batch(this);
    // While the rows are being run, the item's row may be behind: it runs in the pass after.
    if (!m_regeneration.running && !m_regeneration.done.contains(item))
        m_regeneration.requested.insert(item);
    else if (!m_regeneration.doneAgain.contains(item))
        m_regeneration.again.insert(item);
}

void UserTopItem::RegenerateFollowers(CodeManagerItem* after, bool onlyChecked)
{
    const RegenerationBatch batch(this);
    m_regeneration.followers.append({after, onlyChecked});
}

void UserTopItem::runPendingRegenerations()
{
    m_regeneration.running = true;
    // Rows do not move while items regenerate; a regeneration may ask for more (a failing item
    // hands on to the rows after it), which the later rows see. The followers' rows are read
    // once each.
    constexpr int none = std::numeric_limits<int>::max();
    int afterAny = none;     // every row after this one
    int afterChecked = none; // every checked row after this one
    int read = 0;
    for (int row = 0; row < childCount(); ++row) {
        for (; read < m_regeneration.followers.size(); ++read) {
            const auto& follower = m_regeneration.followers.at(read);
            const int afterRow = follower.first ? indexOfChild(follower.first) : -1;
            if (afterRow < 0)
                continue;
            int& bound = follower.second ? afterChecked : afterAny;
            bound = std::min(bound, afterRow);
        }
        auto* item = dynamic_cast<CodeManagerItem*>(child(row));
        if (!item || m_regeneration.done.contains(item))
            continue;
        const bool requested = m_regeneration.requested.contains(item) || row > afterAny ||
                               (row > afterChecked && item->IsChecked());
        if (requested)
            RegenerateNow(item);
    }
    // Items asked for again once they had run: a second time each, in row order.
    for (int row = 0; row < childCount() && !m_regeneration.again.isEmpty(); ++row) {
        auto* item = dynamic_cast<CodeManagerItem*>(child(row));
        if (!item || !m_regeneration.again.remove(item))
            continue;
        m_regeneration.doneAgain.insert(item);
        ++m_regeneration.count;
        ++totalRegenerations();
        item->doIt();
    }
    m_regeneration.running = false;
}

void UserTopItem::ShowLimitStateAtEnd(CodeManagerItem* item)
{
    if (item && !m_regeneration.limitStates.contains(item))
        m_regeneration.limitStates.append(item);
}

void UserTopItem::showPendingLimitStates()
{
    // Taken one by one: an item that goes meanwhile leaves the list (ForgetItem).
    while (!m_regeneration.limitStates.isEmpty())
        m_regeneration.limitStates.takeFirst()->ShowLimitState();
}

qint64 UserTopItem::TotalRegenerations()
{
    return totalRegenerations();
}

void UserTopItem::ForgetItem(CodeManagerItem* item)
{
    for (UserTopItem* top : qAsConst(liveTopItems())) {
        top->m_regeneration.requested.remove(item);
        top->m_regeneration.done.remove(item);
        top->m_regeneration.again.remove(item);
        top->m_regeneration.doneAgain.remove(item);
        top->m_regeneration.limitStates.removeAll(item);
        for (auto& follower : top->m_regeneration.followers)
            if (follower.first == item)
                follower.first = nullptr;
    }
}

RegenerationBatch::RegenerationBatch(UserTopItem* top) : m_top(top)
{
    if (m_top)
        m_top->BeginRegeneration();
}

RegenerationBatch::~RegenerationBatch()
{
    if (m_top)
        m_top->EndRegeneration();
}

void RegenerationBatch::RegenerateAgain(CodeManagerItem* item)
{
    if (!item)
        return;
    if (UserTopItem* top = item->TopItem())
        top->RequestRegenerationAgain(item);
    else
        item->doIt();
}

void RegenerationBatch::Regenerate(CodeManagerItem* item)
{
    if (!item)
        return;
    if (UserTopItem* top = item->TopItem())
        top->RequestRegeneration(item);
    else
        item->doIt();
}

void UserTopItem::RegenerateAllItems()
{
    const RegenerationBatch batch(this);
    for (int row = 0; row < childCount(); ++row)
        RequestRegeneration(dynamic_cast<CodeManagerItem*>(child(row)));
}
