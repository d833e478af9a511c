#include "ToolObserver.h"

#include "ToolTestSupport.h"

#include <QTreeWidget>

namespace {

class ObserverRegistry : public ToolFolderTest
{
protected:
    VESK::ToolsManager* Manager() { return VESK::ToolsManager::getInstance(); }

    // Installs a new tool with the given index (the observers are told).
    ToolData* Install(int index)
    {
        auto tool = std::make_unique<ToolData>();
        tool->Index = index;
        return Manager()->InsertTool(std::move(tool), Manager()->GetInstalledTopItem());
    }
};

} // namespace

TEST_F(ObserverRegistry, RegisteringTwiceKeepsOneEntryAndTheFirstName)
{
    RecordingObserver observer;
    Manager()->RegisterObserver(&observer, "First");
    Manager()->RegisterObserver(&observer, "Second");
    EXPECT_EQ(Manager()->GetObservers().size(), 1);
    EXPECT_EQ(observer.ObserverName, "First");
    EXPECT_EQ(observer.updates, 0) << "registration does not send the list";
}

TEST_F(ObserverRegistry, RemovingAnObserverThatWasNeverRegisteredChangesNothing)
{
    RecordingObserver registered;
    RecordingObserver stranger;
    Manager()->RegisterObserver(&registered, "Registered");
    Manager()->RemoveObserver(&stranger);
    EXPECT_EQ(Manager()->GetObservers(), QList<VESK::ToolObserver*>{&registered});
}

TEST_F(ObserverRegistry, ObserversAreToldInRegistrationOrderEachWithItsOwnCopy)
{
    std::vector<QString> journal;
    RecordingObserver a("A", &journal), b("B", &journal), c("C", &journal);
    Manager()->RegisterObserver(&a, "A");
    Manager()->RegisterObserver(&b, "B");
    Manager()->RegisterObserver(&c, "C");
    Install(1);
    // the first observer changes its own list while being told
    a.onUpdate = [&a] { a.ToolList.clear(); };
    ToolData* second = Install(2);
    EXPECT_EQ(journal, (std::vector<QString>{"A", "B", "C", "A", "B", "C"}));
    const QList<ToolData*> installed = Manager()->GetInstalledTools();
    ASSERT_EQ(installed.size(), 2);
    EXPECT_EQ(installed.last(), second);
    EXPECT_TRUE(a.ToolList.isEmpty());
    EXPECT_EQ(b.ToolList, installed) << "a change one observer makes does not reach the others";
    EXPECT_EQ(c.ToolList, installed);
    EXPECT_EQ(Manager()->GetInstalledTools(), installed);
}

TEST_F(ObserverRegistry, ObserverLeavingDuringANotificationIsNotToldAfterwards)
{
    std::vector<QString> journal;
    RecordingObserver a("A", &journal), b("B", &journal), c("C", &journal);
    Manager()->RegisterObserver(&a, "A");
    Manager()->RegisterObserver(&b, "B");
    Manager()->RegisterObserver(&c, "C");
    // A's update takes B out of the registry (as a modal box can, when an item is deleted) and
    // B's own update takes itself out: the walk goes on safely with those still registered.
    a.onUpdate = [this, &b] { Manager()->RemoveObserver(&b); };
    Manager()->NotifyObserver();
    EXPECT_EQ(journal, (std::vector<QString>{"A", "C"}));
    journal.clear();
    c.onUpdate = [this, &c] { Manager()->RemoveObserver(&c); };
    Manager()->NotifyObserver();
    Manager()->NotifyObserver();
    EXPECT_EQ(journal, (std::vector<QString>{"A", "C", "A"}));
}

// An observer that leaves while it is being told or asked (an NC item deleted in answer to the
// change unregisters itself, or is destroyed outright): the observers after it are still told and
// asked, and the one that left is never called again.
class LeavingObserver : public VESK::ToolObserver
{
public:
    enum class Leave { Unregister, Destroy };
    LeavingObserver(Leave how, std::vector<QString>* journal) : m_how(how), m_journal(journal) {}

    void UpdateToolList(QList<ToolData*>) override { record(QStringLiteral("told leaving")); }
    bool IsToolChanged(ToolData*) override
    {
        record(QStringLiteral("asked leaving"));
        return true;
    }

private:
    // The last thing the observer does: after a destroying leave nothing of it may be touched.
    void record(const QString& entry)
    {
        m_journal->push_back(entry);
        if (m_how == Leave::Destroy)
            delete this; // its destructor takes it out of the registry
        else
            VESK::ToolsManager::getInstance()->RemoveObserver(this);
    }

    Leave m_how;
    std::vector<QString>* m_journal;
};

TEST_F(ObserverRegistry, AnObserverLeavingWhileCalledDoesNotCostTheNextOneItsCall)
{
    using Leave = LeavingObserver::Leave;
    for (Leave how : {Leave::Unregister, Leave::Destroy}) {
        for (bool notify : {true, false}) {
            SCOPED_TRACE(std::string(how == Leave::Destroy ? "destroyed" : "unregistered") +
                         (notify ? " while told" : " while asked"));
            std::vector<QString> journal;
            RecordingObserver first("first", &journal), next("next", &journal);
            ToolData* tool = Install(1);
            auto leaving = std::make_unique<LeavingObserver>(how, &journal);
            Manager()->RegisterObserver(&first, "First");
            Manager()->RegisterObserver(leaving.get(), "Leaving");
            Manager()->RegisterObserver(&next, "Next");
            if (how == Leave::Destroy)
                leaving.release(); // it deletes itself when called
            const QString leavingEntry = notify ? "told leaving" : "asked leaving";
            if (notify) {
                Manager()->NotifyObserver();
            } else {
                Manager()->GetTreeWidget()->setCurrentItem(tool);
                Manager()->RemoveTool();
            }
            EXPECT_EQ(Manager()->GetObservers(),
                      (QList<VESK::ToolObserver*>{&first, &next}));
            if (notify) {
                EXPECT_EQ(journal, (std::vector<QString>{"first", leavingEntry, "next"}));
            } else {
                // All three are asked (the recording ones silently), then the two that stayed
                // are told of the removal.
                EXPECT_EQ(journal, (std::vector<QString>{leavingEntry, "first", "next"}));
                EXPECT_EQ(next.asked, std::vector<ToolData*>{tool});
                EXPECT_FALSE(Manager()->GetInstalledTools().contains(tool));
            }
            journal.clear();
            Manager()->NotifyObserver();
            EXPECT_EQ(journal, (std::vector<QString>{"first", "next"}))
                << "the one that left is not called again";
            Manager()->RemoveObserver(&first);
            Manager()->RemoveObserver(&next);
        }
    }
}

TEST_F(ObserverRegistry, ObserverDestroyedWhileRegisteredLeavesTheRegistry)
{
    RecordingObserver survivor;
    {
        RecordingObserver shortLived;
        Manager()->RegisterObserver(&shortLived, "ShortLived");
        Manager()->RegisterObserver(&survivor, "Survivor");
    }
    EXPECT_EQ(Manager()->GetObservers(), QList<VESK::ToolObserver*>{&survivor});
    Manager()->NotifyObserver();
    EXPECT_EQ(survivor.updates, 1);
}

TEST_F(ObserverRegistry, FindToolReturnsTheFirstToolWithThatDescription)
{
    RecordingObserver observer;
    EXPECT_EQ(observer.FindTool("T1 No:0 Len:100 Dia:20"), nullptr) << "empty list";
    ToolData first, second, other;
    second.Index = 5; // same description, other identity
    other.Diameter = 8;
    observer.ToolList = {&other, &first, &second};
    EXPECT_EQ(observer.FindTool("T1 No:0 Len:100 Dia:20"), &first);
    EXPECT_EQ(observer.FindTool("T1 No:0 Len:100 Dia:8"), &other);
    EXPECT_EQ(observer.FindTool("T1 No:0 Len:100 Dia:2"), nullptr);
    EXPECT_EQ(observer.FindTool("T1 No:0 Len:100 Dia:20 "), nullptr) << "exact text only";
}
