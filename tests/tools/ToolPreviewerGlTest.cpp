// The tool preview on a real display (Xvfb with Mesa): the viewer fills the window with the
// yellow-green background and shows the tool in its spindle's colour.
#include "ToolPreviewer.h"

#include "TestMachineXml.h"
#include "ToolContour.h"
#include "ToolTestSupport.h"
#include "ViewerFrames.h"
#include "ViewerImages.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QDir>

namespace {

// Needs an OpenGL display, unlike the scene tests. The machine configuration it installs is shared
// by the whole process, so the destructor drops it and later tests do not inherit the red spindle.
class ToolPreviewGl : public ToolFolderTest
{
protected:
    // The base class has already reset the tools manager when this body runs, so the configuration
    // is in place before a test builds its first tool scene.
    ToolPreviewGl()
    {
        // Spindle T1 paints its tools red.
        ConfigReader::getInstance()->SetConfigContent(TestMachineXml().Bytes(),
                                                      QStringLiteral("machine.xml"));
    }
    ~ToolPreviewGl() override { ConfigReader::ResetForTesting(); }
};

} // namespace

TEST_F(ToolPreviewGl, ShowsTheToolInItsSpindlesColourAboveTheBackground)
{
    // SpindleNo keeps its default here, and the contour is built by hand from the tool's own sizes
    // because setting the diameters does not fill ContourPoints.
    ToolData tool;
    tool.Index = 5;
    tool.Diameter = 40;
    tool.HandleDiameter = 24;
    tool.ContourPoints =
        ToolContour::EndMill(tool.Length, tool.BladeLength, tool.Diameter, tool.HandleDiameter);
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::getInstance(&tool);
    SceneViewer* viewer = preview->Viewer();
    ASSERT_NE(viewer, nullptr) << "no OpenGL on this display";
    preview->show();
    // Pixels can be read only once something has been drawn; grabbing straight after show() could
    // catch an empty widget.
    ASSERT_TRUE(ViewerFrames::WaitForFrame(viewer, 0));

    QWidget* area = viewer->getGLWidget();
    EXPECT_EQ(area->size(), preview->size());
    const QImage image = ViewerFrames::GrabWidget(area);
    QDir().mkpath(QStringLiteral(CORVANTA_ARTIFACT_DIR));
    image.save(QStringLiteral(CORVANTA_ARTIFACT_DIR "/tool_preview.png"));

    // The components are scaled to 255 and rounded: 0.5 gives 127.5 and so 128, 0.8 gives 204, 0.2
    // gives 51.
    const QRgb background = qRgb(128, 204, 51); // (0.5, 0.8, 0.2)
    for (const QPoint corner :
         {QPoint(2, 2), QPoint(image.width() - 3, 2), QPoint(2, image.height() - 3),
          QPoint(image.width() - 3, image.height() - 3)})
        EXPECT_TRUE(ViewerImages::Near(image.pixel(corner), background, 3))
            << corner.x() << "," << corner.y() << " " << std::hex << image.pixel(corner);
    // The tool stands in the middle of the view, lit red, and takes a fair share of it.
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    // Comparing channels rather than exact values leaves room for shading. A background pixel
    // would fail here, since 128 is not above 2 * 204.
    EXPECT_GT(qRed(centre), 2 * qGreen(centre)) << std::hex << centre;
    EXPECT_GT(qRed(centre), 2 * qBlue(centre)) << std::hex << centre;
    const double drawn = ViewerImages::DrawnShare(image, background);
    EXPECT_GT(drawn, 0.05);
    EXPECT_LT(drawn, 0.9);
    // No drawn pixel on the border means that the whole tool fits in the view and is not cut off.
    EXPECT_EQ(ViewerImages::DrawnOnTheEdge(image, background), 0);
}

TEST_F(ToolPreviewGl, AnotherToolReplacesTheViewedOne)
{
    ToolData wide;
    // The two tools share their lengths and differ in width, 80 against 4, so a changed picture
    // can come only from the new contour.
    wide.ContourPoints = ToolContour::EndMill(100, 30, 80, 80);
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::getInstance(&wide);
    SceneViewer* viewer = preview->Viewer();
    ASSERT_NE(viewer, nullptr);
    preview->show();
    ASSERT_TRUE(ViewerFrames::WaitForFrame(viewer, 0));
    const QImage before = ViewerFrames::GrabWidget(viewer->getGLWidget());
    ToolData slim;
    slim.ContourPoints = ToolContour::EndMill(100, 30, 4, 4);
    // The count is taken before the tool is changed, so the wait cannot be satisfied by a frame
    // that still shows the wide tool.
    const int frames = viewer->FramesDrawn();
    VESK::ToolPreviewer::getInstance(&slim);
    ASSERT_TRUE(ViewerFrames::WaitForFrame(viewer, frames));
    const QImage after = ViewerFrames::GrabWidget(viewer->getGLWidget());
    EXPECT_GT(ViewerImages::ChangedShare(before, after), 0.05);
    EXPECT_EQ(viewer->getSceneGraph(), static_cast<SoNode*>(preview->Scene()));
}
