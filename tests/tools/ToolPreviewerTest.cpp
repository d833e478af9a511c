// The tool preview without a display: which scene it keeps for which tool.
#include "ToolPreviewer.h"

#include "LogCapture.h"
#include "ToolContour.h"
#include "ToolTestSupport.h"

#include <Inventor/nodes/SoSeparator.h>

namespace {

// The previewer is one object for the whole process and keeps its scene between calls, so the
// fixture resets it on both sides of a test.
class ToolPreview : public ToolFolderTest
{
protected:
    ToolPreview() { VESK::ToolPreviewer::ResetForTesting(); }
    ~ToolPreview() override { VESK::ToolPreviewer::ResetForTesting(); }

    // The index matters because the scene is named after it, which is how the tests tell whose
    // scene is shown: index 2 gives "Tool2".
    static ToolData EndMill(int index)
    {
        ToolData tool;
        tool.Index = index;
        tool.ContourPoints = ToolContour::EndMill(100, 30, 20, 20);
        return tool;
    }
};

} // namespace

TEST_F(ToolPreview, ATool_sSceneReplacesTheOneShown)
{
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::getInstance();
    // Before a tool has been passed in there is no scene at all, yet the widget already has its
    // size.
    EXPECT_EQ(preview->Scene(), nullptr);
    EXPECT_EQ(preview->size(), QSize(800, 600));
    ToolData first = EndMill(1);
    EXPECT_EQ(VESK::ToolPreviewer::getInstance(&first), preview);
    ASSERT_NE(preview->Scene(), nullptr);
    EXPECT_STREQ(preview->Scene()->getName().getString(), "Tool1");
    ToolData second = EndMill(2);
    VESK::ToolPreviewer::getInstance(&second);
    EXPECT_STREQ(preview->Scene()->getName().getString(), "Tool2");
    // Asked without a tool, it keeps what it shows.
    SoSeparator* shown = preview->Scene();
    VESK::ToolPreviewer::getInstance();
    EXPECT_EQ(preview->Scene(), shown);
}

TEST_F(ToolPreview, AChainSawWithoutReadableModelKeepsTheToolShownBefore)
{
    // A mill is shown first so that there is a scene which the failed load could wrongly replace.
    ToolData mill = EndMill(3);
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::getInstance(&mill);
    SoSeparator* shown = preview->Scene();
    ToolData saw;
    saw.Index = 9;
    // Type 3 together with a ChainSawPath makes the previewer read the model from a file instead
    // of revolving a contour.
    saw.Type = 3;
    saw.ChainSawPath = folder.FilePath("ChainSawLib/missing.iv");
    LogCapture log;
    VESK::ToolPreviewer::getInstance(&saw);
    EXPECT_EQ(preview->Scene(), shown);
    EXPECT_TRUE(log.Contains("open file failed.FilePath:"));
    // The shipped chain saw has a model: it is shown.
    saw.LoadChainSawData(QStringLiteral("ChainSaw400"));
    VESK::ToolPreviewer::getInstance(&saw);
    // ASSERT rather than EXPECT, because the name check below is meaningful only for a new scene.
    ASSERT_NE(preview->Scene(), shown);
    EXPECT_STREQ(preview->Scene()->getName().getString(), "Tool9");
}
