/*
 * Builds a small, predictable world for planner tests: a machine configuration, a planner whose
 * time optimizer only marks its input, and program items with readable text. A PlannerMachine
 * loads its XML into the shared ConfigReader and resets that reader when destroyed. MarkedPlanner
 * builds its planner from the same reader, so a PlannerMachine has to be alive first. Items and
 * tools are owned by PlainTopItem and Tools, which hand out plain pointers, so these owners must
 * outlive whatever uses the pointers.
 */
#include "PlannerTestSupport.h"

#include "readConfig.h"

namespace {

QString spindle(const QString& name, const QString& start, const QString& stop,
                const QString& check, const QString& toolChange, const QString& range,
                const QString& coaxial)
{
    // The multi-argument arg() fills all markers in one pass, so a value that itself contained a
    // percent marker would not be expanded again.
    return QStringLiteral("<spindle><name>%1</name><initialization>0 0 0 0</initialization>"
                          "<startString>%2</startString><reverseString>true</reverseString>"
                          "<stopString>%3</stopString><checkString>%4</checkString>"
                          "<toolChangeString>%5</toolChangeString><range>%6</range>"
                          "<coaxial>%7</coaxial><parent>X->Y->Z->C->A</parent>"
                          "<color>1 0 0</color><direction>0 0 -1</direction></spindle>")
        .arg(name, start, stop, check, toolChange, range, coaxial);
}

} // namespace

TestMachineXml PlannerMachine::Xml(const QString& interpolationMs)
{
    // Axes differ only in name, id, home position and limits; the nickname repeats the name.
    const auto axis = [](const QString& name, const QString& id, const QString& home,
                         const QString& lower, const QString& upper) {
        return TestMachineXml::Axis({{"name", name},
                                     {"nickName", name},
                                     {"homePosition", home},
                                     {"lower", lower},
                                     {"upper", upper},
                                     {"acceleration", "1000"},
                                     {"jerk", "10000"},
                                     {"initialization", "0 0 0"},
                                     {"direction", "1 0 0"},
                                     {"type", "LINEAR"},
                                     {"id", id}});
    };
    // The spindles cover different cases: T1 alone has a tool change string and a range of 24, T2
    // and T3 name each other as coaxial, and T4 stands alone. T3 and T4 have no check string. Each
    // spindle has its own M codes, so the output shows which one a command belongs to.
    return TestMachineXml()
        .Set("machineParameters",
             TestMachineXml::MachineParameters({kChain, kSecondChain}, "PlannerMachine"))
        .Set("numericalAxis",
             "<numericalAxis>" + axis("X", "1", "0", "-1000", "1000") +
                 axis("Y", "2", "0", "-1000", "1000") + axis("Z", "3", "500", "0", "500") +
                 axis("C", "4", "0", "-360", "360") + axis("A", "5", "0", "-110", "110") +
                 axis("W", "6", "0", "-300", "0") + "</numericalAxis>")
        .Set("spindle", "<spindle>" + spindle("T1", "M3 S#", "M5", "M19 S#", "M6 T#", "24", "") +
                            spindle("T2", "M13 S#", "M15", "M16", "", "1", "T3") +
                            spindle("T3", "M23 S#", "M25", "", "", "1", "T2") +
                            spindle("T4", "M33 S#", "M35", "", "", "1", "") + "</spindle>")
        .Set("interpolationParameters",
             "<interpolationParameters><interpolationTime>" + interpolationMs +
                 "</interpolationTime><rapidThreshold>7000</rapidThreshold>"
                 "</interpolationParameters>")
        .Set("userCommand", "<userCommand><startList/><delay>G4 P2</delay></userCommand>");
}

PlannerMachine::PlannerMachine(const QString& interpolationMs)
{
    m_folder.Load(*ConfigReader::getInstance(), Xml(interpolationMs).Bytes());
}

// The reader is shared by the whole process, so without this reset the machine would carry over
// into the next test. Overlapping PlannerMachine objects would also share that one reader.
PlannerMachine::~PlannerMachine()
{
    ConfigReader::ResetForTesting();
}

// Folds a block into one line that shows what reached the optimizer and with which smoothing flag.
// "G1 X1\nG1 X2\n" with smoothing becomes "TOs[G1 X1|G1 X2]\n"; without it the prefix is "TO".
// Blank lines are dropped, and a block with nothing else gives an empty string, not an empty pair
// of brackets.
QString MarkedTimeOptimal(const QString& code, bool smoothing)
{
    const QStringList lines = code.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("TO%1[%2]\n").arg(smoothing ? "s" : "", lines.join(QLatin1Char('|')));
}

std::shared_ptr<VESK::machineStatePreprocessing> MarkedPlanner(bool preLaunch, double preLaunchTime)
{
    auto planner = std::make_shared<VESK::machineStatePreprocessing>(*ConfigReader::getInstance());
    VESK::machineStatePreprocessing::Settings settings;
    settings.preLaunch = preLaunch;
    settings.preLaunchTime = preLaunchTime;
    planner->SetSettings(&settings);
    // The lambda captures nothing, so it stays valid after this function returns. Only the code
    // and the smoothing flag affect its result.
    planner->SetTimeOptimizer([](const QString& code, const QString&,
                                 const std::shared_ptr<AuxiliaryAxis>&,
                                 bool smoothing) { return MarkedTimeOptimal(code, smoothing); });
    return planner;
}

// Every line gets a newline, the last one too, which matches how PlainItem builds its isoCode. An
// empty list gives empty text.
QString Program(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

QStringList Ten(const QString& line)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines.append(line);
    return lines;
}

// Tag "a" with two lines gives the lead-in "in a", the code "cut a 1\ncut a 2\n" and the lead-out
// "out a", so each output line can be traced to its item. Numbering starts at 1, and zero lines
// leave the code empty. The tool pointer is stored without taking ownership.
PlainItem::PlainItem(const QString& tag, const ToolData* tool, double rpm, int lines,
                     const QString& chain)
    : chain(chain), tool(tool), rpm(rpm), leadIn(QStringLiteral("in ") + tag),
      leadOut(QStringLiteral("out ") + tag)
{
    for (int line = 1; line <= lines; ++line)
        isoCode += QStringLiteral("cut %1 %2\n").arg(tag).arg(line);
}

// Lists the items in the order they were added. The pointers are borrowed: the caller must not
// delete them.
QVector<VESK::PostProcessorItem*> PlainTopItem::GetOutputItems() const
{
    QVector<VESK::PostProcessorItem*> list;
    for (const std::unique_ptr<PlainItem>& item : items)
        list.append(item.get());
    return list;
}

// When the chain has no record, lines is left untouched, so callers must check the result before
// using it.
bool PlainTopItem::FindHeaderTail(const QString& chain, VESK::HeaderTailLines& lines) const
{
    const auto found = records.constFind(chain);
    if (found == records.constEnd())
        return false;
    lines = *found;
    return true;
}

// Each item is allocated separately, so a pointer returned earlier stays valid when the container
// grows, and a test can go on adjusting its item after adding others.
PlainItem* PlainTopItem::Add(const QString& tag, const ToolData* tool, double rpm, int lines,
                             const QString& chain)
{
    items.push_back(std::make_unique<PlainItem>(tag, tool, rpm, lines, chain));
    return items.back().get();
}

// Every call creates a new tool, even for a spindle and number already used, so equal numbers do
// not mean equal pointers. Only those two fields are set here.
const ToolData* Tools::Get(int spindle, int number)
{
    auto tool = std::make_unique<ToolData>();
    tool->SpindleNo = spindle;
    tool->ToolNo = number;
    m_tools.push_back(std::move(tool));
    return m_tools.back().get();
}
