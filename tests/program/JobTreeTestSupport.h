#pragma once
// Shared pieces of the job tree tests: a five-axis machine of boxes (or the shipped sample
// machine), installed tools, the program tree, and a fake item kind that records its
// regenerations, for the tests where only the order and count of regenerations matter.
#include "CodeManagerItem.h"
#include "HubTestSupport.h"
#include "IsoCodeStringStruct.h"
#include "IsoEditor.h"
#include "ItemEditors.h"
#include "IsoItem.h"
#include "ItemKinds.h"
#include "JobPostProcessor.h"
#include "JobServices.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"

#include <QJsonObject>

#include <memory>

// A job tree item whose code is a fixed line; it records each regeneration (its name) in Log,
// and fails (no code) while `fails` is set.
class FakeItem : public VESK::CodeManagerItem
{
public:
    explicit FakeItem(int type = VESK::IsoItemType) : CodeManagerItem(nullptr, type) {}

    void Set(const QJsonObject& object) override
    {
        Name = object.value(QStringLiteral("itemName")).toString();
        setData(VESK::CheckColumn, Qt::UserRole, Name);
        fails = object.value(QStringLiteral("fails")).toBool();
        UserCoordiSystemId = object.value(QStringLiteral("userCoordinateSystemId")).toInt();
    }
    void OnParentChanged() override
    {
        ++parentChanges;
        if (UserTopItem* top = TopItem()) {
            Chain = top->GetChain();
            WCSName = top->GetWorkCoordinateSystemName();
            setData(VESK::CheckColumn, Qt::UserRole, QVariant());
            Name = top->GetNewItemName(type());
            setData(VESK::CheckColumn, Qt::UserRole, Name);
        }
        RegenerationBatch::Regenerate(this);
    }
    QJsonObject ToJsonObject() const override
    {
        return QJsonObject{{"itemName", Name},
                           {"type", type()},
                           {"checkState", IsChecked()},
                           {"fails", fails},
                           {"userCoordinateSystemId", UserCoordiSystemId}};
    }
    void doIt() override
    {
        Log().append(Name);
        if (fails)
            SetCode(QString(), QString(), QString(), QString());
        else
            SetCode("G1 X0 Y0 Z0 C0 A0 F20000\n", "G1 X5 Y5 Z0 C0 A" + QString::number(angle) +
                                                      " F20000\n",
                    "G1 X1 Y0 Z0 C0 A0 F3000\nG1 X2 Y0 Z0 C0 A0 F3000\n",
                    "G1 X1 Y0 Z0 C0 A0 F3000\nG1 X2 Y0 Z0 C0 A0 F3000\n");
        if (!WorkCode.isEmpty())
            UpdateTime();
        UpdateItemText();
    }
    void OpenEditor() override { JobServices::OpenEditor(this); }
    bool BuildCurve() override
    {
        ++curveBuilds;
        return true;
    }

    static QStringList& Log()
    {
        static QStringList log;
        return log;
    }

    bool fails = false;
    double angle = 0;
    int parentChanges = 0;
    int curveBuilds = 0;
};

// An item editor that records what it is asked to show and to forget.
class RecordingEditor : public JobServices::ItemEditor
{
public:
    void Edit(VESK::CodeManagerItem* item) override
    {
        edited.append(item);
        current = item;
    }
    void Forget(VESK::CodeManagerItem* item) override
    {
        forgotten.append(item);
        if (current == item)
            current = nullptr;
    }

    QList<VESK::CodeManagerItem*> edited;
    QList<VESK::CodeManagerItem*> forgotten;
    VESK::CodeManagerItem* current = nullptr;
};

// A hub on a machine, installed tools and the program tree; everything dropped afterwards.
class JobTreeTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        folder.CopyFromRepo(QStringLiteral("UserPostProcessor"));
        JobPostProcessor::Install(nullptr);
        FakeItem::Log().clear();
    }

    void TearDown() override
    {
        tree.reset();
        for (int type :
             {VESK::IsoItemType, VESK::CurveItemType, VESK::DrillItemType, VESK::RecItemType})
            ItemKinds::Register(type, nullptr);
        for (int type : {VESK::IsoItemType, VESK::CurveItemType, VESK::DrillItemType,
                         VESK::RecItemType})
            JobServices::RegisterEditor(type, nullptr);
        JobServices::SetFloatingWindowsCloser(nullptr);
        JobServices::SetIsoImporter(nullptr);
        JobServices::SetToolPicker(nullptr);
        JobServices::SetOperationWizard(nullptr);
        JobPostProcessor::Install(nullptr);
        // The item editors observe the tool library: they go before it.
        VESK::IsoEditor::ResetForTesting();
        ItemEditors::ResetForTesting();
        HubTest::TearDown();
    }

    // X->Y->Z->C->A (ids 1 to 5; with an auxiliary axis W of id 6 when asked) and, as a second
    // chain, X->Y->W; Z is at home at 500, the other axes at 0; the spindle T1 with `range`
    // tool places; G54 and G55 at the root.
    TestMachineXml FiveAxisMachine(const QString& range = QStringLiteral("24"),
                                   bool auxiliary = false)
    {
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        const QString chain = auxiliary ? "X->Y->Z->C->A->W" : "X->Y->Z->C->A";
        TestMachineXml machine = XyzaMachine();
        machine.Set("machineParameters", Chains({chain, "X->Y->W"}))
            .Set("numericalAxis",
                 "<numericalAxis>" + MovingAxis("X", 1, "LINEAR", "1 0 0", box, "-1000", "1000") +
                     MovingAxis("Y", 2, "LINEAR", "0 1 0", box, "-1000", "1000") +
                     MovingAxis("Z", 3, "LINEAR", "0 0 1", box, "-1000", "1000", "500") +
                     MovingAxis("C", 4, "ROTATION", "0 0 1", box, "-360", "360") +
                     MovingAxis("A", 5, "ROTATION", "1 0 0", box, "-110", "110") +
                     MovingAxis("W", 6, "LINEAR", "0 0 1", box, "-50", "300", "5") +
                     "</numericalAxis>")
            .Set("spindle",
                 "<spindle>" + Spindle("T1", chain, "", range) + "</spindle>")
            .Set("userCoordinateSystem",
                 "<userCoordinateSystem>" + Wcs("G54", "", "0 0 0", chain) +
                     Wcs("G55", "", "0 0 0", chain) + "</userCoordinateSystem>")
            .Set("userCommand",
                 "<userCommand><startList/><delay>G4 P2</delay></userCommand>");
        return machine;
    }

    // A numerical axis that can move: limits, speed, acceleration and jerk of a real machine.
    static QString MovingAxis(const QString& name, int id, const QString& type,
                              const QString& direction, const QString& model,
                              const QString& lower, const QString& upper,
                              const QString& home = QStringLiteral("0"))
    {
        return TestMachineXml::Axis({{"name", name},
                                     {"nickName", name},
                                     {"homePosition", home},
                                     {"maxVelocity", "30000"},
                                     {"lower", lower},
                                     {"upper", upper},
                                     {"jerk", "20000"},
                                     {"acceleration", "2000"},
                                     {"color", "0.2 0.4 0.6"},
                                     {"initialization", "0 0 0"},
                                     {"direction", direction},
                                     {"type", type},
                                     {"modelPath", model},
                                     {"id", QString::number(id)}});
    }

    // Builds the hub of the machine and the program tree.
    void BuildTree(const TestMachineXml& machine)
    {
        hub = Build(machine);
        tree = std::make_unique<TreeWidgetManager>();
    }

    void BuildSampleTree()
    {
        hub = BuildSample(QStringLiteral("GantryAC5.xml"));
        tree = std::make_unique<TreeWidgetManager>();
    }

    // Installs a tool (the library window takes it) and returns it.
    ToolData* Install(int index, int toolNo, const QString& installation = QStringLiteral("A"),
                      float length = 100)
    {
        auto tool = std::make_unique<ToolData>();
        tool->Index = index;
        tool->SpindleNo = 1;
        tool->ToolNo = toolNo;
        tool->Length = length;
        tool->InstallationName = installation;
        VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
        return library->InsertTool(std::move(tool), library->GetInstalledTopItem());
    }

    UserTopItem* Top(const QString& name = QStringLiteral("G54")) const
    {
        return tree->GetRoot()->FindUserTopItem(name);
    }

    // A fake item appended to the top item, named and on the top item's chain.
    FakeItem* AddFake(UserTopItem* top, int type = VESK::IsoItemType)
    {
        auto* item = new FakeItem(type);
        top->addChild(item);
        item->Name = top->GetNewItemName(type);
        item->setData(VESK::CheckColumn, Qt::UserRole, item->Name);
        item->Chain = top->GetChain();
        item->WCSName = top->GetWorkCoordinateSystemName();
        return item;
    }

    // n fake items under the top item, generated once; the log starts empty afterwards.
    QVector<FakeItem*> AddFakes(UserTopItem* top, int n)
    {
        QVector<FakeItem*> items;
        for (int i = 0; i < n; ++i)
            items.append(AddFake(top));
        top->RegenerateAllItems();
        FakeItem::Log().clear();
        return items;
    }

    // The fake kind stands for the kinds of the types given.
    static void RegisterFakeKinds(std::initializer_list<int> types)
    {
        for (int type : types)
            ItemKinds::Register(type, [type] { return new FakeItem(type); });
    }

    MotionNodeManager* hub = nullptr;
    std::unique_ptr<TreeWidgetManager> tree;
};
