#pragma once
// Shared pieces of the tests of the items the program makes itself (drill, rectangular spiral
// and curve items): the five-axis test machine, one installed tool of diameter 10 and the G54
// top item.
#include "CurveItem.h"
#include "DrillItem.h"
#include "JobTreeTestSupport.h"
#include "LogCapture.h"
#include "RecItem.h"
#include "readConfig.h"

#include <QStringList>

class MadeItemsTest : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        tool = Install(1, 3);
        tool->Diameter = 10;
        top = Top();
    }

    VESK::DrillItem* AddDrill(UserTopItem* to = nullptr)
    {
        to = to ? to : top;
        to->AddDrillItem();
        return dynamic_cast<VESK::DrillItem*>(to->child(to->childCount() - 1));
    }

    VESK::RecItem* AddRec(UserTopItem* to = nullptr)
    {
        to = to ? to : top;
        to->AddRecItem();
        return dynamic_cast<VESK::RecItem*>(to->child(to->childCount() - 1));
    }

    // A curve between the item and the one before it.
    VESK::CurveItem* InsertCurve(VESK::CodeManagerItem* before)
    {
        const int row = top->indexOfChild(before);
        top->InsertCurveItem(before);
        return dynamic_cast<VESK::CurveItem*>(top->child(row));
    }

    // Regenerates one item as an editor's Apply does.
    static void Apply(VESK::CodeManagerItem* item) { RegenerationBatch::Regenerate(item); }

    static QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

    static double Rapid()
    {
        return ConfigReader::getInstance()->GetInterpolationParameters()->rapidThreshold;
    }

    // The number after a letter in a code line (0 when the letter is not there).
    static double Word(const QString& line, QChar letter)
    {
        const int at = line.indexOf(letter);
        if (at < 0)
            return 0;
        int end = at + 1;
        while (end < line.size() && (line[end].isDigit() || line[end] == '.' || line[end] == '-'))
            ++end;
        return line.mid(at + 1, end - at - 1).toDouble();
    }

    ToolData* tool = nullptr;
    UserTopItem* top = nullptr;
};
