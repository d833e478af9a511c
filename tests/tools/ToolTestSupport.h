#pragma once
// Shared pieces of the tool library tests: a program folder with the shipped texts, version file
// and chain-saw library, a fully filled sample tool, and an observer that records what it is told.
#include "LanguageReader.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolObserver.h"
#include "ToolsManager.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A program folder holding what the tool library reads: English texts, the version file and the
// sample chain-saw library. Process-wide objects are dropped before and after each test.
class ToolFolderTest : public ::testing::Test
{
protected:
    ToolFolderTest()
        : folder({QStringLiteral("language"), QStringLiteral("data.ini"),
                  QStringLiteral("Corvanta3.3.0.5.rc"), QStringLiteral("ChainSawLib")})
    {
        VESK::LanguageReader::ResetForTesting();
        VESK::ToolsManager::ResetForTesting();
    }
    ~ToolFolderTest() override
    {
        VESK::ToolsManager::ResetForTesting();
        VESK::LanguageReader::ResetForTesting();
    }

    TempProgramFolder folder;
    ScopedPrompts prompts;
};

inline QPixmap MakePicture(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::black);
    painter.end();
    return QPixmap::fromImage(image);
}

// A tool in which every field differs from its default.
inline void FillSample(ToolData& tool)
{
    tool.Index = 7;
    tool.SpindleNo = 2;
    tool.ToolNo = 5;
    tool.Length = 123.5f;
    tool.BladeLength = 41.25f;
    tool.Diameter = 12.5f;
    tool.HandleDiameter = 16;
    tool.Rpm = -18000;
    tool.Transform = {1.5f, -2, 3, 10, 20, -30};
    tool.Annonation = QStringLiteral("Schlichtfräser, 四刃");
    tool.InstallationName = QStringLiteral("Y2");
    tool.SpName = QStringLiteral("T2");
    tool.ChainSaw = QStringLiteral("Bar9");
    tool.ChainSawPath = QStringLiteral("bars/bar9.stl");
    tool.Image = MakePicture(8, 6, Qt::red);
    tool.Direction = 1;
    tool.Type = 2;
    tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(6.25f, 0, 0), SbVec3f(6.25f, 0, -123.5f),
                          SbVec3f(0, 0, -123.5f)};
    tool.ToolTip = SbVec3f(0.5f, -1.25f, 99);
    tool.Ax4Compensation = 1.5f;
    tool.Ax5Compensation = -2.5f;
    tool.ChainSawLibraryPath = QStringLiteral("/elsewhere/ChainSawLibrary.ini");
}

inline bool SamePicture(const QPixmap& a, const QPixmap& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
           b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Records every notification and question; answers questions with allow (true without one).
class RecordingObserver : public VESK::ToolObserver
{
public:
    explicit RecordingObserver(QString name = QString(), std::vector<QString>* journal = nullptr)
        : m_name(std::move(name)), m_journal(journal)
    {
    }

    void UpdateToolList(QList<ToolData*> tools) override
    {
        ToolList = tools;
        ++updates;
        if (m_journal)
            m_journal->push_back(m_name);
        if (onUpdate)
            onUpdate();
    }

    bool IsToolChanged(ToolData* tool) override
    {
        asked.push_back(tool);
        return allow ? allow(tool) : true;
    }

    int updates = 0;
    std::vector<ToolData*> asked;
    std::function<bool(ToolData*)> allow;
    std::function<void()> onUpdate;

private:
    QString m_name;
    std::vector<QString>* m_journal;
};
