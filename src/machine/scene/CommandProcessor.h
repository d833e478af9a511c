#pragma once
#include "ToolObserver.h"

#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class SoNode;
class SpindleNode;

// Turns the words of one NC line into actions on the machine scene: an axis word moves the axis
// of its letter; a line with an M word goes to the spindle that owns the code (start, stop,
// check) or mounts an installed tool (tool change). A tool observer: it keeps the installed
// tools the tool library hands out. Made once by the scene hub, which owns it; it does not own
// the nodes in its maps.
class CommandProcessor : public QObject, public VESK::ToolObserver
{
    Q_OBJECT

public:
    CommandProcessor();
    ~CommandProcessor() override;

    // One axis word, or a whole line that holds a capital M. True only after a tool change
    // that mounted a tool.
    bool reciveAdjustmentString(const QString& text);

    // Merges the tool-change codes of a spindle (equal keys are replaced).
    void addToolChangeCommandMap(const QMap<QString, SoNode*>& map);

    void UpdateToolList(QList<ToolData*> tools) override;
    bool IsToolChanged(ToolData* tool) override;

    QMap<QString, SoNode*> commandMap;
    QMap<QString, SoNode*> toolChangeCommandMap;
    QRegularExpression mCodePattern{QStringLiteral("M\\d{1,3}")};

signals:
    // After every tool-change attempt, with an empty list: refresh every collision entry.
    void updateCollisionObject(QStringList names);

private:
    bool HandleSpindleStatusChange(const QString& line);
    bool ChangeTool(const QString& line, SpindleNode* spindle);
};
